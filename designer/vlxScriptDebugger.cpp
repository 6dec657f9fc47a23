#include "designer/vlxScriptDebugger.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "core/vlxContracts.h"
#include "core/vlxReport.h"
#include "designer/vlxSyntaxMemo.h"
#include "designer/vlxWatchForm.h"
#include "platform/base/Finally.h"
#include "platform/widgets/Forms.h"
#include "script/zs_iinterpreter.h"
#include "script/zs_typeutils.h"

namespace velmora {

namespace {

// The condition of the temporary breakpoint of Run to Cursor.
const QString kCursorMark = QStringLiteral("F4");

}  // namespace

TvlxScriptDebugger::TvlxScriptDebugger(TvlxDebuggerHost* Host, TvlxReport* Report, TvlxSyntaxMemo* Memo,
                                       TvlxWatchForm* Watch)
    : FHost(Host), FReport(Report), FMemo(Memo), FWatch(Watch)
{
}

TvlxScriptDebugger::~TvlxScriptDebugger()
{
  // A hook left behind would call into a freed debugger.
  if (FReport && FRunning) FReport->Script()->SetOnRunLine({});
}

void TvlxScriptDebugger::Run()
{
  if (FPaused) {
    FStepping = false;
    // Without breakpoints nothing is left to pause at: the run goes to its end.
    if (FMemo->BreakPoints()->Count() == 0) InstallHook(false);
    Resume();
    return;
  }
  Start(false);
}

void TvlxScriptDebugger::Step()
{
  if (FPaused) {
    FStepping = true;
    Resume();
    return;
  }
  Start(true);
}

void TvlxScriptDebugger::RunToCursor()
{
  FMemo->AddBreakPoint(FMemo->GetPos().Y, kCursorMark);
  if (FPaused) InstallHook(true);
  Run();
}

void TvlxScriptDebugger::Stop()
{
  if (!FRunning) return;
  InstallHook(false);
  FReport->SetTerminated(true);
  // The preview of the run closes too, so that the run returns.
  if (TvlxCustomPreviewForm* preview = FReport->PreviewForm()) preview->Close();
  Resume();
}

void TvlxScriptDebugger::ToggleBreakPoint()
{
  FMemo->ToggleBreakPoint(FMemo->GetPos().Y, QString());
}

void TvlxScriptDebugger::Evaluate()
{
  TvlxEvaluateForm form(nullptr);
  form.SetScript(FReport->Script());
  if (!FMemo->SelText().isEmpty()) form.ExpressionE->SetText(FMemo->SelText());
  form.ShowModal();
}

void TvlxScriptDebugger::UpdateWatches()
{
  if (!FWatch) return;
  TStringList* errors = FReport->Errors();
  const int count = errors->Count();
  FWatch->SetScript(FReport->Script());
  FWatch->SetScriptRunning(FPaused);
  FWatch->UpdateWatches();
  while (errors->Count() > count)
    errors->Delete(errors->Count() - 1);
}

void TvlxScriptDebugger::Start(bool Step)
{
  if (FRunning) return;
  FStepping = Step;
  InstallHook(Step || FMemo->BreakPoints()->Count() > 0);
  FRunning = true;
  FFirstLine = true;
  FProcedures.clear();
  TFinally done([this] {
    FRunning = false;
    FPaused = false;
    FPausedLine = 0;
    InstallHook(false);
    FMemo->DeleteF4BreakPoints();
    FMemo->SetActiveLine(-1);
    StateChanged();
  });
  StateChanged();
  FHost->PreviewReport();
}

void TvlxScriptDebugger::Resume()
{
  if (!FPaused) return;
  FPaused = false;
  // Wakes the pause loop, which then sees the flag.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

void TvlxScriptDebugger::InstallHook(bool Value)
{
  FReport->Script()->SetOnRunLine(Value ? TzsRunLineEvent(this, &TvlxScriptDebugger::RunLine)
                                        : TzsRunLineEvent());
}

void TvlxScriptDebugger::RunLine(TzsScript* Sender, const QString& UnitName, const QString& SourcePos)
{
  // Lines of expressions and of used units are no lines of the code page.
  if (!UnitName.isEmpty() || FReport->Terminated() || !IsCodePageScript(Sender)) return;
  TzsSourcePoint at;
  try {
    at = zsParseSourcePos(SourcePos);
  } catch (const Exception&) {
    return;
  }
  if (!FStepping && FMemo->BreakPoints()->Count() > 0 && !FMemo->IsBreakPoint(at.Y)) return;
  if (FMemo->GetBreakPointCondition(at.Y) == kCursorMark) FMemo->DeleteBreakPoint(at.Y);
  if (FFirstLine) {
    FFirstLine = false;
    for (int line = 1; line <= FMemo->Lines()->Count(); ++line)
      FMemo->SetRunLine(line, Sender->IsExecutableLine(line));
  }
  Pause(at.Y, at.X);
}

bool TvlxScriptDebugger::IsCodePageScript(TzsScript* Script)
{
  TzsScript* main = FReport->Script();
  if (Script == main) return true;
  // The procedures of the script run in programs of their own.
  if (FProcedures.empty()) {
    FProcedures.insert(main);
    for (int i = 0; i < main->Count(); ++i)
      if (auto* proc = dynamic_cast<TzsProcVariable*>(main->ItemAt(i))) FProcedures.insert(proc->Prog());
  }
  return FProcedures.count(Script) > 0;
}

bool TvlxScriptDebugger::MustEndPause() const
{
  if (FReport->Terminated() || FHost->CloseRequested()) return true;
  if (Application() && Application()->Terminated()) return true;
  const TvlxCustomPreviewForm* preview = FReport->PreviewForm();
  return preview && preview->ModalResult() != mrNone;
}

void TvlxScriptDebugger::Pause(int Line, int Column)
{
  QPointer<QWidget> activeBefore = QApplication::activeWindow();
  // The run's preview is modal; while the script waits it steps aside
  // (hidden, not closed), so that it neither blocks the designer nor takes
  // its keys: shown again at once, a window manager would give it the
  // keyboard focus. It comes back when the run goes on.
  TvlxCustomPreviewForm* previewForm = FReport->PreviewForm();
  QPointer<QWidget> preview = previewForm ? previewForm->Widget() : nullptr;
  const bool hidden = preview && preview->isVisible();
  if (hidden) preview->hide();
  // The running preview may have disabled the window.
  if (TCustomForm* window = FHost->DebugWindow()) {
    TCustomForm* top = window->Parent() ? nullptr : window;
    if (auto* designer = dynamic_cast<TvlxCustomDesigner*>(window); designer && designer->ParentForm)
      top = designer->ParentForm;
    if (top) {
      top->Widget()->setEnabled(true);
      top->Widget()->raise();
      top->Widget()->activateWindow();
    }
  }
  FHost->ShowCodePage();
  // The memo counts its active line from 0.
  FMemo->SetActiveLine(Line - 1);
  FMemo->SetPos(Column, Line);
  FPaused = true;
  FPausedLine = Line;
  UpdateWatches();
  StateChanged();
  // The nested loop: every window keeps working while the script waits
  // inside this call. It ends with Run, Step or Stop, and when the preview
  // or the designer is asked to close (the run then ends as with Stop).
  while (FPaused) {
    if (MustEndPause()) {
      Stop();
      break;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  FPaused = false;
  FPausedLine = 0;
  if (hidden && preview && FReport->PreviewForm() && FReport->PreviewForm()->ModalResult() == mrNone)
    preview->show();
  if (FWatch) FWatch->SetScriptRunning(false);
  StateChanged();
  if (activeBefore) activeBefore->activateWindow();
}

void TvlxScriptDebugger::StateChanged()
{
  if (OnStateChange) OnStateChange(this);
}

}  // namespace velmora
