// The formula compiler: turns the text of a spreadsheet formula (after its
// "=") into the workbook's formula token stream, the expression in reverse
// Polish order. Four stages: the lexer splits the text into lexemes, the
// parser checks the grammar and orders the tokens with an operator stack,
// the compiler gives every token its operand class, and the emitter writes
// the token bytes. References to other sheets go through the workbook's
// link table. Any failure raises; nothing is written for that formula.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/base/Exceptions.h"

namespace velmora {

class TStream;
class TBiffLinkTable;

VELMORA_DECLARE_EXCEPTION(EBiffFormulaRPNStackError, Exception)
VELMORA_DECLARE_EXCEPTION(EBiffFormulaParserError, Exception)
VELMORA_DECLARE_EXCEPTION(EBiffFormulaCodeEmitterError, Exception)
VELMORA_DECLARE_EXCEPTION(EBiffFormulaCompilerError, Exception)

enum TBiffFormulaLexemKind { flkVoid, flkSpace, flkName, flkInt, flkString, flkOp, flkSymbol };

struct TBiffFormulaLexem {
  TBiffFormulaLexemKind Kind = flkVoid;
  QString Text;
};

enum TBiffFormulaTokenKind { ftkVoid, ftkArg, ftkOp };

enum TBiffFormulaOperatorKind {
  fokVoid,
  fokPush,    // the operand before it is pushed as a value
  fokDiv100,  // postfix "%"
  fokNeg,     // unary "-"
  fokAdd,
  fokSub,
  fokDiv,
  fokMul,
  fokPow,
  fokArea,   // cell ":" cell
  fokColon,  // ":" between other operands
  fokIsect,  // a space
  fokExt,    // sheet "!" reference
  fokJoin,
  fokL,
  fokG,
  fokE,
  fokNE,
  fokLE,
  fokGE,
  fokNull,  // a missing argument
  fokNumber,
  fokBool,
  fokString,
  fokCell,
  fokFunc,
  fokId  // parentheses
};

// An operand (its kind in Op) or an operator (Flags: its operand count).
struct TBiffFormulaToken {
  TBiffFormulaTokenKind Kind = ftkVoid;
  TBiffFormulaOperatorKind Op = fokVoid;
  QString Text;
  int Flags = 0;
};
using TBiffFormulaTokenArray = std::vector<TBiffFormulaToken>;

struct TBiffFormulaCellRef {
  int Row = 0;  // from 0
  int Col = 0;
  bool AbsRow = false;
  bool AbsCol = false;
};

// The operand class a token must produce.
enum TBiffFormulaRetType { frtVoid, frtRef, frtVal, frtArray };

struct TBiffFormulaFunc {
  const char* Name;  // upper case
  uint16_t Id;       // the function number
  int MinArgs;
  int MaxArgs;
  char RetType;  // 'A', 'R' or 'V'
  // The class wanted for each argument; arguments beyond take the last.
  const char* ArgTypes;
  bool Volatile;
};

// The process-wide function table: a constant table sorted by name.
class TBiffFormulaFuncList {
 public:
  static bool Exists(const QString& Name);
  // Null for a name not in the table.
  static const TBiffFormulaFunc* Get(const QString& Name);
  // 'A', 'R' or 'V' for the argument with the index.
  static char GetArgType(const QString& Name, int Index);
  static int Count();
};

class TBiffFormulaLexer {
 public:
  void SetFormula(const QString& Text);
  const QString& Formula() const { return FText; }
  int Count() const { return int(FLexems.size()); }
  const TBiffFormulaLexem& Lexem(int Index) const { return FLexems[size_t(Index)]; }

 private:
  QString FText;
  std::vector<TBiffFormulaLexem> FLexems;
};

// Orders operands and operators into reverse Polish form. Frames (an
// expression, a call's arguments) keep their operators from moving past
// those of the frames around them.
class TBiffFormulaRPNStack {
 public:
  // An operand: straight to the output.
  void PushArg(const TBiffFormulaToken& Token);
  // An operator with Flags operands, after the operators that bind at
  // least as tightly ("^" groups from the right) have gone to the output.
  void PushOp(const TBiffFormulaToken& Token);
  // Call: the frame ends with a function token (or, with an empty name,
  // the parenthesis operator) over its operands.
  void PushFrame(const QString& Name = QString(), bool Call = false);
  void PopFrame();
  int Count() const { return FCount; }
  const TBiffFormulaTokenArray& Output() const { return FOutput; }

 private:
  struct TFrame {
    size_t Depth;  // of the operator stack
    int Count;     // pending operands
    QString Name;
    bool Call;
  };
  void MoveOut();

  int FCount = 0;
  TBiffFormulaTokenArray FOutput;
  TBiffFormulaTokenArray FOps;
  std::vector<TFrame> FFrames;
};

class TBiffFormulaParser {
 public:
  // Parses the text; the tokens in reverse Polish order are in Output.
  void SetFormula(const QString& Text);
  int Count() const { return int(FOutput.size()); }
  const TBiffFormulaTokenArray& Output() const { return FOutput; }

 private:
  struct TCell {
    QString Text;
    int Next;
  };
  const TBiffFormulaLexem* At(int Pos) const;
  bool IsOp(int Pos, const char* Text) const;
  bool IsSymbol(int Pos, const char* Text) const;
  bool IsSeparator(int Pos) const;
  bool MatchCell(int Pos, TCell& Cell) const;
  bool MatchName(int Pos, QString& Name, int& Next) const;
  bool MatchSheetName(int Pos, QString& Name, int& Next) const;

  void Expression();
  bool Term();
  bool Operand();
  bool Call();
  void Arguments();
  void PushValue(TBiffFormulaOperatorKind Kind, const QString& Text);

  std::vector<TBiffFormulaLexem> FLexems;
  int FPos = 0;
  TBiffFormulaRPNStack* FStack = nullptr;
  TBiffFormulaTokenArray FOutput;
};

// Writes formula tokens. Class-bearing tokens take the class of RetMode.
class TBiffFormulaCodeEmitter {
 public:
  explicit TBiffFormulaCodeEmitter(QByteArray& Output) : FOutput(Output) {}

  TBiffFormulaRetType RetMode = frtVoid;

  void Push(int Value);  // 0..65,535
  void Push(double Value);
  void Push(bool Value);
  void Push(const QString& Value);  // below 256 characters
  void PushNull();
  void PushCell(const TBiffFormulaCellRef& Cell);
  void PushArea(const TBiffFormulaCellRef& First, const TBiffFormulaCellRef& Last);
  void PushExtCell(int Ref, const TBiffFormulaCellRef& Cell);
  void PushExtArea(int Ref, const TBiffFormulaCellRef& First, const TBiffFormulaCellRef& Last);
  // A function of a fixed / variable number of arguments.
  void Call(int Func);
  void Call(int Func, int ArgCount);
  void CallId();
  void Neg();
  void Div100();
  void Add();
  void Sub();
  void Mul();
  void Divide();
  void Pow();
  void CmpL();
  void CmpG();
  void CmpLE();
  void CmpGE();
  void CmpE();
  void CmpNE();
  void Intersect();
  void Range();
  void Join();

 private:
  uint8_t ClassBits() const;
  void Byte(uint32_t Value);
  void Word(uint32_t Value);
  void CellBody(const TBiffFormulaCellRef& Cell);

  QByteArray& FOutput;
};

class TBiffFormulaCompiler {
 public:
  // Needed before formulas that name other sheets are compiled.
  void SetLinkTable(TBiffLinkTable* Table) { FLinkTable = Table; }
  // Compiles the formula text (without its "=") and appends its bytes.
  void SetFormula(const QString& Text);
  // Compiles tokens in reverse Polish order and appends their bytes.
  void Compile(const TBiffFormulaTokenArray& Tokens);
  // Every compiled byte, from the first.
  void SaveToStream(TStream& Stream) const;
  const QByteArray& Bytes() const { return FBytes; }

 private:
  std::vector<TBiffFormulaRetType> AssignClasses(const TBiffFormulaTokenArray& Tokens) const;
  // The operators after which a parenthesis token goes, so that a reader
  // that parses the formula's text by the usual precedence (where "^"
  // groups from the left and "&" binds tighter than comparisons) finds the
  // grouping of the tokens.
  static std::vector<bool> ExplicitParens(const TBiffFormulaTokenArray& Tokens);
  void Emit(TBiffFormulaCodeEmitter& Emitter, const TBiffFormulaToken& Op,
            const std::vector<const TBiffFormulaToken*>& Operands) const;

  TBiffLinkTable* FLinkTable = nullptr;
  QByteArray FBytes;
};

}  // namespace velmora
