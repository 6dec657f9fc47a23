// The debugger's watch list: a tool window with expressions that are
// evaluated again in the running script whenever it stops, and the evaluate
// window, a dialog that evaluates one expression on Enter (and, in watch
// mode, edits one watch expression).
#pragma once

#include <QString>

#include "platform/base/StringList.h"
#include "platform/widgets/Forms.h"

namespace velmora {

class TButton;
class TCheckListBox;
class TEdit;
class TLabel;
class TMemo;
class TPanel;
class TzsScript;

// The text of an expression's value in the script: True or False, strings
// in single quotes, Null; "not accessible" without a script stopped in a
// run (Running false).
QString vlxWatchValueText(TzsScript* Script, bool Running, const QString& Expression);

class TvlxEvaluateForm : public TForm {
  VELMORA_CLASS(TvlxEvaluateForm, TForm)

 public:
  explicit TvlxEvaluateForm(TComponent* AOwner);

  TzsScript* Script() const { return FScript; }
  void SetScript(TzsScript* Value) { FScript = Value; }
  bool IsWatch() const { return FIsWatch; }
  void SetIsWatch(bool Value);
  // Evaluates the expression into the result memo and selects the
  // expression again for the next one.
  void Evaluate();

  TEdit* ExpressionE = nullptr;
  TMemo* ResultM = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;

 protected:
  void DoShow() override;
  void KeyDown(quint16& Key, TShiftState Shift) override;

 private:
  void ExpressionKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

  TzsScript* FScript = nullptr;
  bool FIsWatch = false;
};

class TvlxWatchForm : public TForm {
  VELMORA_CLASS(TvlxWatchForm, TForm)

 public:
  explicit TvlxWatchForm(TComponent* AOwner);

  TzsScript* Script() const { return FScript; }
  void SetScript(TzsScript* Value) { FScript = Value; }
  bool ScriptRunning() const { return FScriptRunning; }
  void SetScriptRunning(bool Value) { FScriptRunning = Value; }
  // One entry per watch: the expression, object 1 enabled or 0 disabled.
  TStringList* Watches() { return &FWatches; }
  // Rebuilds the list: enabled watches with their values, disabled ones
  // marked so, the check box showing which is which.
  void UpdateWatches();

  // The tool bar's commands (Add and Edit open the watch-mode evaluate
  // window modally).
  void AddWatch();
  void DeleteWatch();
  void EditWatch();

  TPanel* ToolBar = nullptr;
  TButton* AddB = nullptr;
  TButton* DeleteB = nullptr;
  TButton* EditB = nullptr;
  TCheckListBox* WatchLB = nullptr;

  // The window refuses to close; the designer hides and shows it.
  bool CloseQuery() override;
  // F1 opens the help at the window's topic.
  void KeyDown(quint16& Key, TShiftState Shift) override;

 private:
  void ButtonClick(TObject* Sender);
  void ClickCheck(TObject* Sender);
  // Shows the watch-mode evaluate window on Expression; true on OK.
  bool EditExpression(QString& Expression);

  TzsScript* FScript = nullptr;
  bool FScriptRunning = false;
  TStringList FWatches;
};

}  // namespace velmora
