// The designer window's code page: the code tool bar (script language box,
// open and save of script files, the debugger's buttons), the script
// language switch, code completion over the report's objects and the script
// classes, the watch list under the code editor, and the report preview
// from the designer, after which the template is restored through the
// undo buffer.
#pragma once

#include <QString>
#include <map>
#include <memory>

#include "designer/vlxScriptDebugger.h"
#include "platform/widgets/Controls.h"

namespace velmora {

class TComboBox;
class TCustomIniFile;
class TPanel;
class TStrings;
class TToolBar;
class TToolButton;
class TvlxDesignerForm;
class TvlxDockSite;
class TvlxReport;
class TvlxWatchForm;

// The script files' filter index and default extension for a script
// language (compared ignoring case): PascalScript 1 "pas", C++Script 2
// "cpp", JScript 3 "js", BasicScript 4 "vb", any other 5 and none.
struct TvlxScriptFileKind {
  int FilterIndex;
  QString DefaultExt;
};
TvlxScriptFileKind vlxScriptFileKind(const QString& Language);

// The completion entries of the expression before the caret: without a dot
// every object of the report ("Name : Class"); otherwise the members of the
// type the dotted path reaches (the part after the last dot is the word
// being typed), each with its kind (0 other, 1 property, 2 procedure,
// 3 function) as the entry's object, sorted and without duplicates.
void vlxCodeCompletion(TvlxReport* Report, const QString& Expression, TStrings* List);

class TvlxCodePage : public TComponent, public TvlxDebuggerHost {
  VELMORA_CLASS(TvlxCodePage, TComponent)

 public:
  // Builds the code tool bar into CodePanel and docks the watch list into
  // CodeDockSite.
  TvlxCodePage(TvlxDesignerForm* Form, TPanel* CodePanel, TvlxDockSite* CodeDockSite);
  ~TvlxCodePage() override;

  TvlxScriptDebugger* Debugger() const { return FDebugger.get(); }
  TvlxWatchForm* WatchForm() const { return FWatch; }
  TToolBar* CodeTB() const { return FCodeTB; }
  TComboBox* LanguageCB() const { return FLanguageCB; }
  // The filter index and default extension the script dialogs use now.
  const TvlxScriptFileKind& FileKind() const { return FFileKind; }

  // The report was reloaded or its language set: the editor's syntax, the
  // language box and the script dialogs follow the report's language.
  void LanguageChanged();
  // The user chose another language in the box: asks before clearing the
  // code; No keeps the old language and code.
  void SelectLanguage(const QString& Language);
  void OpenScript();
  void SaveScript();

  // The Preview command: continues a paused run, else prepares and shows
  // the report and restores the template afterwards.
  void PreviewCmd();
  // The debugger's keys (F4, F5 on the code page without modifiers; Ctrl+F2;
  // Ctrl+F7 and F7, F8 on the code page; F9): true when the key was one.
  bool KeyDown(quint16 Key, TShiftState Shift);
  // The window may close: false while a run is in progress, which is then
  // stopped; the window closes once the run has ended.
  bool CanClose();

  // The watch expressions under "WatchList" in Section: one per line in a
  // registry store; an ini file holds no line breaks, so there the value is
  // their comma text. Restored watches are enabled and evaluated again.
  void SaveWatchList(TCustomIniFile* Ini, const QString& Section);
  void RestoreWatchList(TCustomIniFile* Ini, const QString& Section);
  // Run, Run to Cursor and Step are enabled while nothing runs or the run
  // is paused, Stop while a run is in progress.
  void UpdateRunButtons();

 protected:
  // ---- TvlxDebuggerHost
  void PreviewReport() override;
  void ShowCodePage() override;
  TCustomForm* DebugWindow() override;
  bool CloseRequested() const override;

 private:
  TToolButton* AddButton(int TextId, void (TvlxCodePage::*Command)());
  void ButtonClick(TObject* Sender);
  void LanguageCBChange(TObject* Sender);
  void CodeChange(TObject* Sender);
  void CodeCompletion(const QString& Expression, TStrings* List);
  void DebuggerStateChange(TObject* Sender);
  void RunCmd() { FDebugger->Run(); }
  void StepCmd() { FDebugger->Step(); }
  void StopCmd() { FDebugger->Stop(); }
  void EvaluateCmd() { FDebugger->Evaluate(); }
  void RunToCursorCmd() { FDebugger->RunToCursor(); }
  void ToggleBreakPointCmd() { FDebugger->ToggleBreakPoint(); }
  bool CodeShown() const;

  TvlxDesignerForm* FForm;
  TToolBar* FCodeTB = nullptr;
  TComboBox* FLanguageCB = nullptr;
  TToolButton* FRunB = nullptr;
  TToolButton* FRunToCursorB = nullptr;
  TToolButton* FStepB = nullptr;
  TToolButton* FStopB = nullptr;
  TvlxWatchForm* FWatch = nullptr;
  std::unique_ptr<TvlxScriptDebugger> FDebugger;
  std::map<int, void (TvlxCodePage::*)()> FCommands;
  TvlxScriptFileKind FFileKind{5, QString()};
  bool FCloseAfterRun = false;
  bool FUpdating = false;
};

}  // namespace velmora
