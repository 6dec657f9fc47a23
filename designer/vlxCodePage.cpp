/*
 * Runs the designer's code page: its toolbar, language choice, script files, code completion,
 * watch list and the preview that executes the script. Buttons and function keys lead to the same
 * command methods, and the debugger reports its state back so that the buttons can follow. The
 * designer form owns the report and editor that these methods share, and a null page on that form
 * means the code is showing. A preview works on the report itself, so its state is saved before
 * the run and put back afterwards. Closing during a run is put off until the debugger has stopped.
 */
#include "designer/vlxCodePage.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <set>
#include <utility>

#include "core/vlxBands.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxVariables.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerInsp.h"
#include "designer/vlxScriptSyntax.h"
#include "designer/vlxSyntaxMemo.h"
#include "designer/vlxToolGlyphs.h"
#include "designer/vlxUndoBuffer.h"
#include "designer/vlxWatchForm.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Finally.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Registry.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"
#include "preview/vlxDock.h"
#include "script/zs_designators.h"
#include "script/zs_iinterpreter.h"
#include "script/zs_languages.h"
#include "script/zs_typeutils.h"
#include "script/zs_xml.h"

namespace velmora {

namespace {

// The class name of the object a completion path starts with.
QString StartType(TvlxReport* Report, const QString& Name)
{
  // The three fixed names are tested before the report's own objects, so they win over an object
  // of the same name. An empty result means the start is unknown, and completion then offers
  // nothing.
  if (Name.compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0) return Report->ClassName();
  if (Name.compare(QLatin1String("Engine"), Qt::CaseInsensitive) == 0)
    return Report->Engine() ? Report->Engine()->ClassName() : QString();
  if (Name.compare(QLatin1String("Outline"), Qt::CaseInsensitive) == 0) {
    TvlxCustomPreviewPages* pages = Report->PreviewPages();
    return pages && pages->Outline() ? pages->Outline()->ClassName() : QString();
  }
  const TvlxComponent* c = Report->FindObject(Name);
  return c ? c->ClassName() : QString();
}

// A member's declaration without its leading kind word, and the kind.
std::pair<QString, int> MemberEntry(const QString& Text)
{
  // "property Left: Extended" becomes "Left: Extended" with kind 1. Text without one of these
  // words is kept whole with kind 0.
  const std::pair<const char*, int> prefixes[] = {
      {"index property ", 1}, {"property ", 1}, {"procedure ", 2}, {"function ", 3}};
  for (const auto& [prefix, kind] : prefixes)
    if (Text.startsWith(QLatin1String(prefix))) return {Text.mid(int(qstrlen(prefix))), kind};
  return {Text, 0};
}

// The function keys of the debugger.
constexpr int kF2 = VK_F1 + 1, kF4 = VK_F1 + 3, kF5 = VK_F1 + 4, kF7 = VK_F1 + 6, kF8 = VK_F1 + 7,
              kF9 = VK_F1 + 8;

TObject* KindObject(int Kind)
{
  // The list's object slot carries the kind as a plain number. It points to no object and must
  // never be dereferenced or freed.
  return reinterpret_cast<TObject*>(static_cast<intptr_t>(Kind));
}

// A data band whose dataset the report does not have prints no rows: one
// line per such band, naming it and the dataset.
QStringList MissingBandDataSets(TvlxReport* Report)
{
  QStringList lines;
  for (TvlxComponent* c : Report->AllObjects()) {
    auto* band = dynamic_cast<TvlxDataBand*>(c);
    // A band that already has its dataset, or names none, has nothing missing.
    if (!band || band->DataSet() || band->DataSetName().isEmpty()) continue;
    if (Report->FindDataSet(nullptr, band->DataSetName())) continue;
    lines << band->Name() + QStringLiteral(": ") +
                 Format(vlxGlobalResources().Get(QStringLiteral("clDSNotExist")), {band->DataSetName()});
  }
  return lines;
}

}  // namespace

TvlxScriptFileKind vlxScriptFileKind(const QString& Language)
{
  // The position in this table plus one is the file dialog's filter index: C++Script gives 2 and
  // "cpp". An unlisted language gets filter 5 and no default extension.
  const std::pair<const char*, const char*> kinds[] = {
      {"PascalScript", "pas"}, {"C++Script", "cpp"}, {"JScript", "js"}, {"BasicScript", "vb"}};
  for (int i = 0; i < 4; ++i)
    if (Language.compare(QLatin1String(kinds[i].first), Qt::CaseInsensitive) == 0)
      return {i + 1, QString::fromLatin1(kinds[i].second)};
  return {5, QString()};
}

void vlxCodeCompletion(TvlxReport* Report, const QString& Expression, TStrings* List)
{
  List->Clear();
  // Without a dot there is no object to look into, so the names of the report's objects are
  // offered with their classes.
  if (!Expression.contains(QLatin1Char('.'))) {
    for (TvlxComponent* c : std::vector<TvlxComponent*>(Report->AllObjects()))
      List->Add(c->Name() + QStringLiteral(" : ") + c->ClassName());
    return;
  }
  QStringList parts = Expression.split(QLatin1Char('.'));
  for (QString& part : parts)
    part = part.trimmed();
  // The part after the last dot is the word being typed.
  parts.removeLast();
  TzsScript* script = Report->Script();
  QString type = StartType(Report, parts.first());
  // Each further part is looked up as a member of the type found so far, and its declared type
  // becomes the next one. For "Report.Engine.St" the parts left are Report and Engine: the walk
  // starts at the report's class, moves to the type of its member Engine, and that type's members
  // are listed. An unknown part empties the type and ends the walk.
  for (int i = 1; i < parts.size() && !type.isEmpty(); ++i) {
    const TzsClassVariable* cls = script->FindClass(type);
    const TzsCustomHelper* member = cls ? cls->Find(parts[i]) : nullptr;
    type = member ? member->TypeName() : QString();
  }
  const TzsClassVariable* cls = type.isEmpty() ? nullptr : script->FindClass(type);
  if (!cls) return;
  TzsXMLItem root;
  zsBuildClassMembersTree(script, cls->ClassRef(), &root);
  // The set sorts by text and then by kind, which puts entries with equal text next to each other.
  std::set<std::pair<QString, int>> entries;
  for (int i = 0; i < root.Count(); ++i)
    entries.insert(MemberEntry(root.Items(i)->Prop(QStringLiteral("text"))));
  QString last;
  for (const auto& [text, kind] : entries) {
    // Of several entries with the same text only the first, the one with the lowest kind, is
    // listed.
    if (text == last) continue;
    last = text;
    List->AddObject(text, KindObject(kind));
  }
}

// ---- the code page ---------------------------------------------------------------------------

TvlxCodePage::TvlxCodePage(TvlxDesignerForm* Form, TPanel* CodePanel, TvlxDockSite* CodeDockSite)
    : TComponent(Form), FForm(Form)
{
  FCodeTB = new TToolBar(Form);
  FCodeTB->SetName(QStringLiteral("CodeTB"));
  FCodeTB->SetParent(CodePanel);
  FCodeTB->SetAlign(alTop);
  FCodeTB->SetFlat(true);
  FCodeTB->SetShowCaptions(true);
  FLanguageCB = new TComboBox(Form);
  FLanguageCB->SetName(QStringLiteral("LangCB"));
  FLanguageCB->SetParent(FCodeTB);
  FLanguageCB->SetStyle(csDropDownList);
  FLanguageCB->SetWidth(110);
  for (const QString& language : zsListLanguages())
    FLanguageCB->Items()->Add(language);
  FLanguageCB->SetOnChange(TNotifyEvent(this, &TvlxCodePage::LanguageCBChange));
  // The empty scripts of the languages come from the syntax table.
  vlxRegisterScriptSyntax();
  AddButton(2300, &TvlxCodePage::OpenScript);
  AddButton(2301, &TvlxCodePage::SaveScript);
  FRunB = AddButton(2302, &TvlxCodePage::RunCmd);
  FRunToCursorB = AddButton(2477, &TvlxCodePage::RunToCursorCmd);
  FStepB = AddButton(2303, &TvlxCodePage::StepCmd);
  FStopB = AddButton(2304, &TvlxCodePage::StopCmd);
  AddButton(2305, &TvlxCodePage::EvaluateCmd);
  AddButton(2476, &TvlxCodePage::ToggleBreakPointCmd);

  FWatch = new TvlxWatchForm(Form);
  FWatch->SetName(QStringLiteral("vlxWatchForm"));
  // The watch list lives under the code editor, 100 pixels high.
  TControl* window = FWatch;
  CodeDockSite->DockDrop(window);
  window->SetParent(CodeDockSite);
  window->SetAlign(alClient);
  window->SetVisible(true);
  CodeDockSite->SetHeight(100);
  FWatch->SetScript(Form->Report()->Script());
  // The debugger takes the watch form, so that form is made first; UpdateRunButtons then asks the
  // debugger for its state and has to come after this line.
  FDebugger = std::make_unique<TvlxScriptDebugger>(this, Form->Report(), Form->CodeWindow(), FWatch);
  FDebugger->OnStateChange = TNotifyEvent(this, &TvlxCodePage::DebuggerStateChange);
  UpdateRunButtons();

  TvlxSyntaxMemo* memo = Form->CodeWindow();
  memo->SetOnChangeText(TNotifyEvent(this, &TvlxCodePage::CodeChange));
  memo->SetOnCodeCompletion(TvlxCodeCompletionEvent(this, &TvlxCodePage::CodeCompletion));
}

TvlxCodePage::~TvlxCodePage() = default;

TToolButton* TvlxCodePage::AddButton(int TextId, void (TvlxCodePage::*Command)())
{
  auto* b = new TToolButton(FForm);
  b->SetParent(FCodeTB);
  // The text id doubles as the key into FCommands, where ButtonClick finds the method to call. Two
  // buttons with the same id would share the command added first, since emplace does not replace
  // an entry.
  b->SetTag(TextId);
  b->SetCaption(vlxTextById(TextId));
  b->SetHint(vlxTextById(TextId));
  b->SetShowHint(true);
  // A picture keeps the bar short enough for the window; its hint names it.
  const QImage glyph = vlxCommandGlyph(TextId);
  b->SetImage(glyph);
  b->SetShowCaption(glyph.isNull());
  b->SetOnClick(TNotifyEvent(this, &TvlxCodePage::ButtonClick));
  FCommands.emplace(TextId, Command);
  return b;
}

void TvlxCodePage::ButtonClick(TObject* Sender)
{
  auto* b = dynamic_cast<TToolButton*>(Sender);
  if (!b) return;
  const auto command = FCommands.find(b->Tag());
  if (command != FCommands.end()) (this->*(command->second))();
}

bool TvlxCodePage::CodeShown() const
{
  return FForm->Page() == nullptr;
}

// ---- language and files ----------------------------------------------------------------------

void TvlxCodePage::LanguageChanged()
{
  const QString language = FForm->Report()->ScriptLanguage();
  FForm->CodeWindow()->SetSyntax(language);
  FFileKind = vlxScriptFileKind(language);
  // Setting the combo box from code must not count as a choice by the user: LanguageCBChange
  // returns while this flag is up. The guard lowers it again even if an exception leaves the
  // method.
  FUpdating = true;
  TFinally done([this] { FUpdating = false; });
  FLanguageCB->SetItemIndex(FLanguageCB->Items()->IndexOf(language));
}

void TvlxCodePage::LanguageCBChange(TObject*)
{
  if (FUpdating || FLanguageCB->ItemIndex() < 0) return;
  SelectLanguage(FLanguageCB->Items()->Strings(FLanguageCB->ItemIndex()));
}

void TvlxCodePage::SelectLanguage(const QString& Language)
{
  TvlxReport* report = FForm->Report();
  if (MessageDlg(vlxGlobalResources().Get(QStringLiteral("dsClearScript")), mtConfirmation, mbYesNo) !=
      mrYes) {
    // On refusal the combo box already shows the new language, while the report still has the old
    // one; this call sets the box back from the report.
    LanguageChanged();
    return;
  }
  // The report's language is set before LanguageChanged runs below, because that method reads it
  // from the report to set the highlighting, file kind and combo box.
  report->SetScriptLanguage(Language);
  TStringList code;
  vlxEmptyScript(code, Language);
  // The editor's whole text is replaced by the empty script of the new language, which is why the
  // user is asked first.
  FForm->CodeWindow()->Lines()->Assign(&code);
  LanguageChanged();
  FForm->SetModified(true);
  if (FForm->CodeWindow()->CanFocus()) FForm->CodeWindow()->SetFocus();
}

void TvlxCodePage::OpenScript()
{
  TOpenDialog dialog(nullptr);
  dialog.SetFilter(vlxTextById(2472));
  dialog.SetFilterIndex(FFileKind.FilterIndex);
  dialog.SetDefaultExt(FFileKind.DefaultExt);
  if (!dialog.Execute()) return;
  FForm->CodeWindow()->Lines()->LoadFromFile(dialog.FileName());
  FForm->SetModified(true);
}

void TvlxCodePage::SaveScript()
{
  TSaveDialog dialog(nullptr);
  dialog.SetFilter(vlxTextById(2473));
  dialog.SetFilterIndex(FFileKind.FilterIndex);
  dialog.SetDefaultExt(FFileKind.DefaultExt);
  dialog.SetOptions(dialog.Options() + TOpenOptions{ofOverwritePrompt});
  if (!dialog.Execute()) return;
  FForm->CodeWindow()->Lines()->SaveToFile(dialog.FileName());
}

void TvlxCodePage::CodeChange(TObject*)
{
  // Marked without an undo snapshot; leaving the page records one.
  if (CodeShown()) FForm->SetModifiedFlag(true);
}

void TvlxCodePage::CodeCompletion(const QString& Expression, TStrings* List)
{
  vlxCodeCompletion(FForm->Report(), Expression, List);
}

// ---- preview and debugger --------------------------------------------------------------------

void TvlxCodePage::PreviewCmd()
{
  // At a pause the run command resumes the script that is already under way instead of starting
  // another preview.
  if (FDebugger->Paused()) {
    FDebugger->Run();
    return;
  }
  PreviewReport();
}

void TvlxCodePage::PreviewReport()
{
  TvlxDesignerForm* f = FForm;
  TvlxReport* report = f->Report();
  // A value still being typed in the inspector is committed first, so that both the snapshot and
  // the preview contain it.
  if (f->Inspector()) f->Inspector()->CommitEdit();
  if (!f->CheckOp(drDontPreviewReport)) return;
  f->StoreScrollPosition();
  // The snapshot that restores the template holds the editor's script.
  TvlxSyntaxMemo* memo = f->CodeWindow();
  if (memo->Modified()) {
    memo->SetModified(false);
    f->SetModified(true);
  } else {
    // With no pending edits the text is simply handed to the report, without marking the report as
    // modified.
    TStringList code;
    code.SetText(memo->Lines()->Text());
    report->SetScriptText(&code);
  }
  // What follows is read before the run, since the run changes these settings and the restoring
  // block below needs the earlier values.
  const bool codeShown = CodeShown();
  const int index = f->PageIndex(f->Page());
  TvlxPreviewOptions* options = report->PreviewOptions();
  TvlxEngineOptions* engine = report->EngineOptions();
  const bool modal = options->Modal(), mdiChild = options->MDIChild(), destroyForms = engine->DestroyForms();
  TvlxVariables variables;
  variables.Assign(report->Variables());
  TvlxCustomPreview* preview = report->Preview();
  // This entry is taken back by GetUndo in the restoring block. The two calls belong together:
  // without the second, the preview would leave an extra step in the undo buffer.
  f->FUndoBuffer->AddUndo(report);

  bool compiled = false;
  {
    // Runs when the block is left, whether compilation failed, the report was shown or an
    // exception passed through. The template is loaded from the snapshot first, and the saved
    // preview, options and variables are then set on top of it.
    TFinally restore([&] {
      FWatch->SetScriptRunning(false);
      f->Lock();
      f->FUndoBuffer->GetUndo(report);
      report->Script()->ClearItems(report);
      report->SetPreview(preview);
      options->SetModal(modal);
      options->SetMDIChild(mdiChild);
      engine->SetDestroyForms(destroyForms);
      report->Variables()->Assign(&variables);
      // After a failed compilation the code page is shown even if the preview was started from a
      // report page, because the error is displayed in the editor. Otherwise the designer returns
      // to the page it came from.
      if (codeShown || !compiled) {
        f->ReloadPages(-2);
        f->SetPage(nullptr);
      } else {
        f->ReloadPages(index);
      }
    });
    compiled = report->PrepareScript();
    if (compiled) {
      if (preview) report->SetPreview(nullptr);
      // The template is restored as soon as ShowReport returns, so the preview is made modal for
      // this run; a window left open would otherwise be showing a report that is changed beneath
      // it.
      options->SetModal(true);
      options->SetMDIChild(false);
      engine->SetDestroyForms(false);
      FWatch->SetScriptRunning(true);
      try {
        // The preview would show such bands without rows and without a word.
        const QStringList missing = MissingBandDataSets(report);
        if (!missing.isEmpty())
          vlxHandleReportError(engine->NewSilentMode(), vlxGlobalResources().Get(QStringLiteral("clErrors")) +
                                                            QStringLiteral("\r\n") +
                                                            missing.join(QStringLiteral("\r\n")));
        report->ShowReport(true);
      } catch (const Exception&) {
        // A failure while the report is shown leaves the template as restored below.
      }
    }
  }
  // This waits until the restoring block has finished, since that block reloads the pages and
  // would otherwise disturb the error position shown here.
  if (!compiled) {
    TzsScript* script = report->Script();
    const TzsSourcePoint at = zsParseSourcePos(script->ErrorPos());
    f->ShowCodeAt(at.Y, at.X);
    memo->ShowMessage(script->ErrorMsg());
  }
  FDebugger->UpdateWatches();
}

void TvlxCodePage::ShowCodePage()
{
  if (!CodeShown()) FForm->SetPage(nullptr);
  if (FForm->CodeWindow()->CanFocus()) FForm->CodeWindow()->SetFocus();
}

TCustomForm* TvlxCodePage::DebugWindow()
{
  return FForm;
}

bool TvlxCodePage::CloseRequested() const
{
  // A close can be pending in two ways: CanClose has put one off, or the form already has a modal
  // result.
  return FCloseAfterRun || FForm->ModalResult() != mrNone;
}

bool TvlxCodePage::CanClose()
{
  if (!FDebugger->Running()) return true;
  // The first attempt to close is refused and only stops the run. DebuggerStateChange finds this
  // flag once the run is over and closes the form again.
  FCloseAfterRun = true;
  FDebugger->Stop();
  return false;
}

void TvlxCodePage::UpdateRunButtons()
{
  // A paused script still counts as running, so at a pause the run and step buttons are enabled
  // together with the stop button; during an unpaused run only stop is.
  const bool idle = !FDebugger->Running() || FDebugger->Paused();
  for (TToolButton* b : {FRunB, FRunToCursorB, FStepB})
    b->SetEnabled(idle);
  FStopB->SetEnabled(FDebugger->Running());
}

void TvlxCodePage::SaveWatchList(TCustomIniFile* Ini, const QString& Section)
{
  TStringList expressions;
  TStringList* watches = FWatch->Watches();
  // Only the expressions are saved, not what the watch list keeps in their object slots.
  for (int i = 0; i < watches->Count(); ++i)
    expressions.Add(watches->Strings(i));
  const bool registry = dynamic_cast<TRegistryIniFile*>(Ini) != nullptr;
  QString text = expressions.CommaText();
  // The registry gets one expression per line, other settings files a single line of comma text.
  // RestoreWatchList tells the two apart by the same class test, so the formats must be changed
  // together.
  if (registry) {
    text = expressions.Text();
    // The list's text ends with a line break, which is cut off here: the expressions a and b are
    // stored as two lines with nothing after b.
    if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  }
  Ini->WriteString(Section, QStringLiteral("WatchList"), text);
}

void TvlxCodePage::RestoreWatchList(TCustomIniFile* Ini, const QString& Section)
{
  const QString text = Ini->ReadString(Section, QStringLiteral("WatchList"), QString());
  TStringList expressions;
  if (dynamic_cast<TRegistryIniFile*>(Ini))
    expressions.SetText(text);
  else
    expressions.SetCommaText(text);
  TStringList* watches = FWatch->Watches();
  watches->Clear();
  // Empty entries are skipped, and each restored expression gets 1 in its object slot, whatever it
  // had when it was saved.
  for (int i = 0; i < expressions.Count(); ++i)
    if (!expressions.Strings(i).isEmpty())
      watches->AddObject(expressions.Strings(i), reinterpret_cast<TObject*>(1));
  FWatch->UpdateWatches();
}

void TvlxCodePage::DebuggerStateChange(TObject*)
{
  UpdateRunButtons();
  if (FDebugger->Running() || !FCloseAfterRun) return;
  // The flag is cleared before the close is queued, so a later state change cannot ask for a
  // second one. The close waits for the event loop, which lets the debugger's call return first,
  // and it is dropped if the form's widget is destroyed before then.
  FCloseAfterRun = false;
  // The run has ended: the close that waited for it goes on.
  QTimer::singleShot(0, static_cast<QObject*>(FForm->Widget()), [form = FForm] { form->Close(); });
}

bool TvlxCodePage::KeyDown(quint16 Key, TShiftState Shift)
{
  // F9 and Ctrl+F2 work on every page, the other keys only while the code is showing. Ctrl+F7 has
  // to be tested before the step branch, which ignores the shift state and would take it as a
  // plain F7. A result of false tells the caller that the key was not used.
  const bool code = CodeShown();
  const bool plain = Shift == TShiftState{};
  if (code && plain && Key == kF4) {
    RunToCursorCmd();
  } else if (code && plain && Key == kF5) {
    ToggleBreakPointCmd();
  } else if (Shift.Contains(ssCtrl) && Key == kF2) {
    StopCmd();
  } else if (code && Shift.Contains(ssCtrl) && Key == kF7) {
    EvaluateCmd();
  } else if (Key == kF9) {
    RunCmd();
  } else if (code && (Key == kF7 || Key == kF8)) {
    StepCmd();
  } else {
    return false;
  }
  return true;
}

}  // namespace velmora
