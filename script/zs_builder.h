// The program builder: walks the intermediate program form and creates the
// run-time objects inside the script being compiled (variables, constants,
// routines with their parameters, statements, expression trees and
// designators). Every name is resolved here, at build time; what cannot be
// resolved is a compile error at the position of the offending element.
// The same designator builder runs again at run time for late-bound
// designators. The script compiler that drives parser and builder for
// TzsScript is installed with zsInstallProgramBuilder.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "script/zs_iinterpreter.h"

namespace velmora {

class TzsParser;
class TzsXMLDocument;
class TzsXMLItem;
class TzsExpression;
class TzsSetExpression;
class TzsWithStmt;
class TzsParamItem;

// How a designator is used: plainly, after "new" (call the class's
// constructor) or after "delete" (call Free).
enum TzsEmitOp { emNone, emCreate, emFree };

class TzsILBuilder {
 public:
  // Nesting of the intermediate form this builder follows at most.
  static constexpr int kMaxNesting = 2000;
  // Elements of one declared array at most.
  static constexpr qint64 kMaxArrayElements = qint64(1) << 24;

  // `AGrammar` supplies type aliases (may be null); `ASource`, the lexer that
  // holds the source text, supplies expression source texts (may be null).
  // `ABreakEndsCase`: break inside a case branch leaves the case statement
  // (the switch statements of the C-like dialects).
  TzsILBuilder(TzsScript* AProgram, const TzsXMLDocument* AGrammar, bool ANeedDeclareVars,
               const TzsParser* ASource, bool ABreakEndsCase);

  // Builds the program element `Root` into the script. Errors of the
  // Exception family fill ErrorMsg, ErrorPos and ErrorUnit.
  void ParseILScript(TzsXMLItem* Root);
  // Builds one designator element in scope `Prog`; raises on errors.
  std::unique_ptr<TzsDesignator, TObjectFree> DoDesignator(TzsXMLItem* xi, TzsScript* Prog, TzsEmitOp EmitOp);
  // Late binding at run time: a value still unknown is an error then.
  void SetRunTime(bool Value) { FRunTime = Value; }

 private:
  class TNesting;

  void DoProgram(TzsXMLItem* xi, TzsScript* Prog);
  void DeclareRoutines(TzsXMLItem* xi, TzsScript* Prog);
  void DeclareRoutine(TzsXMLItem* xi, TzsScript* Prog);
  void DoStatements(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target, int From = 0);
  void DoStatement(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target);
  void Append(TzsStatement* Target, TzsStatement* Statement, TzsXMLItem* xi);
  void DoAssign(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target);
  void DoCall(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target, TzsEmitOp EmitOp);
  void DoIf(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target);
  void DoCase(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target);
  void DoRepeat(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target);
  void DoWhile(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target);
  void DoFor(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target);
  void DoVbFor(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target);
  void DoCppFor(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target);
  void DoTry(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target);
  void DoReturn(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target);
  void DoWith(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target);
  void DoUses(TzsXMLItem* xi, TzsScript* Prog);
  void DoVar(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target);
  void DoConst(TzsXMLItem* xi, TzsScript* Prog);
  void DoRoutineBody(TzsXMLItem* xi, TzsScript* Prog);

  // Makes the variable (or parameter) for the ident child `IdentIndex` of a
  // `var` element; an initialiser becomes an assignment appended to `Target`
  // (variables) or the default value (parameters).
  TzsCustomVariable* MakeVariable(TzsXMLItem* xi, int IdentIndex, TzsScript* Prog, TzsStatement* Target,
                                  bool IsParam, bool IsVarParam);
  // Where the parts of a `var` element are: its type child and, from each
  // position on, the next name, array and initialiser. Made once per
  // element, so that each name of a long list is resolved in constant time.
  struct TDeclParts {
    const TzsXMLItem* Item = nullptr;
    int TypeIndex = -1;
    std::vector<int> NextIdent, NextArray, NextInit;
  };
  const TDeclParts& DeclParts(TzsXMLItem* xi);
  Variant MakeArray(TzsXMLItem* xi, TzsScript* Prog, int& DimCount);
  TzsVarType ResolveType(const QString& TypeName, TzsScript* Prog);
  TzsCustomVariable* FindVariable(TzsScript* Prog, const QString& Name);
  TzsCustomVariable* Helper(TzsScript* Prog, const QString& Name);
  void ResolveMember(TzsDesignator& d, TzsXMLItem* node, TzsScript* Prog, bool& lateBound, bool& automation);
  void AddAutomationMember(TzsDesignator& d, TzsXMLItem* node, TzsScript* Prog);
  bool ResolveThroughWith(TzsDesignator& d, TzsXMLItem* xi, TzsXMLItem* node, TzsScript* Prog,
                          bool& lateBound);
  void MakeLateBound(TzsDesignator& d, TzsXMLItem* xi, const QString& WithName = QString());
  void CheckArguments(TzsDesignator& d);

  std::unique_ptr<TzsExpression, TObjectFree> DoExpression(TzsXMLItem* xi, TzsScript* Prog);
  void FeedExpression(TzsExpression& e, TzsXMLItem* xi, TzsScript* Prog);
  TzsSetExpression* DoSet(TzsXMLItem* xi, TzsScript* Prog);
  QString SourceText(TzsXMLItem* xi) const;
  void CheckAssignable(const TzsCustomVariable* Target, const TzsCustomVariable* Value);
  void SetPos(TzsXMLItem* xi);

  TzsScript* FProgram;
  const TzsXMLDocument* FGrammar;
  bool FNeedDeclareVars;
  const TzsParser* FSource;
  bool FBreakEndsCase;
  bool FRunTime = false;
  QString FErrorPos;
  TzsXMLItem* FProgRoot = nullptr;
  TzsXMLItem* FDocRoot = nullptr;
  QString FUnitName;
  std::vector<std::pair<QString, TzsWithStmt*>> FWithList;
  int FNesting = 0;
  TDeclParts FDeclParts;
};

// Installs this builder as the script engine's program builder (compiles,
// SetILCode and late binding use it).
void zsInstallProgramBuilder();

}  // namespace velmora
