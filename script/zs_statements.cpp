/*
 * Runs the statement tree of a script: each Execute evaluates its expressions and runs its nested
 * statements through TzsStatement::Execute. Break, continue and exit are flags on the shared
 * program rather than C++ jumps; loops clear the first two and leave exit set for whatever
 * encloses them. Apart from break, continue and with, a statement reports its line through Stopped
 * and runs no body once the script is terminated. A stack guard in the nesting statements turns
 * runaway recursion into a script exception. Destructors free the expressions and extra blocks a
 * statement owns.
 */
#include "script/zs_statements.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Finally.h"

namespace velmora {

namespace {

// The native stack a thread's statements have used, measured from the
// outermost running statement (scripts run on the caller's thread).
thread_local quintptr tStackBase = 0;
// Number of live guards on this thread; going from 0 to 1 marks the outermost statement and resets
// the base.
thread_local int tDepth = 0;

class TStackGuard {
 public:
  TStackGuard()
  {
    // The address of a local stands in for the stack pointer. The distance is taken in both
    // directions, so it does not matter which way the stack grows.
    const char marker = 0;
    const auto here = reinterpret_cast<quintptr>(&marker);
    if (tDepth++ == 0) {
      tStackBase = here;
    } else if ((here < tStackBase ? tStackBase - here : here - tStackBase) > quintptr(kzsStackBudget)) {
      // The destructor does not run for an object whose constructor throws, so the count is taken
      // back by hand.
      --tDepth;
      throw EzsStackOverflow(QStringLiteral("Stack overflow"));
    }
  }
  ~TStackGuard() { --tDepth; }
  TStackGuard(const TStackGuard&) = delete;
  TStackGuard& operator=(const TStackGuard&) = delete;
};

// Line report; true when the statement is to do nothing (script stopped).
inline bool Stopped(TzsScript* program, const QString& unit, const QString& pos)
{
  // The report comes first because it may itself lead to the script being terminated.
  program->RunLine(unit, pos);
  return program->Terminated();
}

// After one run of a loop body: true when the loop ends.
inline bool LoopEnds(TzsScript* program)
{
  // Break and exit stay set here: the loop's own cleanup clears break, while exit must also end
  // the enclosing loops. Continue is used up by this iteration.
  if (program->BreakCalled() || program->ExitCalled()) return true;
  program->SetContinueCalled(false);
  return false;
}

// Before a loop's next iteration: the loop's line is reported again, so that
// a host watching the lines (or another thread calling Terminate) can stop
// even a loop whose body is empty. True when the script has stopped.
inline bool NextIterationStopped(TzsScript* program, const QString& unit, const QString& pos)
{
  return Stopped(program, unit, pos);
}

inline bool IsTrue(TzsCustomExpression* expression)
{
  return expression->Value().AsBoolean();
}

void FreeObject(TObject* object)
{
  // Null is accepted because parts such as the step of a For loop may be absent.
  if (object) object->Free();
}

}  // namespace

// --- assignments ----------------------------------------------------------------------

TzsAssignmentStmt::~TzsAssignmentStmt()
{
  // FVar and FExpr are not freed, as they merely refer to these two objects or to items reached
  // through them.
  FreeObject(FDesignator);
  FreeObject(FExpression);
}

// Fills FVar and FExpr, which the Execute methods read, so it has to run before them. A plain
// variable and a single-item expression are addressed directly, skipping the evaluation of the
// wrapper around them.
void TzsAssignmentStmt::Optimize()
{
  FVar = FDesignator;
  if (FDesignator->Kind() == dkVariable && FDesignator->RefItem()) FVar = FDesignator->RefItem();
  FExpr = FExpression;
  if (auto* expression = dynamic_cast<TzsExpression*>(FExpression))
    if (TzsCustomVariable* single = expression->SingleItem()) FExpr = single;
}

void TzsAssignmentStmt::Execute()
{
  TStackGuard guard;
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  FVar->SetValue(FExpr->Value());
}

void TzsAssignPlusStmt::Execute()
{
  TStackGuard guard;
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  // The old value is fetched before the right side is evaluated. If x is 1 and the right side sets
  // x to 10 and returns 2, the result is 3.
  const Variant target = FVar->Value();
  FVar->SetValue(zsCheckedSum(target, FExpr->Value()));
}

void TzsAssignMinusStmt::Execute()
{
  TStackGuard guard;
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  // Same order as for the sum, and the old value is the left operand.
  const Variant target = FVar->Value();
  FVar->SetValue(target - FExpr->Value());
}

void TzsAssignMulStmt::Execute()
{
  TStackGuard guard;
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  const Variant target = FVar->Value();
  FVar->SetValue(target * FExpr->Value());
}

void TzsAssignDivStmt::Execute()
{
  TStackGuard guard;
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  const Variant target = FVar->Value();
  FVar->SetValue(target / FExpr->Value());
}

// --- calls ------------------------------------------------------------------------------

TzsCallStmt::~TzsCallStmt()
{
  FreeObject(FDesignator);
}

void TzsCallStmt::Execute()
{
  TStackGuard guard;
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  // No modificator means a plain call whose result is dropped; "+" adds 1 to the designator, and
  // any other text subtracts 1.
  if (FModificator.isEmpty()) {
    FDesignator->SetNeedResult(false);
    FDesignator->Value();
  } else if (FModificator == QLatin1String("+")) {
    FDesignator->SetValue(FDesignator->Value() + Variant(1));
  } else {
    FDesignator->SetValue(FDesignator->Value() - Variant(1));
  }
}

// --- conditionals ---------------------------------------------------------------------

TzsIfStmt::TzsIfStmt(TzsScript* AProgram, const QString& AUnitName, const QString& ASourcePos)
    : TzsStatement(AProgram, AUnitName, ASourcePos),
      FElseStmt(new TzsStatement(AProgram, AUnitName, ASourcePos))
{
}

TzsIfStmt::~TzsIfStmt()
{
  FreeObject(FCondition);
  FreeObject(FElseStmt);
}

// The statement's own items are the "then" part. FElseStmt exists from construction on, so it can
// be run without a null test and does nothing when it has no items.
void TzsIfStmt::Execute()
{
  TStackGuard guard;
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  if (IsTrue(FCondition))
    TzsStatement::Execute();
  else
    FElseStmt->Execute();
}

TzsCaseSelector::~TzsCaseSelector()
{
  FreeObject(FSetExpression);
}

TzsCaseStmt::TzsCaseStmt(TzsScript* AProgram, const QString& AUnitName, const QString& ASourcePos)
    : TzsStatement(AProgram, AUnitName, ASourcePos),
      FElseStmt(new TzsStatement(AProgram, AUnitName, ASourcePos))
{
}

TzsCaseStmt::~TzsCaseStmt()
{
  FreeObject(FCondition);
  FreeObject(FElseStmt);
}

void TzsCaseStmt::Execute()
{
  TStackGuard guard;
  // Evaluated before the line report, so the condition is computed even when that report stops the
  // script.
  const Variant value = FCondition->Value();
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  TzsStatement* branch = FElseStmt;
  for (TObject* item : FItems) {
    // Relies on FItems holding nothing but selectors. The first match wins, and only one branch is
    // run.
    auto* selector = static_cast<TzsCaseSelector*>(item);
    if (selector->Check(value)) {
      branch = selector;
      break;
    }
  }
  branch->Execute();
  // When set, a break in a branch ends just the case; otherwise the flag remains for the enclosing
  // loop.
  if (FBreakEndsCase) FProgram->SetBreakCalled(false);
}

// --- loops ------------------------------------------------------------------------------

TzsRepeatStmt::~TzsRepeatStmt()
{
  FreeObject(FCondition);
}

void TzsRepeatStmt::Execute()
{
  TStackGuard guard;
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  // Clears the flag on every way out, exceptions included, so that a break does not reach an outer
  // loop.
  TFinally clearBreak([this] { FProgram->SetBreakCalled(false); });
  do {
    TzsStatement::Execute();
    // The stop test comes before the condition, so a terminated script does not evaluate it again.
    if (LoopEnds(FProgram) || NextIterationStopped(FProgram, FUnitName, FSourcePos)) break;
  } while (IsTrue(FCondition) == FInverseCondition);
}

TzsWhileStmt::~TzsWhileStmt()
{
  FreeObject(FCondition);
}

void TzsWhileStmt::Execute()
{
  TStackGuard guard;
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  TFinally clearBreak([this] { FProgram->SetBreakCalled(false); });
  while (IsTrue(FCondition)) {
    TzsStatement::Execute();
    if (LoopEnds(FProgram) || NextIterationStopped(FProgram, FUnitName, FSourcePos)) break;
  }
}

TzsForStmt::~TzsForStmt()
{
  // FVariable is used by the loop but not freed by it.
  FreeObject(FBeginValue);
  FreeObject(FEndValue);
}

void TzsForStmt::Execute()
{
  TStackGuard guard;
  // Both bounds are read once, so changes the body makes to them have no effect on the loop.
  const qint32 first = FBeginValue->Value().AsInteger();
  const qint32 last = FEndValue->Value().AsInteger();
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  // An empty range leaves the loop variable untouched.
  if (FDown ? first < last : last < first) return;
  TFinally clearBreak([this] { FProgram->SetBreakCalled(false); });
  // Counted in 64 bits because the full 32-bit range has 4294967296 values. Down from 3 to 1 gives
  // 3 - 1 + 1 = 3 runs.
  const qint64 count = FDown ? qint64(first) - last + 1 : qint64(last) - first + 1;
  const qint64 step = FDown ? -1 : 1;
  qint64 counter = first;
  for (qint64 i = 0; i < count; ++i, counter += step) {
    // The first iteration was already reported on entry.
    if (i > 0 && NextIterationStopped(FProgram, FUnitName, FSourcePos)) break;
    // The variable is set from the private counter, so assignments in the body do not change the
    // number of runs. Afterwards it is not one past the last value.
    FVariable->SetStoredValue(Variant(qint32(counter)));
    TzsStatement::Execute();
    if (LoopEnds(FProgram)) break;
  }
}

TzsVbForStmt::~TzsVbForStmt()
{
  FreeObject(FBeginValue);
  FreeObject(FEndValue);
  FreeObject(FStep);
}

void TzsVbForStmt::Execute()
{
  TStackGuard guard;
  Variant current = FBeginValue->Value();
  const Variant last = FEndValue->Value();
  const Variant step = FStep ? FStep->Value() : Variant(1);
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  // The sign of the step picks the comparison. From 1 to 2 with step 0.5 the body sees 1, 1.5 and
  // 2; a step of -1 runs while the value is at least the limit.
  const bool down = step < Variant(0);
  TFinally clearBreak([this] { FProgram->SetBreakCalled(false); });
  while (down ? current >= last : current <= last) {
    FVariable->SetStoredValue(current);
    TzsStatement::Execute();
    if (LoopEnds(FProgram) || NextIterationStopped(FProgram, FUnitName, FSourcePos)) break;
    // Advances the private copy, not the script's variable.
    current = current + step;
  }
}

TzsCppForStmt::TzsCppForStmt(TzsScript* AProgram, const QString& AUnitName, const QString& ASourcePos)
    : TzsStatement(AProgram, AUnitName, ASourcePos),
      FFirstStmt(new TzsStatement(AProgram, AUnitName, ASourcePos)),
      FSecondStmt(new TzsStatement(AProgram, AUnitName, ASourcePos))
{
}

TzsCppForStmt::~TzsCppForStmt()
{
  FreeObject(FFirstStmt);
  FreeObject(FExpression);
  FreeObject(FSecondStmt);
}

void TzsCppForStmt::Execute()
{
  TStackGuard guard;
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  FFirstStmt->Execute();
  // Keeps the condition from being evaluated when the first part stopped the script.
  if (FProgram->Terminated()) return;
  TFinally clearBreak([this] { FProgram->SetBreakCalled(false); });
  while (IsTrue(FExpression)) {
    TzsStatement::Execute();
    // Must precede the second part: it clears a pending continue, which would otherwise stop that
    // block too. After a break the second part is not run.
    if (LoopEnds(FProgram)) break;
    FSecondStmt->Execute();
    if (NextIterationStopped(FProgram, FUnitName, FSourcePos)) break;
  }
}

// --- exceptions -------------------------------------------------------------------------

TzsTryStmt::TzsTryStmt(TzsScript* AProgram, const QString& AUnitName, const QString& ASourcePos)
    : TzsStatement(AProgram, AUnitName, ASourcePos),
      FExceptStmt(new TzsStatement(AProgram, AUnitName, ASourcePos))
{
}

TzsTryStmt::~TzsTryStmt()
{
  FreeObject(FExceptStmt);
}

void TzsTryStmt::RunFinally()
{
  // A pending exit, break or continue waits until the finally part has run
  // to its end (a block stops at the first statement after any of them).
  const bool exitCalled = FProgram->ExitCalled();
  const bool breakCalled = FProgram->BreakCalled();
  const bool continueCalled = FProgram->ContinueCalled();
  FProgram->SetExitCalled(false);
  FProgram->SetBreakCalled(false);
  FProgram->SetContinueCalled(false);
  // Merges the saved flags with those the finally part raised, so a pending exit survives and a
  // new one counts. This happens even when that part throws.
  TFinally restore([&] {
    FProgram->SetExitCalled(exitCalled || FProgram->ExitCalled());
    FProgram->SetBreakCalled(breakCalled || FProgram->BreakCalled());
    FProgram->SetContinueCalled(continueCalled || FProgram->ContinueCalled());
  });
  FExceptStmt->Execute();
}

void TzsTryStmt::Execute()
{
  TStackGuard guard;
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  if (FIsExcept) {
    QString className;
    QString message;
    try {
      TzsStatement::Execute();
      return;
    } catch (const Exception& e) {
      // The details are copied out so that the except part runs after the handler has ended, when
      // the caught exception is no longer active. Errors not derived from Exception pass through.
      className = e.ClassName();
      message = e.Message();
    }
    // Set before the except part so that its statements can read them.
    FProgram->SetVariableValue(QStringLiteral("ExceptionClassName"), className);
    FProgram->SetVariableValue(QStringLiteral("ExceptionMessage"), message);
    FExceptStmt->Execute();
    return;
  }
  try {
    TzsStatement::Execute();
  } catch (...) {
    // Runs for any kind of C++ exception, which then continues outward; one thrown by the finally
    // part takes its place.
    RunFinally();
    throw;
  }
  // Kept outside the try block, so an exception from the finally part does not run that part a
  // second time.
  RunFinally();
}

// --- control transfer -------------------------------------------------------------------

void TzsBreakStmt::Execute()
{
  // Just raises the flag; the enclosing loop, or a case with FBreakEndsCase, clears it.
  FProgram->SetBreakCalled(true);
}

void TzsContinueStmt::Execute()
{
  // Cleared by LoopEnds, after which the loop goes on with its next iteration.
  FProgram->SetContinueCalled(true);
}

void TzsExitStmt::Execute()
{
  if (Stopped(FProgram, FUnitName, FSourcePos)) return;
  // Not cleared by loops, so all enclosing ones end in turn.
  FProgram->SetExitCalled(true);
}

TzsWithStmt::~TzsWithStmt()
{
  FreeObject(FDesignator);
}

void TzsWithStmt::Execute()
{
  TzsStatement::Execute();
  // The designator is evaluated once per run and its value kept in FVariable, so reading the
  // variable does not evaluate it again.
  FVariable->SetValue(FDesignator->Value());
}

}  // namespace velmora
