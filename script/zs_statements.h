// Statements: a compiled script is a tree of statement objects that execute
// themselves. Each class implements one construct of the four dialects;
// break, continue, exit and stopping work through flags on the statement's
// script that blocks and loops check after every child.
#pragma once

#include <QString>

#include "script/zs_designators.h"
#include "script/zs_iexpression.h"
#include "script/zs_iinterpreter.h"

namespace velmora {

// Nested statements are also bounded by the native stack they use: past
// this many bytes a statement raises EzsStackOverflow instead of letting a
// runaway nesting crash the process.
constexpr qsizetype kzsStackBudget = 4 * 1024 * 1024;

// target := source (also the base of the compound assignments).
class TzsAssignmentStmt : public TzsStatement {
  VELMORA_CLASS(TzsAssignmentStmt, TzsStatement)

 public:
  TzsAssignmentStmt(TzsScript* AProgram, const QString& AUnitName, const QString& ASourcePos)
      : TzsStatement(AProgram, AUnitName, ASourcePos)
  {
  }
  ~TzsAssignmentStmt() override;
  void Execute() override;
  // Picks what is actually read and written: a variable designator's
  // variable, and the expression's single item (variable or constant).
  void Optimize();

  TzsDesignator* Designator() const { return FDesignator; }
  // Takes ownership.
  void SetDesignator(TzsDesignator* Value) { FDesignator = Value; }
  TzsCustomExpression* Expression() const { return FExpression; }
  // Takes ownership.
  void SetExpression(TzsCustomExpression* Value) { FExpression = Value; }
  TzsCustomVariable* Var() const { return FVar; }
  TzsCustomVariable* Expr() const { return FExpr; }

 protected:
  TzsDesignator* FDesignator = nullptr;
  TzsCustomExpression* FExpression = nullptr;
  TzsCustomVariable* FVar = nullptr;
  TzsCustomVariable* FExpr = nullptr;
};

// target := target op source, for + - * / (real division).
class TzsAssignPlusStmt : public TzsAssignmentStmt {
  VELMORA_CLASS(TzsAssignPlusStmt, TzsAssignmentStmt)

 public:
  using TzsAssignmentStmt::TzsAssignmentStmt;
  void Execute() override;
};

class TzsAssignMinusStmt : public TzsAssignmentStmt {
  VELMORA_CLASS(TzsAssignMinusStmt, TzsAssignmentStmt)

 public:
  using TzsAssignmentStmt::TzsAssignmentStmt;
  void Execute() override;
};

class TzsAssignMulStmt : public TzsAssignmentStmt {
  VELMORA_CLASS(TzsAssignMulStmt, TzsAssignmentStmt)

 public:
  using TzsAssignmentStmt::TzsAssignmentStmt;
  void Execute() override;
};

class TzsAssignDivStmt : public TzsAssignmentStmt {
  VELMORA_CLASS(TzsAssignDivStmt, TzsAssignmentStmt)

 public:
  using TzsAssignmentStmt::TzsAssignmentStmt;
  void Execute() override;
};

// A call (value dropped), or with a modificator "+" / "-" an increment or
// decrement of the designator.
class TzsCallStmt : public TzsStatement {
  VELMORA_CLASS(TzsCallStmt, TzsStatement)

 public:
  using TzsStatement::TzsStatement;
  ~TzsCallStmt() override;
  void Execute() override;

  TzsDesignator* Designator() const { return FDesignator; }
  void SetDesignator(TzsDesignator* Value) { FDesignator = Value; }
  const QString& Modificator() const { return FModificator; }
  void SetModificator(const QString& Value) { FModificator = Value; }

 private:
  TzsDesignator* FDesignator = nullptr;
  QString FModificator;
};

// Its own children are the then-branch.
class TzsIfStmt : public TzsStatement {
  VELMORA_CLASS(TzsIfStmt, TzsStatement)

 public:
  TzsIfStmt(TzsScript* AProgram, const QString& AUnitName, const QString& ASourcePos);
  ~TzsIfStmt() override;
  void Execute() override;

  TzsCustomExpression* Condition() const { return FCondition; }
  void SetCondition(TzsCustomExpression* Value) { FCondition = Value; }
  TzsStatement* ElseStmt() const { return FElseStmt; }

 private:
  TzsCustomExpression* FCondition = nullptr;
  TzsStatement* FElseStmt;
};

// One branch of a case statement: its set and (own children) its statements.
class TzsCaseSelector : public TzsStatement {
  VELMORA_CLASS(TzsCaseSelector, TzsStatement)

 public:
  using TzsStatement::TzsStatement;
  ~TzsCaseSelector() override;
  bool Check(const Variant& Value) { return FSetExpression->Check(Value); }

  TzsSetExpression* SetExpression() const { return FSetExpression; }
  void SetSetExpression(TzsSetExpression* Value) { FSetExpression = Value; }

 private:
  TzsSetExpression* FSetExpression = nullptr;
};

// Its own children are its selectors.
class TzsCaseStmt : public TzsStatement {
  VELMORA_CLASS(TzsCaseStmt, TzsStatement)

 public:
  TzsCaseStmt(TzsScript* AProgram, const QString& AUnitName, const QString& ASourcePos);
  ~TzsCaseStmt() override;
  void Execute() override;

  TzsCustomExpression* Condition() const { return FCondition; }
  void SetCondition(TzsCustomExpression* Value) { FCondition = Value; }
  TzsStatement* ElseStmt() const { return FElseStmt; }
  // A break in a branch leaves the case statement itself (the switch of
  // the C-like dialects) instead of the enclosing loop.
  bool BreakEndsCase() const { return FBreakEndsCase; }
  void SetBreakEndsCase(bool Value) { FBreakEndsCase = Value; }

 private:
  TzsCustomExpression* FCondition = nullptr;
  TzsStatement* FElseStmt;
  bool FBreakEndsCase = false;
};

// Body, then the condition: ends when the condition becomes true (or, with
// InverseCondition, false).
class TzsRepeatStmt : public TzsStatement {
  VELMORA_CLASS(TzsRepeatStmt, TzsStatement)

 public:
  using TzsStatement::TzsStatement;
  ~TzsRepeatStmt() override;
  void Execute() override;

  TzsCustomExpression* Condition() const { return FCondition; }
  void SetCondition(TzsCustomExpression* Value) { FCondition = Value; }
  bool InverseCondition() const { return FInverseCondition; }
  void SetInverseCondition(bool Value) { FInverseCondition = Value; }

 private:
  TzsCustomExpression* FCondition = nullptr;
  bool FInverseCondition = false;
};

class TzsWhileStmt : public TzsStatement {
  VELMORA_CLASS(TzsWhileStmt, TzsStatement)

 public:
  using TzsStatement::TzsStatement;
  ~TzsWhileStmt() override;
  void Execute() override;

  TzsCustomExpression* Condition() const { return FCondition; }
  void SetCondition(TzsCustomExpression* Value) { FCondition = Value; }

 private:
  TzsCustomExpression* FCondition = nullptr;
};

// for v := begin to|downto end: counts with 32-bit bounds fixed before the
// first run; the count itself is 64-bit, so the full Integer range works.
class TzsForStmt : public TzsStatement {
  VELMORA_CLASS(TzsForStmt, TzsStatement)

 public:
  using TzsStatement::TzsStatement;
  ~TzsForStmt() override;
  void Execute() override;

  TzsCustomExpression* BeginValue() const { return FBeginValue; }
  void SetBeginValue(TzsCustomExpression* Value) { FBeginValue = Value; }
  bool Down() const { return FDown; }
  void SetDown(bool Value) { FDown = Value; }
  TzsCustomExpression* EndValue() const { return FEndValue; }
  void SetEndValue(TzsCustomExpression* Value) { FEndValue = Value; }
  TzsCustomVariable* Variable() const { return FVariable; }
  void SetVariable(TzsCustomVariable* Value) { FVariable = Value; }

 private:
  TzsCustomExpression* FBeginValue = nullptr;
  bool FDown = false;
  TzsCustomExpression* FEndValue = nullptr;
  TzsCustomVariable* FVariable = nullptr;
};

// For v = begin To end [Step s]: Variant arithmetic, step 1 by default.
class TzsVbForStmt : public TzsStatement {
  VELMORA_CLASS(TzsVbForStmt, TzsStatement)

 public:
  using TzsStatement::TzsStatement;
  ~TzsVbForStmt() override;
  void Execute() override;

  TzsCustomExpression* BeginValue() const { return FBeginValue; }
  void SetBeginValue(TzsCustomExpression* Value) { FBeginValue = Value; }
  TzsCustomExpression* EndValue() const { return FEndValue; }
  void SetEndValue(TzsCustomExpression* Value) { FEndValue = Value; }
  TzsCustomExpression* Step() const { return FStep; }
  void SetStep(TzsCustomExpression* Value) { FStep = Value; }
  TzsCustomVariable* Variable() const { return FVariable; }
  void SetVariable(TzsCustomVariable* Value) { FVariable = Value; }

 private:
  TzsCustomExpression* FBeginValue = nullptr;
  TzsCustomExpression* FEndValue = nullptr;
  TzsCustomExpression* FStep = nullptr;
  TzsCustomVariable* FVariable = nullptr;
};

// for (first; condition; second) body.
class TzsCppForStmt : public TzsStatement {
  VELMORA_CLASS(TzsCppForStmt, TzsStatement)

 public:
  TzsCppForStmt(TzsScript* AProgram, const QString& AUnitName, const QString& ASourcePos);
  ~TzsCppForStmt() override;
  void Execute() override;

  TzsStatement* FirstStmt() const { return FFirstStmt; }
  TzsCustomExpression* Expression() const { return FExpression; }
  void SetExpression(TzsCustomExpression* Value) { FExpression = Value; }
  TzsStatement* SecondStmt() const { return FSecondStmt; }

 private:
  TzsStatement* FFirstStmt;
  TzsCustomExpression* FExpression = nullptr;
  TzsStatement* FSecondStmt;
};

// try/except (IsExcept) or try/finally; its own children are the protected
// part, ExceptStmt the except or finally part.
class TzsTryStmt : public TzsStatement {
  VELMORA_CLASS(TzsTryStmt, TzsStatement)

 public:
  TzsTryStmt(TzsScript* AProgram, const QString& AUnitName, const QString& ASourcePos);
  ~TzsTryStmt() override;
  void Execute() override;

  bool IsExcept() const { return FIsExcept; }
  void SetIsExcept(bool Value) { FIsExcept = Value; }
  TzsStatement* ExceptStmt() const { return FExceptStmt; }

 private:
  void RunFinally();

  bool FIsExcept = false;
  TzsStatement* FExceptStmt;
};

class TzsBreakStmt : public TzsStatement {
  VELMORA_CLASS(TzsBreakStmt, TzsStatement)

 public:
  using TzsStatement::TzsStatement;
  void Execute() override;
};

class TzsContinueStmt : public TzsStatement {
  VELMORA_CLASS(TzsContinueStmt, TzsStatement)

 public:
  using TzsStatement::TzsStatement;
  void Execute() override;
};

class TzsExitStmt : public TzsStatement {
  VELMORA_CLASS(TzsExitStmt, TzsStatement)

 public:
  using TzsStatement::TzsStatement;
  void Execute() override;
};

// Stores the object of a with statement in its hidden variable.
class TzsWithStmt : public TzsStatement {
  VELMORA_CLASS(TzsWithStmt, TzsStatement)

 public:
  using TzsStatement::TzsStatement;
  ~TzsWithStmt() override;
  void Execute() override;

  TzsDesignator* Designator() const { return FDesignator; }
  void SetDesignator(TzsDesignator* Value) { FDesignator = Value; }
  TzsCustomVariable* Variable() const { return FVariable; }
  void SetVariable(TzsCustomVariable* Value) { FVariable = Value; }

 private:
  TzsDesignator* FDesignator = nullptr;
  TzsCustomVariable* FVariable = nullptr;
};

}  // namespace velmora
