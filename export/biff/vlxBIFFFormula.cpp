/*
 * Turns the text of a worksheet formula into the postfix token bytes that BIFF8 stores. The lexer
 * cuts the text into small pieces, the parser walks them by recursive descent, and its operator
 * stack reorders them into postfix tokens. The compiler then gives each token a class, works out
 * where parentheses must be recorded, and has the emitter append the bytes. Flags ties the stages
 * together: it holds an operator's operand count, and the stack and the compiler both pop that
 * many entries. Each stage reports bad input by throwing its own exception type.
 */
#include "export/biff/vlxBIFFFormula.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "export/biff/vlxBIFFWorkbook.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"

namespace velmora {

// ------------------------------------------------------ TBiffFormulaFuncList

namespace {

// Name, function number, argument counts, result class, argument classes,
// volatile; sorted by name.
constexpr TBiffFormulaFunc Functions[] = {
    {"ABS", 24, 1, 1, 'V', "V", false},
    {"ABSREF", 79, 2, 2, 'R', "VR", false},
    {"ADDRESS", 219, 2, 5, 'V', "V", false},
    {"AND", 36, 1, 30, 'V', "R", false},
    {"AREAS", 75, 1, 1, 'V', "R", false},
    {"AVERAGE", 5, 1, 30, 'V', "R", false},
    {"CEILING", 288, 2, 2, 'V', "V", false},
    {"CELL", 125, 1, 2, 'V', "VR", true},
    {"CHAR", 111, 1, 1, 'V', "V", false},
    {"CHOOSE", 100, 2, 30, 'R', "VR", false},
    {"CLEAN", 162, 1, 1, 'V', "V", false},
    {"CODE", 121, 1, 1, 'V', "V", false},
    {"COLUMN", 9, 0, 1, 'V', "R", false},
    {"COLUMNS", 77, 1, 1, 'V', "R", false},
    {"CONCATENATE", 336, 0, 30, 'V', "V", false},
    {"CONFIDENCE", 277, 3, 3, 'V', "V", false},
    {"COUNT", 0, 1, 30, 'V', "R", false},
    {"COUNTA", 169, 0, 30, 'V', "R", false},
    {"COUNTBLANK", 347, 1, 1, 'V', "R", false},
    {"COUNTIF", 346, 2, 2, 'V', "RV", false},
    {"DATE", 65, 3, 3, 'V', "V", false},
    {"DATEIF", 351, 3, 3, 'V', "V", false},
    {"DATESTRING", 352, 1, 1, 'V', "V", false},
    {"DATEVALUE", 140, 1, 1, 'V', "V", false},
    {"DAY", 67, 1, 1, 'V', "V", false},
    {"DEREF", 90, 1, 1, 'V', "R", false},
    {"DOLLAR", 13, 1, 2, 'V', "V", false},
    {"ERROR", 84, 0, 2, 'V', "V", false},
    {"ERROR.TYPE", 261, 1, 1, 'V', "V", false},
    {"EVALUATE", 257, 1, 1, 'V', "V", false},
    {"EVEN", 279, 1, 1, 'V', "V", false},
    {"EXACT", 117, 2, 2, 'V', "V", false},
    {"EXP", 21, 1, 1, 'V', "V", false},
    {"FALSE", 35, 0, 0, 'V', "", false},
    {"FIND", 124, 2, 3, 'V', "V", false},
    {"FINDB", 205, 2, 3, 'V', "V", false},
    {"FIXED", 14, 2, 2, 'V', "V", false},
    {"FLOOR", 285, 2, 2, 'V', "V", false},
    {"HLOOKUP", 101, 3, 4, 'V', "VRRV", false},
    {"HOUR", 71, 1, 1, 'V', "V", false},
    {"HYPERLINK", 359, 1, 2, 'V', "V", false},
    {"IF", 1, 2, 3, 'R', "VR", false},
    {"INDEX", 29, 2, 4, 'R', "RV", false},
    {"INDIRECT", 148, 1, 2, 'R', "V", false},
    {"INT", 25, 1, 1, 'V', "V", false},
    {"ISBLANK", 129, 1, 1, 'V', "V", false},
    {"ISERR", 126, 1, 1, 'V', "V", false},
    {"ISERROR", 3, 1, 1, 'V', "V", false},
    {"ISLOGICAL", 198, 1, 1, 'V', "V", false},
    {"ISNA", 2, 1, 1, 'V', "V", false},
    {"ISNONTEXT", 190, 1, 1, 'V', "V", false},
    {"ISNUMBER", 128, 1, 1, 'V', "V", false},
    {"ISPMT", 350, 4, 4, 'V', "V", false},
    {"ISREF", 105, 1, 1, 'V', "R", false},
    {"ISTEXT", 127, 1, 1, 'V', "V", false},
    {"LEFT", 115, 1, 2, 'V', "V", false},
    {"LEFTB", 208, 1, 2, 'V', "V", false},
    {"LEN", 32, 1, 1, 'V', "V", false},
    {"LENB", 211, 1, 1, 'V', "V", false},
    {"LN", 22, 1, 1, 'V', "V", false},
    {"LOG", 109, 1, 2, 'V', "V", false},
    {"LOG10", 23, 1, 1, 'V', "V", false},
    {"LOOKUP", 28, 2, 3, 'V', "VR", false},
    {"LOWER", 112, 1, 1, 'V', "V", false},
    {"MATCH", 64, 2, 3, 'V', "VR", false},
    {"MAX", 7, 1, 30, 'V', "R", false},
    {"MAXA", 362, 1, 30, 'V', "R", false},
    {"MID", 31, 3, 3, 'V', "V", false},
    {"MIDB", 210, 3, 3, 'V', "V", false},
    {"MIN", 6, 1, 30, 'V', "R", false},
    {"MINA", 363, 1, 30, 'V', "R", false},
    {"MINUTE", 72, 1, 1, 'V', "V", false},
    {"MOD", 39, 2, 2, 'V', "V", false},
    {"MONTH", 68, 1, 1, 'V', "V", false},
    {"N", 131, 1, 1, 'V', "R", false},
    {"NA", 10, 0, 0, 'V', "", false},
    {"NOT", 38, 1, 1, 'V', "V", false},
    {"NOW", 74, 0, 0, 'V', "", false},
    {"NUMBERSTRING", 353, 2, 2, 'V', "V", false},
    {"ODD", 298, 1, 1, 'V', "V", false},
    {"OFFSET", 78, 3, 5, 'R', "RV", false},
    {"OR", 37, 1, 30, 'V', "R", false},
    {"POWER", 337, 2, 2, 'V', "V", false},
    {"RAND", 63, 0, 0, 'V', "", false},
    {"RELREF", 80, 2, 2, 'R', "RR", false},
    {"REPLACE", 119, 4, 4, 'V', "V", false},
    {"REPLACEB", 207, 4, 4, 'V', "V", false},
    {"REPT", 30, 2, 2, 'V', "V", false},
    {"RIGHT", 116, 1, 2, 'V', "V", false},
    {"RIGHTB", 209, 1, 2, 'V', "V", false},
    {"ROUND", 27, 2, 2, 'V', "V", false},
    {"ROUNDDOWN", 213, 2, 2, 'V', "V", false},
    {"ROUNDUP", 212, 2, 2, 'V', "V", false},
    {"ROW", 8, 0, 1, 'V', "R", false},
    {"ROWS", 76, 1, 1, 'V', "R", false},
    {"SEARCH", 82, 2, 3, 'V', "V", false},
    {"SEARCHB", 206, 2, 3, 'V', "V", false},
    {"SECOND", 73, 1, 1, 'V', "V", false},
    {"SIGN", 26, 1, 1, 'V', "V", false},
    {"SQRT", 20, 1, 1, 'V', "V", false},
    {"SUBSTITUTE", 120, 3, 4, 'V', "V", false},
    {"SUBTOTAL", 344, 2, 30, 'V', "VR", false},
    {"SUM", 4, 1, 30, 'V', "R", false},
    {"SUMIF", 345, 2, 3, 'V', "RVR", false},
    {"T", 130, 1, 1, 'V', "R", false},
    {"TEXT", 48, 2, 2, 'V', "V", false},
    {"TEXTREF", 147, 1, 2, 'R', "V", false},
    {"TIME", 66, 3, 3, 'V', "V", false},
    {"TIMEVALUE", 141, 1, 1, 'V', "V", false},
    {"TODAY", 221, 0, 0, 'V', "", true},
    {"TRANSPOSE", 83, 1, 1, 'A', "A", false},
    {"TRIM", 118, 1, 2, 'V', "V", false},
    {"TRUE", 34, 0, 0, 'V', "", false},
    {"TRUNC", 197, 1, 2, 'V', "V", false},
    {"TYPE", 86, 1, 1, 'V', "V", false},
    {"UPPER", 113, 1, 1, 'V', "V", false},
    {"VALUE", 33, 1, 1, 'V', "V", false},
    {"VLOOKUP", 102, 3, 4, 'V', "VRRV", false},
    {"WEEKDAY", 70, 1, 2, 'V', "V", false},
    {"YEAR", 69, 1, 1, 'V', "V", false},
};

constexpr bool SortedByName()
{
  // The comparison is strict, so a repeated name fails as well as a misplaced one. Byte order
  // decides: a name sorts before its own extensions, as LOG does before LOG10.
  for (size_t i = 1; i < std::size(Functions); ++i)
    if (!(std::string_view(Functions[i - 1].Name) < std::string_view(Functions[i].Name))) return false;
  return true;
}
// The lookup is a binary search and could miss entries in an unsorted table, so a new function put
// in the wrong place stops the build.
static_assert(SortedByName(), "the function table must be sorted by name without repeats");

}  // namespace

// Upper-cases the name before searching, so the case of the formula text does not matter. Null
// means that the function is not in the table; otherwise the result points into static data and is
// not to be freed.
const TBiffFormulaFunc* TBiffFormulaFuncList::Get(const QString& Name)
{
  const QByteArray key = Name.toUpper().toLatin1();
  // This view borrows the buffer of key, so key has to stay alive until the last comparison below.
  const std::string_view name(key.constData(), size_t(key.size()));
  const auto found =
      std::lower_bound(std::begin(Functions), std::end(Functions), name,
                       [](const TBiffFormulaFunc& f, std::string_view n) { return f.Name < n; });
  // The search gives the first entry not less than the name, so a miss usually lands on a
  // neighbour: "ABC" lands on "ABS". The equality test tells the two cases apart.
  return found != std::end(Functions) && found->Name == name ? found : nullptr;
}

bool TBiffFormulaFuncList::Exists(const QString& Name)
{
  return Get(Name) != nullptr;
}

// Gives the class letter of the argument at a zero-based index. The table's letters may be fewer
// than the arguments, and the last letter then serves for the rest: SUMIF has "RVR", so index 1
// gives 'V', while CHOOSE has "VR", so index 5 is cut to 1 and gives 'R'.
char TBiffFormulaFuncList::GetArgType(const QString& Name, int Index)
{
  const TBiffFormulaFunc* func = Get(Name);
  if (!func)
    throw EBiffFormulaCompilerError(QStringLiteral("Function %1 is not supported").arg(Name.toUpper()));
  const size_t count = std::strlen(func->ArgTypes);
  // Functions without arguments have an empty class string; without this test count - 1 would wrap
  // round to a huge index.
  if (count == 0) return 'V';
  return func->ArgTypes[std::min(size_t(Index), count - 1)];
}

int TBiffFormulaFuncList::Count()
{
  return int(std::size(Functions));
}

// --------------------------------------------------------- TBiffFormulaLexer

namespace {

// Characters are classified by their whole code unit: only ASCII letters
// and digits are letters and digits.
bool IsDigit(QChar c)
{
  return c.unicode() >= '0' && c.unicode() <= '9';
}

bool IsLetter(QChar c)
{
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// Tabs and line breaks count as blanks too; code unit 0 does not and ends up as a symbol.
bool IsBlank(QChar c)
{
  return c.unicode() >= 1 && c.unicode() <= 32;
}

}  // namespace

// Cuts the text from left to right, each step taking at least one character, so the loop ends and
// nothing is lost. Cells and decimals are left in pieces for the parser to join: "SUM(A1;2.5)"
// gives SUM, "(", A, 1, ";", 2, ".", 5 and ")".
void TBiffFormulaLexer::SetFormula(const QString& Text)
{
  FText = Text;
  FLexems.clear();
  const int n = int(Text.size());
  int pos = 0;
  // Returns the end of the run that starts at pos without moving pos. The callers have already
  // tested the first character, so the run is not empty.
  const auto run = [&](auto&& Pred) {
    int end = pos;
    while (end < n && Pred(Text.at(end)))
      ++end;
    return end;
  };
  while (pos < n) {
    const QChar c = Text.at(pos);
    TBiffFormulaLexem lexem;
    int end = pos + 1;
    if (IsBlank(c)) {
      end = run(IsBlank);
      lexem = {flkSpace, Text.mid(pos, end - pos)};
    } else if (IsDigit(c)) {
      end = run(IsDigit);
      lexem = {flkInt, Text.mid(pos, end - pos)};
    } else if (IsLetter(c)) {
      end = run(IsLetter);
      lexem = {flkName, Text.mid(pos, end - pos)};
    } else {
      // A quoted string: up to the next quote that is not doubled.
      int close = -1;
      // If no closing quote is found, close stays -1 and the quote falls through to become a
      // one-character symbol.
      if (c == '"' || c == '\'') {
        for (int i = pos + 1; i < n; ++i) {
          if (Text.at(i) != c) continue;
          // Two quotes in a row stand for one quote inside the string, so both are stepped over
          // and the search goes on.
          if (i + 1 < n && Text.at(i + 1) == c) {
            ++i;
            continue;
          }
          close = i;
          break;
        }
      }
      if (close >= 0) {
        QString content = Text.mid(pos + 1, close - pos - 1);
        if (c == '"') content.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        lexem = {flkString, content};
        end = close + 1;
      } else {
        // The two-character operators are tried first, or "<=" would be split into "<" and "=". At
        // the end of the text mid returns a single character, which matches none of them.
        const QString two = Text.mid(pos, 2);
        if (two == "<=" || two == "<>" || two == ">=") {
          lexem = {flkOp, two};
          end = pos + 2;
        } else if (QStringLiteral("!%&*+-/:=^<>").contains(c)) {
          lexem = {flkOp, QString(c)};
        } else {
          lexem = {flkSymbol, QString(c)};
        }
      }
    }
    FLexems.push_back(lexem);
    pos = end;
  }
}

// ------------------------------------------------------ TBiffFormulaRPNStack

namespace {

// Binding strength while parsing; a higher value leaves the operator stack sooner. fokPush ranks
// highest so that a value is completed before an operator uses it. fokArea and fokExt rank above
// the arithmetic operators because their raw arguments are already in the output and they must
// follow them directly.
int Priority(TBiffFormulaOperatorKind Op)
{
  switch (Op) {
    case fokPush:
      return 8;
    case fokArea:
    case fokColon:
      return 7;
    case fokExt:
      return 6;
    case fokNeg:
    case fokDiv100:
      return 5;
    case fokPow:
      return 4;
    case fokMul:
    case fokDiv:
    case fokIsect:
      return 3;
    case fokAdd:
    case fokSub:
      return 2;
    case fokL:
    case fokG:
    case fokE:
    case fokNE:
    case fokLE:
    case fokGE:
      return 1;
    default:
      return 0;
  }
}

[[noreturn]] void RPNFailed()
{
  throw EBiffFormulaRPNStackError(QStringLiteral("RPN stack failed"));
}

}  // namespace

// Arguments go straight to the output and only operators wait on the stack. FCount is the number
// of results that no operator has consumed yet.
void TBiffFormulaRPNStack::PushArg(const TBiffFormulaToken& Token)
{
  FOutput.push_back(Token);
  ++FCount;
}

// Moves the top operator to the output. It consumes Flags results and leaves one, so with three
// results waiting a binary operator brings FCount down to two.
void TBiffFormulaRPNStack::MoveOut()
{
  const TBiffFormulaToken op = FOps.back();
  // Only results made since the innermost frame opened may be used; the earlier ones belong to the
  // enclosing expression. With too few, the formula is rejected before anything is moved.
  const int frameCount = FFrames.empty() ? FCount : FCount - FFrames.back().Count;
  if (frameCount < op.Flags) RPNFailed();
  FOps.pop_back();
  FOutput.push_back(op);
  FCount += 1 - op.Flags;
}

// The shunting-yard step: waiting operators that bind at least as tightly go out first, which
// groups from the left, so "1-2-3" becomes 1 2 - 3 - (pushes left out). Operators below the
// frame's floor are not touched, whatever their priority.
void TBiffFormulaRPNStack::PushOp(const TBiffFormulaToken& Token)
{
  const size_t floor = FFrames.empty() ? 0 : FFrames.back().Depth;
  const int priority = Priority(Token.Op);
  while (FOps.size() > floor) {
    const TBiffFormulaOperatorKind top = FOps.back().Op;
    const int topPriority = Priority(top);
    // Two powers in a row are the exception and group from the right: in "2^3^2" the first "^"
    // stays on the stack, giving 2 3 2 ^ ^.
    if (topPriority < priority || (topPriority == priority && top == fokPow && Token.Op == fokPow)) break;
    MoveOut();
  }
  FOps.push_back(Token);
}

// Remembers how many operators and results exist now. PopFrame needs both numbers, to know where
// to stop draining and how many arguments were added.
void TBiffFormulaRPNStack::PushFrame(const QString& Name, bool Call)
{
  FFrames.push_back({FOps.size(), FCount, Name, Call});
}

// Sends out the operators still waiting in the frame, then closes it. A plain frame adds no token
// of its own; a call frame ends with a function or parenthesis token placed after its arguments.
void TBiffFormulaRPNStack::PopFrame()
{
  if (FFrames.empty()) RPNFailed();
  const TFrame frame = FFrames.back();
  while (FOps.size() > frame.Depth)
    MoveOut();
  FFrames.pop_back();
  if (!frame.Call) return;
  TBiffFormulaToken call;
  call.Kind = ftkOp;
  // A call without a name is a parenthesised group, which is kept as a token so that the
  // parentheses can be written to the file.
  call.Op = frame.Name.isEmpty() ? fokId : fokFunc;
  call.Text = frame.Name;
  // The growth of FCount since the frame opened is the argument count. For "SUM(1,2,3)" it goes
  // from 0 to 3, so Flags is 3 and FCount becomes 1. "NOW()" has 0 arguments and still leaves one
  // result.
  call.Flags = FCount - frame.Count;
  if (call.Flags < 0) RPNFailed();
  FOutput.push_back(call);
  FCount = frame.Count + 1;
}

// -------------------------------------------------------- TBiffFormulaParser

namespace {

[[noreturn]] void InvalidFormula()
{
  throw EBiffFormulaParserError(QStringLiteral("Invalid formula"));
}

// Maps an operator's text to its kind, fokVoid when it has no binary meaning, as with "%". The
// blank entry matches the intersection operator that SetFormula makes out of spaces.
TBiffFormulaOperatorKind BinaryOperator(const QString& Text)
{
  static const std::pair<const char*, TBiffFormulaOperatorKind> Table[] = {
      {"+", fokAdd},  {"-", fokSub}, {"*", fokMul},   {"/", fokDiv}, {"^", fokPow},
      {"&", fokJoin}, {"<", fokL},   {">", fokG},     {"=", fokE},   {"<>", fokNE},
      {"<=", fokLE},  {">=", fokGE}, {":", fokColon}, {"!", fokExt}, {" ", fokIsect}};
  for (const auto& [text, kind] : Table)
    if (Text == QLatin1String(text)) return kind;
  return fokVoid;
}

// Flags must equal the number of results the operator takes: the stack checks it and the compiler
// pops by it.
TBiffFormulaToken Operator(TBiffFormulaOperatorKind Kind, int Operands)
{
  TBiffFormulaToken token;
  token.Kind = ftkOp;
  token.Op = Kind;
  token.Flags = Operands;
  return token;
}

TBiffFormulaToken OperandToken(TBiffFormulaOperatorKind Kind, const QString& Text)
{
  TBiffFormulaToken token;
  token.Kind = ftkArg;
  token.Op = Kind;
  token.Text = Text;
  return token;
}

}  // namespace

// Gives null outside the list, so the matching methods can look ahead past the end without testing
// bounds themselves.
const TBiffFormulaLexem* TBiffFormulaParser::At(int Pos) const
{
  return Pos >= 0 && Pos < int(FLexems.size()) ? &FLexems[size_t(Pos)] : nullptr;
}

bool TBiffFormulaParser::IsOp(int Pos, const char* Text) const
{
  const TBiffFormulaLexem* l = At(Pos);
  return l && l->Kind == flkOp && l->Text == QLatin1String(Text);
}

bool TBiffFormulaParser::IsSymbol(int Pos, const char* Text) const
{
  const TBiffFormulaLexem* l = At(Pos);
  return l && l->Kind == flkSymbol && l->Text == QLatin1String(Text);
}

bool TBiffFormulaParser::IsSeparator(int Pos) const
{
  return IsSymbol(Pos, ",") || IsSymbol(Pos, ";");
}

// Joins up to four lexemes into one reference, keeping the "$" signs for ParseCell. Cell is filled
// only on success, and its Next is the position after the digits. Row and column limits are not
// checked here but when the bytes are emitted.
bool TBiffFormulaParser::MatchCell(int Pos, TCell& Cell) const
{
  QString text;
  if (IsSymbol(Pos, "$")) text += FLexems[size_t(Pos++)].Text;
  const TBiffFormulaLexem* letters = At(Pos);
  if (!letters || letters->Kind != flkName) return false;
  text += letters->Text;
  ++Pos;
  if (IsSymbol(Pos, "$")) text += FLexems[size_t(Pos++)].Text;
  const TBiffFormulaLexem* digits = At(Pos);
  if (!digits || digits->Kind != flkInt) return false;
  Cell = {text + digits->Text, Pos + 1};
  return true;
}

// A name is a run of letters with an optional run of digits directly after it, because the lexer
// splits "LOG10" into LOG and 10.
bool TBiffFormulaParser::MatchName(int Pos, QString& Name, int& Next) const
{
  const TBiffFormulaLexem* name = At(Pos);
  if (!name || name->Kind != flkName) return false;
  Name = name->Text;
  Next = Pos + 1;
  if (const TBiffFormulaLexem* digits = At(Next); digits && digits->Kind == flkInt) {
    Name += digits->Text;
    ++Next;
  }
  return true;
}

bool TBiffFormulaParser::MatchSheetName(int Pos, QString& Name, int& Next) const
{
  const TBiffFormulaLexem* l = At(Pos);
  if (l && l->Kind == flkString) {
    Name = l->Text;
    Next = Pos + 1;
    return true;
  }
  return MatchName(Pos, Name, Next);
}

// Filters the blanks, then parses the whole text as one expression. FOutput is emptied before
// parsing and filled only once all the text has been accepted, so a rejected formula leaves no
// tokens behind.
void TBiffFormulaParser::SetFormula(const QString& Text)
{
  TBiffFormulaLexer lexer;
  lexer.SetFormula(Text);
  // A blank is the intersection operator between two operands; elsewhere
  // it is dropped.
  FLexems.clear();
  for (int i = 0; i < lexer.Count(); ++i) {
    const TBiffFormulaLexem& l = lexer.Lexem(i);
    if (l.Kind != flkSpace) {
      FLexems.push_back(l);
      continue;
    }
    // A blank at either end of the text has no operand on one side and cannot be an intersection.
    if (i == 0 || i + 1 >= lexer.Count()) continue;
    const TBiffFormulaLexem& left = lexer.Lexem(i - 1);
    const TBiffFormulaLexem& right = lexer.Lexem(i + 1);
    const auto separator = [](const TBiffFormulaLexem& x) {
      return x.Kind == flkSymbol && (x.Text == "," || x.Text == ";");
    };
    // In "1 + 2" both blanks touch an operator and are dropped, while the blank in "A1:B2 B1:B5"
    // stands between operands and becomes an operator. The lexer merges neighbouring blanks, so
    // left and right are not blanks themselves.
    if (left.Kind == flkOp || right.Kind == flkOp || (left.Kind == flkSymbol && left.Text == "(") ||
        (right.Kind == flkSymbol && right.Text == ")") || separator(left) || separator(right))
      continue;
    FLexems.push_back({flkOp, QStringLiteral(" ")});
  }

  TBiffFormulaRPNStack stack;
  FStack = &stack;
  FPos = 0;
  FOutput.clear();
  Expression();
  // The whole text is the formula: anything after a complete expression
  // is an error, not ignored.
  if (FPos < int(FLexems.size())) InvalidFormula();
  FOutput = stack.Output();
  FStack = nullptr;
}

// Parses terms joined by binary operators and leaves exactly one result. The frame keeps its
// operators apart from those of an enclosing call or group. The loop ends at the first lexeme that
// is not an operator, such as a separator or ")", and the caller decides whether that is allowed.
void TBiffFormulaParser::Expression()
{
  FStack->PushFrame();
  if (!Term()) InvalidFormula();
  while (const TBiffFormulaLexem* l = At(FPos)) {
    if (l->Kind != flkOp) break;
    const TBiffFormulaOperatorKind kind = BinaryOperator(l->Text);
    if (kind == fokVoid)
      throw EBiffFormulaParserError(QStringLiteral("Operator \"%1\" is unknown").arg(l->Text));
    ++FPos;
    FStack->PushOp(Operator(kind, 2));
    if (!Term()) throw EBiffFormulaParserError(QStringLiteral("Expression cannot end with an operator"));
  }
  FStack->PopFrame();
}

// Parses one operand with at most one sign before it and one "%" after it. False means that no
// operand starts here and nothing was consumed; a sign without an operand throws instead. A
// leading "+" is accepted but produces no token.
bool TBiffFormulaParser::Term()
{
  bool signed_ = false;
  if (IsOp(FPos, "-")) {
    ++FPos;
    // The minus is pushed before its operand and waits on the stack until the operand is in the
    // output.
    FStack->PushOp(Operator(fokNeg, 1));
    signed_ = true;
  } else if (IsOp(FPos, "+")) {
    ++FPos;
    signed_ = true;
  }
  if (!Operand()) {
    if (signed_) InvalidFormula();
    return false;
  }
  if (IsOp(FPos, "%")) {
    ++FPos;
    // Negation has the same priority and goes out first, so "-5%" negates 5 and then takes the
    // percentage.
    FStack->PushOp(Operator(fokDiv100, 1));
  }
  return true;
}

// A plain value becomes two tokens, the argument and a one-operand fokPush. Areas and sheet
// references take bare arguments instead, because their operator writes the cells itself.
void TBiffFormulaParser::PushValue(TBiffFormulaOperatorKind Kind, const QString& Text)
{
  FStack->PushArg(OperandToken(Kind, Text));
  FStack->PushOp(Operator(fokPush, 1));
}

// The order of the attempts matters. A sheet reference comes first because a quoted sheet name is
// also a string, and a call comes before a cell because "LOG10(" begins like the cell LOG10. When
// nothing matches, FPos is unchanged.
bool TBiffFormulaParser::Operand()
{
  QString sheet;
  int next = 0;
  TCell first, second;
  // A cell or area of another sheet.
  if (MatchSheetName(FPos, sheet, next) && IsOp(next, "!") && MatchCell(next + 1, first)) {
    // With an area the operator takes three arguments: "Sheet1!A1:B2" gives the sheet name, A1 and
    // B2. Otherwise it takes two, and a ":" that follows is left to Expression.
    const bool area = IsOp(first.Next, ":") && MatchCell(first.Next + 1, second);
    FStack->PushArg(OperandToken(fokString, sheet));
    FStack->PushArg(OperandToken(fokCell, first.Text));
    if (area) FStack->PushArg(OperandToken(fokCell, second.Text));
    FStack->PushOp(Operator(fokExt, area ? 3 : 2));
    FPos = area ? second.Next : first.Next;
    return true;
  }
  if (Call()) return true;
  const TBiffFormulaLexem* l = At(FPos);
  if (!l) return false;
  if (l->Kind == flkString) {
    PushValue(fokString, l->Text);
    ++FPos;
    return true;
  }
  if (l->Kind == flkInt) {
    QString number = l->Text;
    ++FPos;
    // The lexer delivers "1.5" as 1, "." and 5, which are joined again here. Digits after the
    // point may be missing, so "1." is accepted.
    if (IsSymbol(FPos, ".")) {
      number += '.';
      ++FPos;
      if (const TBiffFormulaLexem* fraction = At(FPos); fraction && fraction->Kind == flkInt) {
        number += fraction->Text;
        ++FPos;
      }
    }
    PushValue(fokNumber, number);
    return true;
  }
  QString name;
  // "TRUE()" with parentheses has already been taken by Call as a function; here the bare word
  // becomes a constant, stored in upper case.
  if (MatchName(FPos, name, next) &&
      (name.compare("TRUE", Qt::CaseInsensitive) == 0 || name.compare("FALSE", Qt::CaseInsensitive) == 0)) {
    PushValue(fokBool, name.toUpper());
    FPos = next;
    return true;
  }
  if (!MatchCell(FPos, first)) return false;
  // Two literal cells make one area token. When something else follows the ":", as in
  // "A1:INDEX(B1:B9,2)", the cell is pushed alone and Expression handles the ":" as a range
  // operator.
  if (IsOp(first.Next, ":") && MatchCell(first.Next + 1, second)) {
    FStack->PushArg(OperandToken(fokCell, first.Text));
    FStack->PushArg(OperandToken(fokCell, second.Text));
    FStack->PushOp(Operator(fokArea, 2));
    FPos = second.Next;
    return true;
  }
  PushValue(fokCell, first.Text);
  FPos = first.Next;
  return true;
}

// Parses a function call or, when no name precedes the "(", a parenthesised group. FPos moves only
// after the "(" has been seen, so on false the caller can try other forms at the same place.
bool TBiffFormulaParser::Call()
{
  QString name;
  int next = FPos;
  if (!MatchName(FPos, name, next)) next = FPos;
  if (!IsSymbol(next, "(")) return false;
  FPos = next + 1;
  FStack->PushFrame(name, true);
  Arguments();
  if (!IsSymbol(FPos, ")")) InvalidFormula();
  ++FPos;
  FStack->PopFrame();
  return true;
}

// Parses the list up to, but not including, the ")". An empty list adds nothing. A separator where
// an argument should start stands for a missing one, so "IF(A1,,2)" still counts three arguments.
void TBiffFormulaParser::Arguments()
{
  if (IsSymbol(FPos, ")")) return;
  const auto missing = [this] {
    // In a frame of its own, so it keeps its place among the arguments.
    FStack->PushFrame();
    PushValue(fokNull, QString());
    FStack->PopFrame();
  };
  if (IsSeparator(FPos))
    missing();
  else
    Expression();
  while (IsSeparator(FPos)) {
    ++FPos;
    if (IsSeparator(FPos))
      missing();
    else
      Expression();
  }
}

// -------------------------------------------------- TBiffFormulaCodeEmitter

namespace {

[[noreturn]] void CannotEmit()
{
  throw EBiffFormulaCodeEmitterError(QStringLiteral("Cannot emit opcode"));
}

// Token codes.
constexpr uint8_t ptgFunc = 0x01, ptgFuncVar = 0x02, ptgAdd = 0x03, ptgSub = 0x04, ptgMul = 0x05,
                  ptgDiv = 0x06, ptgPower = 0x07, ptgConcat = 0x08, ptgLT = 0x09, ptgLE = 0x0A, ptgEQ = 0x0B,
                  ptgGE = 0x0C, ptgGT = 0x0D, ptgNE = 0x0E, ptgIsect = 0x0F, ptgRange = 0x11,
                  ptgUminus = 0x13, ptgPercent = 0x14, ptgParen = 0x15, ptgMissArg = 0x16, ptgStr = 0x17,
                  ptgBool = 0x1D, ptgInt = 0x1E, ptgNum = 0x1F, ptgRef = 0x04, ptgArea = 0x05,
                  ptgRef3d = 0x1A, ptgArea3d = 0x1B;

}  // namespace

// Reference and function tokens carry their class in bits 5 and 6: ptgRef 0x04 becomes 0x24, 0x44
// or 0x64. These bits also keep it apart from ptgSub, which has the same base code. RetMode must
// be set before such a token is written.
uint8_t TBiffFormulaCodeEmitter::ClassBits() const
{
  switch (RetMode) {
    case frtRef:
      return 0x20;
    case frtVal:
      return 0x40;
    case frtArray:
      return 0x60;
    default:
      throw EBiffFormulaCodeEmitterError(QStringLiteral("Invalid RetType mode"));
  }
}

void TBiffFormulaCodeEmitter::Byte(uint32_t Value)
{
  FOutput.append(char(Value & 0xFF));
}

// Appends 16 bits with the low byte first, so 0x0104 is written as 04 01.
void TBiffFormulaCodeEmitter::Word(uint32_t Value)
{
  Byte(Value);
  Byte(Value >> 8);
}

// Writes nothing; it checks the zero-based limits of a BIFF8 sheet, 65,536 rows and 256 columns.
// The callers run it before their first byte, so a bad cell leaves no partial token.
void TBiffFormulaCodeEmitter::CellBody(const TBiffFormulaCellRef& Cell)
{
  if (Cell.Row < 0 || Cell.Row > 65535)
    throw EBiffFormulaCodeEmitterError(QStringLiteral("Row index is out of bounds"));
  if (Cell.Col < 0 || Cell.Col > 255)
    throw EBiffFormulaCodeEmitterError(QStringLiteral("Column index is out of bounds"));
}

// The integer token holds an unsigned 16-bit value, so a negative number has to be written as its
// absolute value followed by Neg.
void TBiffFormulaCodeEmitter::Push(int Value)
{
  if (Value < 0 || Value > 65535) CannotEmit();
  Byte(ptgInt);
  Word(uint32_t(Value));
}

void TBiffFormulaCodeEmitter::Push(double Value)
{
  Byte(ptgNum);
  uint8_t bytes[8];
  qToLittleEndian(Value, bytes);
  FOutput.append(reinterpret_cast<const char*>(bytes), 8);
}

void TBiffFormulaCodeEmitter::Push(bool Value)
{
  Byte(ptgBool);
  Byte(Value ? 1 : 0);
}

// The length is a single byte counting UTF-16 code units, hence the limit of 255; a character
// outside the basic plane counts as two.
void TBiffFormulaCodeEmitter::Push(const QString& Value)
{
  if (Value.size() > 255) throw EBiffFormulaCodeEmitterError(QStringLiteral("String is too long"));
  Byte(ptgStr);
  Byte(uint32_t(Value.size()));
  Byte(0x01);  // UTF-16
  for (QChar c : Value)
    Word(c.unicode());
}

void TBiffFormulaCodeEmitter::PushNull()
{
  Byte(ptgMissArg);
}

namespace {

// Bit 14 marks a relative column and bit 15 a relative row. A1 gives 0xC000, $A$1 gives 0 and B$3
// gives 0x4001. The column must be checked first, since a larger one would run into the flag bits.
uint32_t ColumnWithFlags(const TBiffFormulaCellRef& Cell)
{
  return uint32_t(Cell.Col) | (Cell.AbsCol ? 0 : 0x4000) | (Cell.AbsRow ? 0 : 0x8000);
}

}  // namespace

void TBiffFormulaCodeEmitter::PushCell(const TBiffFormulaCellRef& Cell)
{
  CellBody(Cell);
  Byte(ptgRef | ClassBits());
  Word(uint32_t(Cell.Row));
  Word(ColumnWithFlags(Cell));
}

// The format wants both rows before both columns, not one corner after the other.
void TBiffFormulaCodeEmitter::PushArea(const TBiffFormulaCellRef& First, const TBiffFormulaCellRef& Last)
{
  CellBody(First);
  CellBody(Last);
  Byte(ptgArea | ClassBits());
  Word(uint32_t(First.Row));
  Word(uint32_t(Last.Row));
  Word(ColumnWithFlags(First));
  Word(ColumnWithFlags(Last));
}

// Ref is the sheet reference number that the compiler gets from the link table; it comes before
// the cell's row and column.
void TBiffFormulaCodeEmitter::PushExtCell(int Ref, const TBiffFormulaCellRef& Cell)
{
  if (Ref < 0 || Ref > 65535) CannotEmit();
  CellBody(Cell);
  Byte(ptgRef3d | ClassBits());
  Word(uint32_t(Ref));
  Word(uint32_t(Cell.Row));
  Word(ColumnWithFlags(Cell));
}

void TBiffFormulaCodeEmitter::PushExtArea(int Ref, const TBiffFormulaCellRef& First,
                                          const TBiffFormulaCellRef& Last)
{
  if (Ref < 0 || Ref > 65535) CannotEmit();
  CellBody(First);
  CellBody(Last);
  Byte(ptgArea3d | ClassBits());
  Word(uint32_t(Ref));
  Word(uint32_t(First.Row));
  Word(uint32_t(Last.Row));
  Word(ColumnWithFlags(First));
  Word(ColumnWithFlags(Last));
}

// For functions with a fixed number of arguments: the count is implied by the function and is not
// written.
void TBiffFormulaCodeEmitter::Call(int Func)
{
  if (Func < 0 || Func > 65535) CannotEmit();
  Byte(ptgFunc | ClassBits());
  Word(uint32_t(Func));
}

// For functions whose argument count varies, with the count written before the function number.
// The limits keep the top bit of both fields clear.
void TBiffFormulaCodeEmitter::Call(int Func, int ArgCount)
{
  if (Func < 0 || Func >= 0x8000 || ArgCount < 0 || ArgCount >= 128) CannotEmit();
  Byte(ptgFuncVar | ClassBits());
  Byte(uint32_t(ArgCount));
  Word(uint32_t(Func));
}

// Writes the parenthesis token. It does not affect the calculated value; it makes the parentheses
// appear when the formula is shown as text.
void TBiffFormulaCodeEmitter::CallId()
{
  Byte(ptgParen);
}

// Like the operators below, this is a bare code byte. In postfix order the operands are already in
// the output, and these tokens have no class, so RetMode plays no part.
void TBiffFormulaCodeEmitter::Neg()
{
  Byte(ptgUminus);
}

void TBiffFormulaCodeEmitter::Div100()
{
  Byte(ptgPercent);
}

void TBiffFormulaCodeEmitter::Add()
{
  Byte(ptgAdd);
}

void TBiffFormulaCodeEmitter::Sub()
{
  Byte(ptgSub);
}

void TBiffFormulaCodeEmitter::Mul()
{
  Byte(ptgMul);
}

void TBiffFormulaCodeEmitter::Divide()
{
  Byte(ptgDiv);
}

void TBiffFormulaCodeEmitter::Pow()
{
  Byte(ptgPower);
}

void TBiffFormulaCodeEmitter::CmpL()
{
  Byte(ptgLT);
}

void TBiffFormulaCodeEmitter::CmpG()
{
  Byte(ptgGT);
}

void TBiffFormulaCodeEmitter::CmpLE()
{
  Byte(ptgLE);
}

void TBiffFormulaCodeEmitter::CmpGE()
{
  Byte(ptgGE);
}

void TBiffFormulaCodeEmitter::CmpE()
{
  Byte(ptgEQ);
}

void TBiffFormulaCodeEmitter::CmpNE()
{
  Byte(ptgNE);
}

void TBiffFormulaCodeEmitter::Intersect()
{
  Byte(ptgIsect);
}

void TBiffFormulaCodeEmitter::Range()
{
  Byte(ptgRange);
}

void TBiffFormulaCodeEmitter::Join()
{
  Byte(ptgConcat);
}

// ----------------------------------------------------- TBiffFormulaCompiler

namespace {

[[noreturn]] void CompilerError(const QString& Message)
{
  throw EBiffFormulaCompilerError(Message);
}

TBiffFormulaRetType ClassOfLetter(char Letter)
{
  switch (Letter) {
    case 'A':
      return frtArray;
    case 'R':
      return frtRef;
    default:
      return frtVal;
  }
}

// Finds the function and checks the number of arguments against the table, throwing on failure, so
// the caller gets a usable entry.
const TBiffFormulaFunc& CheckedFunction(const TBiffFormulaToken& Call)
{
  const TBiffFormulaFunc* func = TBiffFormulaFuncList::Get(Call.Text);
  if (!func) CompilerError(QStringLiteral("Function %1 is not supported").arg(Call.Text.toUpper()));
  if (Call.Flags < func->MinArgs || Call.Flags > func->MaxArgs)
    CompilerError(QStringLiteral("Function %1 cannot be called with %2 arguments")
                      .arg(Call.Text.toUpper())
                      .arg(Call.Flags));
  return *func;
}

// "$AB$12": letters in base 26 from A = 1, then the row from 1.
TBiffFormulaCellRef ParseCell(const QString& Text)
{
  TBiffFormulaCellRef cell;
  const QString upper = Text.toUpper();
  int i = 0;
  if (i < upper.size() && upper.at(i) == '$') {
    cell.AbsCol = true;
    ++i;
  }
  int64_t column = 0;
  // The cap keeps a very long run of letters from overflowing; the result is still far beyond the
  // last column and is refused by the emitter.
  for (; i < upper.size() && IsLetter(upper.at(i)); ++i)
    column = std::min<int64_t>(column * 26 + (upper.at(i).unicode() - 'A' + 1), int64_t(1) << 40);
  if (i < upper.size() && upper.at(i) == '$') {
    cell.AbsRow = true;
    ++i;
  }
  // Indexes are zero-based from here on. For "$AB$12" the letters give 1 * 26 + 2 = 28, so Col is
  // 27 and Row is 11. "A0" gives row -1, which the emitter rejects.
  cell.Col = int(std::min<int64_t>(column - 1, INT32_MAX));
  cell.Row = StrToInt(upper.mid(i)) - 1;
  return cell;
}

// The text has no sign, since the parser turns a minus into an operator. The fraction is divided
// by a power of ten taken from its digit count, so "2.25" is 2 + 25 / 100 and the zero in "1.05"
// keeps its weight.
double ParseNumber(const QString& Text)
{
  const int point = int(Text.indexOf('.'));
  if (point < 0) return StrToInt(Text);
  const QString fraction = Text.mid(point + 1);
  double value = StrToInt(Text.left(point));
  if (!fraction.isEmpty()) value += StrToInt(fraction) / std::pow(10.0, double(fraction.size()));
  return value;
}

bool IsArg(const TBiffFormulaToken* Token, TBiffFormulaOperatorKind Kind)
{
  return Token->Kind == ftkArg && Token->Op == Kind;
}

}  // namespace

namespace {

// fokArea and fokExt are left out because they take bare cell arguments and are emitted on their
// own.
bool IsBinaryKind(TBiffFormulaOperatorKind Op)
{
  switch (Op) {
    case fokAdd:
    case fokSub:
    case fokDiv:
    case fokMul:
    case fokPow:
    case fokColon:
    case fokIsect:
    case fokJoin:
    case fokL:
    case fokG:
    case fokE:
    case fokNE:
    case fokLE:
    case fokGE:
      return true;
    default:
      return false;
  }
}

bool IsBinaryOperator(const TBiffFormulaToken& Token)
{
  return Token.Kind == ftkOp && Token.Flags == 2 && IsBinaryKind(Token.Op);
}

// How tightly an operator binds when a reader parses the formula's text:
// reference operators first, then negation and percent, "^", "*" and "/",
// "+" and "-", "&", comparisons; every binary operator from the left.
int ReadingPriority(TBiffFormulaOperatorKind Op)
{
  switch (Op) {
    case fokColon:
      return 7;
    case fokIsect:
      return 6;
    case fokNeg:
    case fokDiv100:
      return 5;
    case fokPow:
      return 4;
    case fokMul:
    case fokDiv:
      return 3;
    case fokAdd:
    case fokSub:
      return 2;
    case fokJoin:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

// Marks the tokens that need a parenthesis token after them, so that the displayed text is read
// back with the same grouping as the parser's. It replays the postfix order with a stack of token
// indexes, where an operator's index stands for its result.
std::vector<bool> TBiffFormulaCompiler::ExplicitParens(const TBiffFormulaTokenArray& Tokens)
{
  std::vector<bool> parens(Tokens.size(), false);
  std::vector<size_t> stack;
  for (size_t i = 0; i < Tokens.size(); ++i) {
    const TBiffFormulaToken& token = Tokens[i];
    if (token.Kind == ftkArg) {
      stack.push_back(i);
      continue;
    }
    // The subtraction is not checked here; AssignClasses has to run first, as it verifies that
    // enough operands exist.
    const size_t first = stack.size() - size_t(token.Flags);
    const bool unary = token.Flags == 1 && (token.Op == fokNeg || token.Op == fokDiv100);
    if (IsBinaryOperator(token) || unary) {
      const int priority = ReadingPriority(token.Op);
      for (size_t k = first; k < stack.size(); ++k) {
        const TBiffFormulaToken& operand = Tokens[stack[k]];
        // Values, areas, calls and groups already in parentheses read as one unit and need no
        // mark, so existing parentheses are not doubled.
        if (!IsBinaryOperator(operand)) continue;
        const int inner = ReadingPriority(operand.Op);
        const bool right = k + 1 == stack.size() && !unary;
        // An operand is marked if it binds more loosely, or equally on the right side, since a
        // reader groups from the left. "1-2-3" needs nothing, while "2^3^2" was parsed from the
        // right and its inner power is marked. A binary operand of a sign or percent is marked in
        // either case.
        if (inner < priority || (inner == priority && right) || unary) parens[stack[k]] = true;
      }
    }
    stack.resize(first);
    stack.push_back(i);
  }
  return parens;
}

// Gives every token the class its consumer expects: the function's argument letter, a reference
// for range and intersection, otherwise a value. In "SUM(A1)" the push of A1 gets the reference
// class and SUM itself, as the final result, the value class. It also validates the operand and
// argument counts that the later passes rely on.
std::vector<TBiffFormulaRetType> TBiffFormulaCompiler::AssignClasses(
    const TBiffFormulaTokenArray& Tokens) const
{
  std::vector<TBiffFormulaRetType> classes(Tokens.size(), frtVoid);
  const auto assign = [&](size_t Pos, TBiffFormulaRetType Class) {
    // A result is consumed exactly once in postfix order, so a second assignment would mean that
    // the replay of the stack went wrong.
    BiffAssert(classes[Pos] == frtVoid, "A formula token got two classes");
    classes[Pos] = Class;
  };
  std::vector<size_t> stack;
  for (size_t i = 0; i < Tokens.size(); ++i) {
    const TBiffFormulaToken& token = Tokens[i];
    if (token.Kind == ftkArg) {
      stack.push_back(i);
      continue;
    }
    BiffAssert(token.Flags >= 0 && size_t(token.Flags) <= stack.size(), "A formula operator lacks operands");
    const size_t first = stack.size() - size_t(token.Flags);
    // Called for its checks; it rejects an unknown function or a wrong argument count before the
    // argument letters are looked up.
    if (token.Op == fokFunc) CheckedFunction(token);
    for (size_t k = first; k < stack.size(); ++k) {
      TBiffFormulaRetType cls = frtVal;
      if (token.Op == fokFunc)
        cls = ClassOfLetter(TBiffFormulaFuncList::GetArgType(token.Text, int(k - first)));
      else if (token.Op == fokColon || token.Op == fokIsect)
        cls = frtRef;
      assign(stack[k], cls);
    }
    stack.resize(first);
    stack.push_back(i);
  }
  // A complete formula leaves a single result; an empty token list fails here too.
  if (stack.size() != 1)
    CompilerError(QStringLiteral("Not all tokens produced by parser are supported by compiler"));
  assign(stack.front(), frtVal);
  return classes;
}

// Writes the bytes of one operator. Bare arguments write nothing by themselves: fokPush, fokArea
// and fokExt turn them into tokens, while for the other operators the operands' bytes are already
// in the output. Cases that break out of the switch end in the operand-count errors below.
void TBiffFormulaCompiler::Emit(TBiffFormulaCodeEmitter& Emitter, const TBiffFormulaToken& Op,
                                const std::vector<const TBiffFormulaToken*>& Operands) const
{
  const int n = int(Operands.size());
  switch (Op.Op) {
    case fokPush: {
      if (n != 1) break;
      const TBiffFormulaToken* value = Operands[0];
      switch (value->Kind == ftkArg ? value->Op : fokVoid) {
        case fokNumber: {
          const double number = ParseNumber(value->Text);
          // Whole numbers up to 65535 take the 3-byte integer token, including ones written as
          // "2.0"; 2.5 or 65536 take the 9-byte floating-point token.
          if (number == std::floor(number) && std::fabs(number) <= 65535) {
            Emitter.Push(int(std::fabs(number)));
            if (number < 0) Emitter.Neg();
          } else {
            Emitter.Push(number);
          }
          return;
        }
        case fokString:
          Emitter.Push(value->Text);
          return;
        case fokBool:
          Emitter.Push(value->Text.compare("TRUE", Qt::CaseInsensitive) == 0);
          return;
        case fokNull:
          Emitter.PushNull();
          return;
        case fokCell:
          Emitter.PushCell(ParseCell(value->Text));
          return;
        default:
          break;
      }
      CompilerError(QStringLiteral("Cannot push value (%1) of type %2").arg(value->Text).arg(int(value->Op)));
    }
    case fokArea:
      if (n == 2 && IsArg(Operands[0], fokCell) && IsArg(Operands[1], fokCell)) {
        Emitter.PushArea(ParseCell(Operands[0]->Text), ParseCell(Operands[1]->Text));
        return;
      }
      // CompilerError does not return, so control does not run on into the next case.
      CompilerError(QStringLiteral("Cannot compile formula"));
    case fokExt: {
      if (n != 2 && n != 3)
        CompilerError(QStringLiteral("Operator \"!\" does not support %1 arguments").arg(n));
      if (!IsArg(Operands[0], fokString) || !IsArg(Operands[1], fokCell) ||
          (n == 3 && !IsArg(Operands[2], fokCell)))
        CompilerError(QStringLiteral("Cannot compile formula"));
      // References to other sheets need the link table, so it has to be assigned before such a
      // formula is compiled; other formulas do without it.
      if (!FLinkTable) CompilerError(QStringLiteral("Link table is not assigned"));
      const int ref = FLinkTable->GetInternalSheetRef(Operands[0]->Text);
      if (n == 2)
        Emitter.PushExtCell(ref, ParseCell(Operands[1]->Text));
      else
        Emitter.PushExtArea(ref, ParseCell(Operands[1]->Text), ParseCell(Operands[2]->Text));
      return;
    }
    case fokFunc: {
      const TBiffFormulaFunc& func = CheckedFunction(Op);
      // Equal limits select the token without a count: ABS as a value is 41 18 00. IF allows two
      // or three arguments, so its count is written: 42 03 01 00 with three.
      if (func.MinArgs == func.MaxArgs)
        Emitter.Call(func.Id);
      else
        Emitter.Call(func.Id, n);
      return;
    }
    case fokId:
      // A group holds exactly one expression; "()" or "(1,2)" breaks out and is rejected below.
      if (n == 1) {
        Emitter.CallId();
        return;
      }
      break;
    default:
      if (Op.Op != fokNeg && Op.Op != fokDiv100 && !IsBinaryKind(Op.Op))
        CompilerError(QStringLiteral("Operator (%1) %2 not supported").arg(Op.Text).arg(int(Op.Op)));
  }
  if (n == 1) {
    if (Op.Op == fokNeg)
      Emitter.Neg();
    else if (Op.Op == fokDiv100)
      Emitter.Div100();
    else
      CompilerError(QStringLiteral("Unsupported unary operator %1").arg(int(Op.Op)));
    return;
  }
  if (n != 2) CompilerError(QStringLiteral("Unsupported %1-ary operator %2").arg(n).arg(int(Op.Op)));
  switch (Op.Op) {
    case fokAdd:
      return Emitter.Add();
    case fokSub:
      return Emitter.Sub();
    case fokMul:
      return Emitter.Mul();
    case fokDiv:
      return Emitter.Divide();
    case fokPow:
      return Emitter.Pow();
    case fokJoin:
      return Emitter.Join();
    case fokL:
      return Emitter.CmpL();
    case fokG:
      return Emitter.CmpG();
    case fokE:
      return Emitter.CmpE();
    case fokNE:
      return Emitter.CmpNE();
    case fokLE:
      return Emitter.CmpLE();
    case fokGE:
      return Emitter.CmpGE();
    case fokIsect:
      return Emitter.Intersect();
    case fokColon:
      return Emitter.Range();
    default:
      CompilerError(QStringLiteral("Unsupported binary operator %1").arg(int(Op.Op)));
  }
}

// Replays the tokens once more, writing bytes in postfix order: "1+2" gives 1E 01 00 1E 02 00 03.
// The two passes before the loop supply the class and the parentheses of each token.
void TBiffFormulaCompiler::Compile(const TBiffFormulaTokenArray& Tokens)
{
  // This pass comes first because it rejects token lists with missing operands; the code after it
  // pops operands without checking.
  const std::vector<TBiffFormulaRetType> classes = AssignClasses(Tokens);
  const std::vector<bool> parens = ExplicitParens(Tokens);
  QByteArray bytes;
  TBiffFormulaCodeEmitter emitter(bytes);
  std::vector<const TBiffFormulaToken*> stack;
  for (size_t i = 0; i < Tokens.size(); ++i) {
    const TBiffFormulaToken& token = Tokens[i];
    if (token.Kind == ftkArg) {
      stack.push_back(&token);
      continue;
    }
    const size_t first = stack.size() - size_t(token.Flags);
    const std::vector<const TBiffFormulaToken*> operands(stack.begin() + ptrdiff_t(first), stack.end());
    // The class belongs to this token and not to its operands, so it is set afresh before each
    // Emit. For "SUM(A1)" the cell is written as 24 00 00 00 C0 and the call as 42 01 04 00.
    emitter.RetMode = classes[i];
    Emit(emitter, token, operands);
    // The parenthesis token must directly follow the operator it encloses: "2^3^2" ends in 07 15
    // 07, with the inner power in parentheses.
    if (parens[i]) emitter.CallId();
    stack.resize(first);
    stack.push_back(&token);
  }
  // The bytes are added only after the whole formula has been emitted, so an exception leaves
  // FBytes as it was. They are appended, not replaced, so a second formula would follow the first.
  FBytes += bytes;
}

void TBiffFormulaCompiler::SetFormula(const QString& Text)
{
  TBiffFormulaParser parser;
  parser.SetFormula(Text);
  Compile(parser.Output());
}

void TBiffFormulaCompiler::SaveToStream(TStream& Stream) const
{
  if (!FBytes.isEmpty()) Stream.WriteBytes(FBytes);
}

}  // namespace velmora
