// The designer's script debugger: runs the report's script inside a preview
// of the report and pauses it line by line. While the script waits at a
// line, a nested event loop keeps every window responsive until Run, Step
// or Stop ends the pause; closing the preview or the designer window ends
// the run as Stop does, so a paused script can always be ended.
#pragma once

#include <QString>
#include <set>

#include "platform/base/Method.h"
#include "platform/base/Object.h"

namespace velmora {

class TCustomForm;
class TvlxReport;
class TvlxSyntaxMemo;
class TvlxWatchForm;
class TzsScript;

// What the debugger needs of the window it runs in.
class TvlxDebuggerHost {
 public:
  virtual ~TvlxDebuggerHost() = default;
  // Prepares and shows the report (the designer's preview); returns when
  // the preview has closed.
  virtual void PreviewReport() = 0;
  // Shows the code page (the script paused while a page was shown).
  virtual void ShowCodePage() = 0;
  // The window to enable and focus when the script pauses.
  virtual TCustomForm* DebugWindow() = 0;
  // The window was asked to close: the run is to end.
  virtual bool CloseRequested() const = 0;
};

class TvlxScriptDebugger : public TObject {
  VELMORA_CLASS(TvlxScriptDebugger, TObject)

 public:
  TvlxScriptDebugger(TvlxDebuggerHost* Host, TvlxReport* Report, TvlxSyntaxMemo* Memo, TvlxWatchForm* Watch);
  ~TvlxScriptDebugger() override;

  // Run (F9): continues a paused script (to its end when no breakpoint is
  // left), or starts a preview run that pauses only at breakpoints.
  void Run();
  // Step (F7, F8): continues to the next executed line, or starts a run
  // that pauses at the first one.
  void Step();
  // Run to Cursor (F4): a temporary breakpoint on the caret's line, then Run.
  void RunToCursor();
  // Stop (Ctrl+F2): ends the script and the preview run.
  void Stop();
  // Toggle Breakpoint (F5) on the caret's line.
  void ToggleBreakPoint();
  // Evaluate (Ctrl+F7): the evaluate window for the report's script, with
  // the selected text as its expression.
  void Evaluate();

  // A preview run is in progress (started here or by the Preview command).
  bool Running() const { return FRunning; }
  // The script waits at a line.
  bool Paused() const { return FPaused; }
  bool Stepping() const { return FStepping; }
  // The line the script waits at (0 while not paused).
  int PausedLine() const { return FPausedLine; }
  // Refreshes the watch list; error lines its evaluation adds to the
  // report's error list are taken out again.
  void UpdateWatches();
  // Fired when the run state changes (paused, continued, ended).
  TNotifyEvent OnStateChange;

 private:
  void Start(bool Step);
  void Resume();
  void InstallHook(bool Value);
  void RunLine(TzsScript* Sender, const QString& UnitName, const QString& SourcePos);
  void Pause(int Line, int Column);
  // The report's script or one of its procedures (not an expression).
  bool IsCodePageScript(TzsScript* Script);
  // The pause must end now: the script stopped, the preview or the window
  // was asked to close.
  bool MustEndPause() const;
  void StateChanged();

  TvlxDebuggerHost* FHost;
  TvlxReport* FReport;
  TvlxSyntaxMemo* FMemo;
  TvlxWatchForm* FWatch;
  bool FRunning = false;
  bool FStepping = false;
  bool FPaused = false;
  bool FFirstLine = false;
  int FPausedLine = 0;
  // The programs of the report's script and its procedures in this run.
  std::set<TzsScript*> FProcedures;
};

}  // namespace velmora
