// The designer's code page on the offscreen platform: the script debugger
// pausing a real preview run of a five-line script (Run, Step, Run to
// Cursor, breakpoints, Stop, and the run ended by closing the preview or the
// designer), the language switch, the script files' filters, completion
// over the report's objects and script classes, and the preview from the
// designer that leaves the template as it was.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxPropertyEditor.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "designer/DesignerReportFixture.h"
#include "designer/ScriptedReportSupport.h"
#include "designer/vlxCodePage.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerPropEditors.h"
#include "designer/vlxObjInsp.h"
#include "designer/vlxScriptDebugger.h"
#include "designer/vlxScriptSyntax.h"
#include "designer/vlxSyntaxMemo.h"
#include "designer/vlxUndoBuffer.h"
#include "designer/vlxWatchForm.h"
#include "platform/base/Streams.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/StdCtrls.h"
#include "support/ScriptedUI.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Five lines: the procedure on line 1 is never called, so line 1 holds a
// statement that never runs; lines 3 and 4 run once each.
const QStringList kCodePageScript{QStringLiteral("var a: Integer; procedure Never; begin a := 9 end;"),
                                  QStringLiteral("begin"), QStringLiteral("  a := 1;"),
                                  QStringLiteral("  a := a + 1;"), QStringLiteral("end.")};

QByteArray CodePageXml(TvlxReport& Report)
{
  TMemoryStream stream;
  Report.SaveToStream(stream);
  return stream.Bytes();
}

// Acts for the user while a preview run is in progress: at every pause it
// records the line and the watch list's first entry and takes the next
// action (Run once the list is used up); once the report has been prepared
// it closes the preview, as the user would.
class TCodePageDriver {
 public:
  using TAction = std::function<void(TvlxDesignerForm*)>;

  TCodePageDriver(TvlxReport* Report, TvlxDesignerForm* Form, std::vector<TAction> Actions)
      : FReport(Report), FForm(Form), FWindow(Form->Widget()), FActions(std::move(Actions))
  {
    FReport->OnEndDoc = TNotifyEvent(this, &TCodePageDriver::EndDoc);
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    FTimer.start();
  }
  ~TCodePageDriver() { FReport->OnEndDoc = {}; }

  std::vector<int> Lines;
  // The texts of the memos on the prepared pages of the last run.
  QStringList Texts;
  // The memo's active line at each pause (counted from 0).
  std::vector<int> ActiveLines;
  QStringList Watches;
  int Prepared = 0;

 private:
  void Tick()
  {
    if (!FWindow) return;
    TvlxScriptDebugger* debugger = FForm->CodePage()->Debugger();
    if (!debugger->Paused() || FActed == debugger) return;
    FActed = debugger;
    Lines.push_back(debugger->PausedLine());
    ActiveLines.push_back(FForm->CodeWindow()->ActiveLine());
    TvlxWatchForm* watch = FForm->CodePage()->WatchForm();
    Watches << (watch->WatchLB->Items()->Count() > 0 ? watch->WatchLB->Items()->Strings(0) : QString());
    const TAction action = FNext < FActions.size() ? FActions[FNext++] : TAction{};
    // The next pause is a new one once this action has ended this one.
    QTimer::singleShot(0, &FTimer, [this, action] {
      if (action)
        action(FForm);
      else
        FForm->CodePage()->Debugger()->Run();
      if (FWindow && !FForm->CodePage()->Debugger()->Paused()) FActed = nullptr;
    });
  }

  void EndDoc(TObject*)
  {
    ++Prepared;
    Texts.clear();
    TvlxCustomPreviewPages* pages = FReport->PreviewPages();
    for (int i = 0; pages && i < pages->Count(); ++i)
      for (TvlxComponent* band : pages->GetPage(i)->Objects())
        for (TvlxComponent* obj : band->Objects())
          if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(obj)) Texts << memo->Text().trimmed();
    QTimer::singleShot(0, &FTimer, [report = FReport] {
      if (report->PreviewForm()) report->PreviewForm()->Close();
    });
  }

  TvlxReport* FReport;
  TvlxDesignerForm* FForm;
  QPointer<QWidget> FWindow;
  std::vector<TAction> FActions;
  size_t FNext = 0;
  const void* FActed = nullptr;
  QTimer FTimer;
};

class CodePageDesigner : public ScriptedDesignerFixture {
 protected:
  void AddObjects() override
  {
    auto* band = new TvlxReportTitle(Page);
    band->SetName(QStringLiteral("ReportTitle1"));
    band->SetBounds(0, 20, 700, 40);
    Memo = new TvlxMemoView(band);
    Memo->SetName(QStringLiteral("Memo1"));
    Memo->SetBounds(20, 10, 200, 20);
    Memo->SetText(QStringLiteral("Hello"));
    TStringList code;
    code.SetText(kCodePageScript.join(QLatin1Char('\n')));
    Report->SetScriptText(&code);
  }

  TvlxScriptDebugger* Debugger() const { return Form->CodePage()->Debugger(); }
  TvlxSyntaxMemo* Code() const { return Form->CodeWindow(); }

  TvlxMemoView* Memo = nullptr;
};

// ---- the debugger on the five-line script ------------------------------------------------------

TEST_F(CodePageDesigner, RunStepAndRunToCursorPauseWhereTheyShould)
{
  using TAction = TCodePageDriver::TAction;
  const TAction step = [](TvlxDesignerForm* f) { f->CodePage()->Debugger()->Step(); };
  struct Case {
    const char* Name;
    std::vector<int> BreakPoints;
    // 0 Run, -1 Step, else Run to Cursor on that line.
    int Start;
    std::vector<TAction> Actions;
    std::vector<int> Paused;
    QStringList Watches;
  };
  const Case cases[] = {
      {"no breakpoints never pauses", {}, 0, {}, {}, {}},
      {"a breakpoint on line 3 pauses once there", {3}, 0, {}, {3}, {QStringLiteral("a: 0")}},
      {"step pauses on every executed line", {}, -1, {step, step}, {3, 4}, {}},
      {"run to cursor on line 4", {}, 4, {}, {4}, {QStringLiteral("a: 1")}},
      {"run to cursor on a line never executed runs to the end", {}, 1, {}, {}, {}},
  };
  ScriptedUI ui;
  Open();
  Form->CodePage()->WatchForm()->Watches()->AddObject(QStringLiteral("a"),
                                                      reinterpret_cast<TObject*>(intptr_t(1)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Code()->BreakPoints()->Clear();
    for (int line : c.BreakPoints)
      Code()->AddBreakPoint(line, QString());
    TCodePageDriver driver(Report.get(), Form, c.Actions);
    if (c.Start == 0) {
      Debugger()->Run();
    } else if (c.Start < 0) {
      Debugger()->Step();
    } else {
      Code()->SetPos(1, c.Start);
      Debugger()->RunToCursor();
    }
    if (c.Start < 0) {
      // Stepping passes every executed line: the first is line 3.
      ASSERT_GE(driver.Lines.size(), c.Paused.size());
      EXPECT_EQ(std::vector<int>(driver.Lines.begin(), driver.Lines.begin() + long(c.Paused.size())),
                c.Paused);
    } else {
      EXPECT_EQ(driver.Lines, c.Paused);
    }
    if (!c.Watches.isEmpty()) {
      EXPECT_EQ(driver.Watches.mid(0, c.Watches.size()), c.Watches);
    }
    EXPECT_EQ(driver.Prepared, 1);
    EXPECT_FALSE(Debugger()->Running());
    EXPECT_EQ(Code()->ActiveLine(), -1);
    // The temporary mark of Run to Cursor is gone.
    for (int line = 1; line <= 5; ++line)
      EXPECT_NE(Code()->GetBreakPointCondition(line), QStringLiteral("F4")) << line;
  }
  // The executable lines were marked on the first pause: line 1 (the
  // procedure's body) and lines 3 and 4.
  EXPECT_TRUE(Code()->IsRunLine(3));
  EXPECT_TRUE(Code()->IsRunLine(4));
}

TEST_F(CodePageDesigner, AfterSteppingARunWithABreakpointPausesThereNotOnTheFirstLine)
{
  ScriptedUI ui;
  Open();
  {
    TCodePageDriver driver(Report.get(), Form, {});
    Debugger()->Step();
    ASSERT_FALSE(driver.Lines.empty());
    EXPECT_EQ(driver.Lines.front(), 3);
  }
  Code()->AddBreakPoint(4, QString());
  TCodePageDriver driver(Report.get(), Form, {});
  Debugger()->Run();
  EXPECT_EQ(driver.Lines, std::vector<int>{4});
  EXPECT_EQ(driver.ActiveLines, std::vector<int>{3});
}

TEST_F(CodePageDesigner, SteppingPausesOnlyOnTheScriptsLinesNotInTheExpressionsOfObjects)
{
  ScriptedUI ui;
  // The memo's expression is a little program of its own, whose first
  // line is no line of the code page.
  Memo->SetText(QStringLiteral("[a + 1]"));
  Open();
  using TAction = TCodePageDriver::TAction;
  const TAction step = [](TvlxDesignerForm* f) { f->CodePage()->Debugger()->Step(); };
  TCodePageDriver driver(Report.get(), Form, std::vector<TAction>(20, step));
  Debugger()->Step();
  EXPECT_EQ(driver.Prepared, 1);
  ASSERT_GE(driver.Lines.size(), 2u);
  EXPECT_EQ(driver.Lines[0], 3);
  EXPECT_EQ(driver.Lines[1], 4);
  for (int line : driver.Lines)
    EXPECT_NE(line, 1);
}

// ---- a paused script can always be ended -------------------------------------------------------

TEST_F(CodePageDesigner, StopOrClosingThePreviewEndsAPausedRunAndTheNextRunIsWhole)
{
  ScriptedUI ui;
  Open();
  Code()->AddBreakPoint(3, QString());
  using TAction = TCodePageDriver::TAction;
  const TAction stop = [](TvlxDesignerForm* f) { f->CodePage()->Debugger()->Stop(); };
  const TAction closePreview = [](TvlxDesignerForm* f) { f->Report()->PreviewForm()->Close(); };
  for (const TAction& end : {stop, closePreview}) {
    TCodePageDriver driver(Report.get(), Form, {end});
    Debugger()->Run();
    EXPECT_EQ(driver.Lines, std::vector<int>{3});
    EXPECT_EQ(driver.Prepared, 0);
    EXPECT_FALSE(Debugger()->Running());
    EXPECT_EQ(Report->PreviewForm(), nullptr);
  }
  // A stopped run leaves nothing behind: the next one pauses and prepares.
  TCodePageDriver driver(Report.get(), Form, {});
  Debugger()->Run();
  EXPECT_EQ(driver.Lines, std::vector<int>{3});
  EXPECT_EQ(driver.Prepared, 1);
}

// The states of the code tool bar's Run, Step and Stop buttons ("RSX", a
// dash for a disabled one).
QString CodePageRunButtons(TvlxDesignerForm* Form)
{
  QString states;
  const std::pair<int, char> buttons[] = {{2302, 'R'}, {2303, 'S'}, {2304, 'X'}};
  for (const auto& [tag, letter] : buttons)
    for (int i = 0; i < Form->CodePage()->CodeTB()->ButtonCount(); ++i) {
      TToolButton* b = Form->CodePage()->CodeTB()->Buttons(i);
      if (b->Tag() == tag) states += b->Enabled() ? QChar::fromLatin1(letter) : QLatin1Char('-');
    }
  return states;
}

TEST_F(CodePageDesigner, RunStepAndStopAreEnabledByTheRunState)
{
  ScriptedUI ui;
  Open();
  EXPECT_EQ(CodePageRunButtons(Form), QStringLiteral("RS-"));
  Code()->AddBreakPoint(3, QString());
  QString running, paused;
  struct TBeginDoc {
    TvlxDesignerForm* Form;
    QString* States;
    void BeginDoc(TObject*) { *States = CodePageRunButtons(Form); }
  } begin{Form, &running};
  Report->OnBeginDoc = TNotifyEvent(&begin, &TBeginDoc::BeginDoc);
  TCodePageDriver driver(Report.get(), Form, {[&paused](TvlxDesignerForm* f) {
                           paused = CodePageRunButtons(f);
                           f->CodePage()->Debugger()->Run();
                         }});
  Debugger()->Run();
  Report->OnBeginDoc = {};
  EXPECT_EQ(driver.Lines, std::vector<int>{3});
  // Running: only Stop; paused: Run and Step go on, Stop ends; ended: idle again.
  EXPECT_EQ(running, QStringLiteral("--X"));
  EXPECT_EQ(paused, QStringLiteral("RSX"));
  EXPECT_EQ(CodePageRunButtons(Form), QStringLiteral("RS-"));
}

TEST_F(CodePageDesigner, ClosingTheModalDesignerWhileTheScriptIsPausedEndsTheRunAndCloses)
{
  ScriptedUI ui;
  bool runReturned = false;
  std::unique_ptr<TCodePageDriver> driver;
  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TvlxDesignerForm*>(Report->Designer());
    ASSERT_NE(form, nullptr);
    form->CodeWindow()->AddBreakPoint(3, QString());
    driver = std::make_unique<TCodePageDriver>(
        Report.get(), form, std::vector<TCodePageDriver::TAction>{[](TvlxDesignerForm* f) { f->Close(); }});
    form->CodePage()->Debugger()->Run();
    runReturned = true;
  });
  Report->DesignReport(true, false);
  EXPECT_TRUE(runReturned);
  ASSERT_TRUE(driver);
  EXPECT_EQ(driver->Lines, std::vector<int>{3});
  EXPECT_EQ(Report->Designer(), nullptr);
}

TEST_F(CodePageDesigner, ClosingAWindowedDesignerWhileTheScriptIsPausedEndsTheRunThenCloses)
{
  ScriptedUI ui;
  Open();
  QPointer<QWidget> window = Form->Widget();
  Code()->AddBreakPoint(3, QString());
  TCodePageDriver driver(Report.get(), Form, {[](TvlxDesignerForm* f) { f->Close(); }});
  Debugger()->Run();
  EXPECT_EQ(driver.Lines, std::vector<int>{3});
  EXPECT_FALSE(Debugger()->Running());
  // The close that waited for the run goes on: the window frees itself.
  for (int i = 0; i < 100 && window; ++i)
    Application()->ProcessMessages();
  EXPECT_FALSE(window);
  if (!window) Form = nullptr;
}

// ---- preview from the designer ----------------------------------------------------------------

TEST_F(CodePageDesigner, APreviewLeavesTheTemplateAsItWasEvenWhenTheScriptChangesIt)
{
  ScriptedUI ui;
  TStringList code;
  code.SetText(
      QStringLiteral("begin\n  Memo1.Text := 'Changed';\n  Page1.LeftMargin := 33;\n"
                     "  Report.PreviewOptions.Modal := False;\nend."));
  Report->SetScriptText(&code);
  Report->PreviewOptions()->SetModal(false);
  Open();
  Form->ReloadPages(1);
  const QByteArray before = CodePageXml(*Report);
  const int undo = Form->UndoBuffer()->UndoCount();
  TCodePageDriver driver(Report.get(), Form, {});
  Form->PreviewCmd();
  EXPECT_EQ(driver.Prepared, 1);
  EXPECT_EQ(CodePageXml(*Report), before);
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo);
  EXPECT_FALSE(Report->PreviewOptions()->Modal());
  EXPECT_EQ(Form->Page(), Report->Pages(1));
  EXPECT_EQ(static_cast<TvlxMemoView*>(Report->FindObject(QStringLiteral("Memo1")))->Text().trimmed(),
            QStringLiteral("Hello"));
}

// What a script user does first: a double click on an empty event of a
// memo writes a handler, the caret waits in its body, a typed line sets
// the memo's text and the preview shows it, in each of the four languages.
TEST_F(CodePageDesigner, AHandlerStubInEveryLanguageRunsTheLineTypedInItsBody)
{
  ScriptedUI ui;
  vlxRegisterBasePropertyEditors();
  vlxRegisterDesignerPropertyEditors();
  const struct {
    const char* Language;
    const char* Line;
  } cases[] = {
      {"PascalScript", "Memo1.Text := 'Set by the handler';"},
      {"C++Script", "Memo1.Text = \"Set by the handler\";"},
      {"BasicScript", "Memo1.Text = \"Set by the handler\""},
      {"JScript", "Memo1.Text = \"Set by the handler\";"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Language);
    const QString language = QString::fromLatin1(c.Language);
    Report->SetScriptLanguage(language);
    TStringList empty;
    vlxEmptyScript(empty, language);
    Report->SetScriptText(&empty);
    // The preview restored the template: the memo is a new object.
    Memo = static_cast<TvlxMemoView*>(Report->FindObject(QStringLiteral("Memo1")));
    Memo->SetOnBeforePrint(QString());
    Open();
    TvlxPropertyList rows(Form);
    rows.SetComponent(Memo);
    TvlxPropertyItem* event = rows.Find(QStringLiteral("OnBeforePrint"));
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event->Editor()->Edit());
    EXPECT_EQ(Memo->OnBeforePrint(), QStringLiteral("Memo1OnBeforePrint"));
    EXPECT_EQ(Form->Page(), nullptr);
    // The caret inside the body, two columns in.
    EXPECT_EQ(Code()->GetPos().X, 3);
    const int body = Code()->GetPos().Y;
    Code()->SetSelText(QString::fromLatin1(c.Line));
    EXPECT_EQ(Code()->Lines()->Strings(body - 1), QStringLiteral("  ") + QString::fromLatin1(c.Line));

    TCodePageDriver driver(Report.get(), Form, {});
    Form->PreviewCmd();
    EXPECT_EQ(driver.Prepared, 1) << Code()->Message().toStdString() << "\n"
                                  << Code()->Lines()->Text().toStdString();
    EXPECT_TRUE(driver.Texts.contains(QStringLiteral("Set by the handler")))
        << driver.Texts.join(u'|').toStdString();
    Form->SetModified(false);
    Close();
  }
}

// A band whose dataset the report does not have prints no rows: the
// preview says why before it shows the pages, and still shows them.
TEST_F(CodePageDesigner, APreviewNamesTheDataBandsWhoseDatasetIsMissing)
{
  ScriptedUI ui;
  auto* band = new TvlxMasterData(Page);
  band->SetName(QStringLiteral("MasterData1"));
  band->SetBounds(0, 100, 700, 20);
  band->SetDataSetName(QStringLiteral("CUSTOMERS"));
  // Errors are shown, as a host with a user interface has them.
  Report->EngineOptions()->SetNewSilentMode(simMessageBoxes);
  Open();
  Form->ReloadPages(1);
  TCodePageDriver driver(Report.get(), Form, {});
  Form->PreviewCmd();
  EXPECT_EQ(driver.Prepared, 1);
  QStringList boxes;
  for (const auto& request : ui->Requests())
    if (request.Kind == ScriptedUIServices::ukMessageBox) boxes << request.Text;
  ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("MasterData1: Dataset \"CUSTOMERS\" does not exist")))
      << boxes[0].toStdString();

  // A band over a row count is quiet.
  auto* restored = dynamic_cast<TvlxMasterData*>(Report->FindObject(QStringLiteral("MasterData1")));
  ASSERT_NE(restored, nullptr);
  restored->SetDataSetName(QString());
  restored->SetRowCount(2);
  TCodePageDriver again(Report.get(), Form, {});
  Form->PreviewCmd();
  EXPECT_EQ(again.Prepared, 1);
  EXPECT_EQ(ui->Requests().size(), 1);
}

// After a run from the code tab the inspector shows the page the designer
// came back to, with its edit box and buttons on the chosen row only; while
// the designer is locked nothing of the objects that go stays on show.
TEST_F(CodePageDesigner, AfterARunTheInspectorOnTheCodeTabShowsThePage)
{
  ScriptedUI ui;
  Open();
  Form->SwitchToCodeWindow();
  TCodePageDriver driver(Report.get(), Form, {});
  Form->PreviewCmd();
  EXPECT_EQ(driver.Prepared, 1);
  EXPECT_EQ(Form->Page(), nullptr);
  auto* inspector = dynamic_cast<TvlxObjectInspector*>(Form->Inspector()->InspectorWindow());
  ASSERT_NE(inspector, nullptr);
  EXPECT_GT(inspector->Model()->RowCount(), 10);
  EXPECT_EQ(inspector->ObjectsCB->Text(), QStringLiteral("Page1: TvlxReportPage"));
  TvlxPropertyEditor* editor = inspector->Model()->Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(inspector->ComboPanel->Visible(), editor->GetAttributes().Contains(paValueList));
  EXPECT_EQ(inspector->Edit1->Top(), inspector->Model()->ItemIndex() * inspector->Model()->RowHeight() + 1);

  Form->Lock();
  EXPECT_EQ(inspector->Model()->RowCount(), 0);
  EXPECT_FALSE(inspector->Edit1->Visible());
  EXPECT_FALSE(inspector->ComboPanel->Visible());
  EXPECT_FALSE(inspector->EditPanel->Visible());
  EXPECT_EQ(inspector->ObjectsCB->Items()->Count(), 0);
  Form->ReloadPages(1);
  EXPECT_GT(inspector->Model()->RowCount(), 10);
}

TEST_F(CodePageDesigner, AScriptThatDoesNotCompileShowsItsErrorOnTheCodePage)
{
  ScriptedUI ui;
  TStringList code;
  code.SetText(QStringLiteral("begin\n  a := ;\nend."));
  Report->SetScriptText(&code);
  Open();
  const QByteArray before = CodePageXml(*Report);
  TCodePageDriver driver(Report.get(), Form, {});
  Form->PreviewCmd();
  EXPECT_EQ(driver.Prepared, 0);
  EXPECT_EQ(Form->Page(), nullptr);
  EXPECT_EQ(Code()->GetPos().Y, 2);
  EXPECT_FALSE(Code()->Message().isEmpty());
  EXPECT_EQ(CodePageXml(*Report), before);
}

TEST_F(CodePageDesigner, AfterAPreviewThatRanOrFailedSaveKeepsEveryObjectInItsBand)
{
  ScriptedUI ui;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Open();
  Form->ReloadPages(1);
  for (const char* script : {"begin\nend.", "begin\n  a := ;\nend."}) {
    SCOPED_TRACE(script);
    Code()->Lines()->SetText(QString::fromLatin1(script));
    TCodePageDriver driver(Report.get(), Form, {});
    Form->PreviewCmd();
    // The template in the designer and the one on disk keep their bands.
    TvlxComponent* memo = Report->FindObject(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Parent(), Report->FindObject(QStringLiteral("ReportTitle1")));
    const QString file = dir.filePath(QStringLiteral("saved.vl3"));
    Report->SetFileName(file);
    ASSERT_TRUE(Form->SaveFile(false, false));
    TvlxReport saved(nullptr);
    ASSERT_TRUE(saved.LoadFromFile(file));
    TvlxComponent* savedMemo = saved.FindObject(QStringLiteral("Memo1"));
    ASSERT_NE(savedMemo, nullptr);
    EXPECT_EQ(savedMemo->Parent(), saved.FindObject(QStringLiteral("ReportTitle1")));
    EXPECT_DOUBLE_EQ(savedMemo->Top(), 10);
  }
}

// ---- language, files, completion --------------------------------------------------------------

TEST(CodePageFiles, FilterIndexAndExtensionFollowTheLanguage)
{
  struct Case {
    const char* Language;
    int Index;
    const char* Ext;
  };
  const Case cases[] = {{"PascalScript", 1, "pas"}, {"c++script", 2, "cpp"}, {"JScript", 3, "js"},
                        {"BASICSCRIPT", 4, "vb"},   {"Other", 5, ""},        {"", 5, ""}};
  for (const Case& c : cases) {
    const TvlxScriptFileKind kind = vlxScriptFileKind(QString::fromLatin1(c.Language));
    EXPECT_EQ(kind.FilterIndex, c.Index) << c.Language;
    EXPECT_EQ(kind.DefaultExt, QString::fromLatin1(c.Ext)) << c.Language;
  }
}

TEST_F(CodePageDesigner, SwitchingTheLanguageAsksAndNoKeepsTheCode)
{
  ScriptedUI ui;
  Open();
  const QString before = Code()->Lines()->Text();
  ui->PushResult(mrNo);
  Form->CodePage()->SelectLanguage(QStringLiteral("C++Script"));
  EXPECT_EQ(Report->ScriptLanguage(), QStringLiteral("PascalScript"));
  EXPECT_EQ(Code()->Lines()->Text(), before);
  EXPECT_EQ(Form->CodePage()->LanguageCB()->Text(), QStringLiteral("PascalScript"));
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_EQ(ui->Requests()[0].Text, QStringLiteral("This will clear all code. Do you want to continue?"));
  ui->PushResult(mrYes);
  Form->CodePage()->SelectLanguage(QStringLiteral("C++Script"));
  EXPECT_EQ(Report->ScriptLanguage(), QStringLiteral("C++Script"));
  EXPECT_EQ(Code()->Syntax(), QStringLiteral("C++Script"));
  EXPECT_EQ(Form->CodePage()->FileKind().FilterIndex, 2);
  EXPECT_EQ(Form->CodePage()->LanguageCB()->Text(), QStringLiteral("C++Script"));
  EXPECT_TRUE(Code()->Lines()->Text().contains(QLatin1Char('{'))) << Code()->Lines()->Text().toStdString();
  EXPECT_TRUE(Form->Modified());
  // Keyword highlighting follows: "return" is a keyword of C++Script only.
  Code()->Lines()->SetText(QStringLiteral("return 1;"));
  EXPECT_EQ(Code()->SyntaxCodes(0).left(6), QStringLiteral("444444"));
}

TEST_F(CodePageDesigner, TypingOnTheCodePageMarksTheWindowLeavingItRecordsOneSnapshot)
{
  Open();
  Form->TabClick(0);
  ASSERT_EQ(Form->Page(), nullptr);
  const int undo = Form->UndoBuffer()->UndoCount();
  Code()->SetPos(1, 3);
  Code()->SetSelText(QStringLiteral("  a := 0;\n"));
  EXPECT_TRUE(Form->Modified());
  EXPECT_TRUE(Form->SaveEnabled());
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo);
  Form->TabClick(2);
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo + 1);
  EXPECT_TRUE(Report->ScriptText()->Text().contains(QStringLiteral("a := 0;")));
}

TEST_F(CodePageDesigner, ScriptFilesOpenAndSaveWithTheLanguagesFilter)
{
  ScriptedUI ui;
  Open();
  const QString file = Dir.filePath(QStringLiteral("saved.pas"));
  ui->PushFiles({file});
  Form->CodePage()->SaveScript();
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_EQ(ui->Requests()[0].FileParams.FilterIndex, 1);
  EXPECT_EQ(ui->Requests()[0].FileParams.DefaultExt, QStringLiteral("pas"));
  Code()->Lines()->SetText(QStringLiteral("begin end."));
  ui->PushFiles({file});
  Form->CodePage()->OpenScript();
  ASSERT_EQ(Code()->Lines()->Count(), kCodePageScript.size());
  for (int i = 0; i < kCodePageScript.size(); ++i)
    EXPECT_EQ(Code()->Lines()->Strings(i), kCodePageScript[i]);
  EXPECT_TRUE(Form->Modified());
}

TEST_F(CodePageDesigner, CompletionListsTheObjectsOrTheMembersTheDottedPathReaches)
{
  Open();
  TStringList list;
  vlxCodeCompletion(Report.get(), QStringLiteral("Me"), &list);
  EXPECT_GE(list.IndexOf(QStringLiteral("Memo1 : TvlxMemoView")), 0) << list.Text().toStdString();
  EXPECT_GE(list.IndexOf(QStringLiteral("Page1 : TvlxReportPage")), 0);
  // After "Report." the report's members, properties without their word.
  vlxCodeCompletion(Report.get(), QStringLiteral("Report."), &list);
  ASSERT_GT(list.Count(), 0);
  bool property = false;
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_FALSE(list.Strings(i).startsWith(QLatin1String("property "))) << list.Strings(i).toStdString();
    if (list.Strings(i).startsWith(QLatin1String("ScriptLanguage"))) {
      property = true;
      EXPECT_EQ(reinterpret_cast<intptr_t>(list.Objects(i)), 1);
    }
    if (i > 0) {
      EXPECT_LE(list.Strings(i - 1), list.Strings(i));
    }
  }
  EXPECT_TRUE(property) << list.Text().toStdString();
  // A path through a member: the report's preview options list theirs.
  vlxCodeCompletion(Report.get(), QStringLiteral("report . PreviewOptions.Mo"), &list);
  bool modal = false;
  for (int i = 0; i < list.Count(); ++i)
    modal = modal || list.Strings(i).startsWith(QLatin1String("Modal"));
  EXPECT_TRUE(modal) << list.Text().toStdString();
  // A member whose class scripts do not know ends the walk with nothing.
  vlxCodeCompletion(Report.get(), QStringLiteral("Memo1.Font."), &list);
  EXPECT_EQ(list.Count(), 0);
  // An unknown member ends the walk with nothing.
  vlxCodeCompletion(Report.get(), QStringLiteral("Memo1.Nothing."), &list);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
