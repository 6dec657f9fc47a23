// A script user's first hour with the designer window, on an X server of
// the test's own (with and without a window manager): the first start
// shows the object inspector, the data tree and the report tree docked and
// wide enough for their names; a tool-bar button shows its hint when the
// pointer rests on it; a double click on a memo's empty OnBeforePrint
// writes a handler that compiles, a line typed into it sets the memo's
// text, and the preview shows that text; a breakpoint on the line stops
// the run there, F7 steps twice, Reset ends the run and the window takes
// keys again. Screenshots in artefacts/screens/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include "StandInDesigner.h"
#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "designer/ScriptedReportSupport.h"
#include "designer/vlxCodePage.h"
#include "designer/vlxDataTree.h"
#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxObjInsp.h"
#include "designer/vlxReportTree.h"
#include "designer/vlxScriptDebugger.h"
#include "designer/vlxSyntaxMemo.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "support/RealWindow.h"
#include "support/ScriptedUI.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class RealScriptUser : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
    ASSERT_TRUE(Dir.isValid());
    Config = std::make_unique<ScopedEnv>("VELMORA_CONFIG_DIR", Dir.filePath("config").toUtf8().constData());
    ScriptedReportStartup();
    RegisterInspectorEditors();
    Report = NewScriptedReport();
    Report->PreviewOptions()->SetMaximized(false);
    // Three records print the memo three times: its handler runs three times.
    auto* band =
        new TvlxMasterData(static_cast<TvlxReportPage*>(Report->FindObject(QStringLiteral("Page1"))));
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 40, 700, 40);
    band->SetRowCount(3);
    auto* memo = new TvlxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetBounds(40, 10, 300, 20);
    memo->SetText(QStringLiteral("Written at design time"));
  }

  void TearDown() override
  {
    Report.reset();
    ScriptedReportShutdown();
  }

  TvlxMemoView* Memo() const
  {
    return static_cast<TvlxMemoView*>(Report->FindObject(QStringLiteral("Memo1")));
  }

  QTemporaryDir Dir;
  std::unique_ptr<ScopedEnv> Config;
  std::unique_ptr<TvlxReport> Report;
};

// Rows of the inspector whose names do not fit their column.
QStringList CutNames(TvlxObjectInspector* Inspector)
{
  QStringList cut;
  TvlxInspectorModel* model = Inspector->Model();
  const int h = model->RowHeight();
  TBitmap measure;
  measure.Canvas()->Font()->Assign(Inspector->Font());
  for (int row = 0; row < model->RowCount(); ++row) {
    const auto hint =
        model->HintAt(measure.Canvas(), model->SplitterPos() - 1, row * h + 1, Inspector->PB->Width());
    if (!hint.Text.isEmpty()) cut << hint.Text;
  }
  return cut;
}

// Items of a tree view that reach beyond its visible width.
QStringList CutItems(QTreeWidget* Tree)
{
  QStringList cut;
  for (QTreeWidgetItemIterator it(Tree); *it; ++it) {
    const QRect r = Tree->visualItemRect(*it);
    const int textRight =
        r.left() + Tree->fontMetrics().horizontalAdvance((*it)->text(0)) + Tree->iconSize().width();
    if (r.isValid() && textRight > Tree->viewport()->width()) cut << (*it)->text(0);
  }
  return cut;
}

// Takes the memo texts of the prepared pages once the report is prepared,
// photographs the preview and closes it, as the user would.
struct TScriptUserPreview {
  TvlxReport* Report = nullptr;
  QStringList Texts;
  bool Prepared = false;
  void Done(TObject*)
  {
    Prepared = true;
    TvlxCustomPreviewPages* pages = Report->PreviewPages();
    for (int i = 0; pages && i < pages->Count(); ++i)
      for (TvlxComponent* band : pages->GetPage(i)->Objects())
        for (TvlxComponent* obj : band->Objects())
          if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(obj)) Texts << memo->Text().trimmed();
    QTimer::singleShot(400, [report = Report] {
      Screenshot(QStringLiteral("script-preview"));
      if (report->PreviewForm()) report->PreviewForm()->Close();
    });
  }
};

TEST_F(RealScriptUser, FirstStartHintsAHandlerThatRunsAndADebuggerThatSteps)
{
  ScriptedUI ui;
  const QString line = QStringLiteral("Memo1.Text := 'Set by the script';");
  QStringList previewTexts;
  std::vector<int> pausedLines;
  bool keysAfterReset = false;
  int pausesSeen = 0;
  QString pausedShot;
  TvlxReport* report = Report.get();

  // The steps leave at the first failed assertion; the window closes
  // without asking either way.
  const auto steps = [&](TvlxDesignerForm* form) {
    Pump(300);
    // ---- the first start
    auto* inspector = dynamic_cast<TvlxObjectInspector*>(form->Inspector()->InspectorWindow());
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(inspector->Widget()->isVisible());
    EXPECT_TRUE(form->DataTree()->Widget()->isVisible());
    EXPECT_TRUE(form->ReportTree()->Widget()->isVisible());
    EXPECT_EQ(inspector->Parent()->Name(), QStringLiteral("LeftDockSite2"));
    EXPECT_EQ(form->ReportTree()->Parent()->Name(), QStringLiteral("LeftDockSite2"));
    EXPECT_EQ(form->DataTree()->Parent()->Name(), QStringLiteral("RightDockSite"));
    EXPECT_GT(inspector->Model()->RowCount(), 10);
    EXPECT_EQ(CutNames(inspector), QStringList());
    EXPECT_EQ(CutItems(form->ReportTree()->Tree->TreeWidget()), QStringList());
    // The page is taller than the window: the workspace scrolls from the
    // start.
    EXPECT_TRUE(static_cast<QScrollArea*>(form->ScrollBox()->Widget())->verticalScrollBar()->isVisible());
    EXPECT_FALSE(Screenshot(QStringLiteral("script-first-start")).isEmpty());

    // ---- the pointer rests on a tool-bar button: its hint shows
    TToolButton* saveB = nullptr;
    for (int i = 0; i < form->StandardTB()->ButtonCount(); ++i)
      if (form->StandardTB()->Buttons(i)->Hint() == vlxTextById(2352)) saveB = form->StandardTB()->Buttons(i);
    ASSERT_NE(saveB, nullptr);
    ASSERT_TRUE(RealInput::MoveTo(ScreenCentre(saveB->Widget()) + QPoint(1, 0)));
    ASSERT_TRUE(RealInput::MoveTo(ScreenCentre(saveB->Widget())));
    EXPECT_TRUE(WaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == vlxTextById(2352); }))
        << QToolTip::text().toStdString();
    EXPECT_FALSE(Screenshot(QStringLiteral("script-toolbar-hint")).isEmpty());

    // ---- a handler for the memo's OnBeforePrint, from the inspector
    const Extended s = form->Scale();
    TvlxMemoView* memo = Memo();
    ASSERT_TRUE(
        RealInput::Click(ScreenPoint(form->Workspace()->Widget(), QPoint(int((memo->AbsLeft() + 60) * s),
                                                                         int((memo->AbsTop() + 10) * s)))));
    ASSERT_TRUE(
        WaitFor([&] { return inspector->ObjectsCB->Text() == QStringLiteral("Memo1: TvlxMemoView"); }));
    QTabBar* tabs = inspector->Tabs->TabWidget()->tabBar();
    ASSERT_TRUE(RealInput::Click(ScreenPoint(tabs, tabs->tabRect(1).center())));
    ASSERT_TRUE(WaitFor([&] { return inspector->Model()->Tab() == 1; }));
    EXPECT_EQ(CutNames(inspector), QStringList());
    ASSERT_TRUE(RealInput::Click(InspectorRowOnScreen(inspector, QStringLiteral("OnBeforePrint"))));
    ASSERT_TRUE(
        WaitFor([&] { return inspector->Model()->PropertyCaption() == QStringLiteral("OnBeforePrint"); }));
    ASSERT_TRUE(RealInput::DoubleClick(ScreenCentre(inspector->Edit1->Widget())));
    ASSERT_TRUE(WaitFor([&] { return form->Page() == nullptr; }));
    TvlxSyntaxMemo* code = form->CodeWindow();
    EXPECT_EQ(code->Lines()->Strings(0),
              QStringLiteral("procedure Memo1OnBeforePrint(Sender: TvlxComponent);"));
    const int handlerLine = code->GetPos().Y;
    EXPECT_EQ(handlerLine, 3);
    EXPECT_EQ(code->GetPos().X, 3);
    ASSERT_TRUE(WaitFor([&] { return code->Focused(); }));
    ASSERT_TRUE(RealInput::Type(line));
    ASSERT_TRUE(WaitFor([&] {
      return code->Lines()->Strings(handlerLine - 1) == QStringLiteral("  ") + line;
    })) << code->Lines()->Text().toStdString();

    // ---- Ctrl+P: the preview shows the text the handler set
    TScriptUserPreview preview;
    preview.Report = report;
    Report->OnEndDoc = TNotifyEvent(&preview, &TScriptUserPreview::Done);
    ASSERT_TRUE(RealInput::Key(QStringLiteral("ctrl+p")));
    ASSERT_TRUE(WaitFor([&] { return preview.Prepared && !Report->PreviewForm(); }, 30000));
    Report->OnEndDoc = {};
    previewTexts = preview.Texts;
    EXPECT_EQ(previewTexts, QStringList(3, QStringLiteral("Set by the script")));

    // ---- a breakpoint on the line, F9, F7 twice, Reset
    ASSERT_TRUE(WaitFor([&] { return form->Page() == nullptr; }));
    Pump(200);
    const int y = (handlerLine - 1 - code->Offset().Y) * code->CharHeight() + code->CharHeight() / 2;
    ASSERT_TRUE(RealInput::Click(ScreenPoint(code->Widget(), QPoint(8, y))));
    ASSERT_TRUE(WaitFor([&] { return code->IsBreakPoint(handlerLine); }));
    TvlxScriptDebugger* debugger = form->CodePage()->Debugger();
    TToolButton* resetB = nullptr;
    for (int i = 0; i < form->CodePage()->CodeTB()->ButtonCount(); ++i)
      if (form->CodePage()->CodeTB()->Buttons(i)->Tag() == 2304)
        resetB = form->CodePage()->CodeTB()->Buttons(i);
    ASSERT_NE(resetB, nullptr);
    // Every button of the code page's bar is there to be clicked: none is
    // cut off by the window's edge or hidden under the data tree.
    const auto rightEdge = [&](QWidget* W) { return W->mapTo(form->Widget(), QPoint(W->width(), 0)).x(); };
    for (int i = 0; i < form->CodePage()->CodeTB()->ButtonCount(); ++i) {
      TToolButton* b = form->CodePage()->CodeTB()->Buttons(i);
      EXPECT_LE(rightEdge(b->Widget()), rightEdge(code->Widget())) << b->Hint().toStdString();
    }
    QTimer poll;
    bool busy = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (busy || !debugger->Paused()) return;
      busy = true;
      ++pausesSeen;
      pausedLines.push_back(debugger->PausedLine());
      if (pausesSeen == 1) {
        Pump(300);
        pausedShot = Screenshot(QStringLiteral("script-debugger-paused"));
      }
      // The keys go to the designer while the script waits: no click first.
      if (pausesSeen <= 2)
        RealInput::Key(QStringLiteral("F7"));
      else
        RealInput::Click(ScreenCentre(resetB->Widget()));
      busy = false;
    });
    poll.start(30);
    ASSERT_TRUE(RealInput::Key(QStringLiteral("F9")));
    ASSERT_TRUE(WaitFor([&] { return !debugger->Running(); }, 30000));
    poll.stop();
    ASSERT_TRUE(WaitFor([&] { return !Report->PreviewForm(); }));
    // Control is back: the window takes keys (F5 takes the breakpoint away).
    ASSERT_TRUE(WaitFor([&] { return form->Page() == nullptr; }));
    code = form->CodeWindow();
    code->SetPos(3, handlerLine);
    ASSERT_TRUE(RealInput::Key(QStringLiteral("F5")));
    keysAfterReset = WaitFor([&] { return !code->IsBreakPoint(handlerLine); });
    // The inspector shows the page the run came back to, its edit box and
    // buttons on the chosen row only (no drop-down button left over).
    Pump(200);
    EXPECT_GT(inspector->Model()->RowCount(), 0);
    EXPECT_EQ(inspector->ObjectsCB->Text(), QStringLiteral("Page1: TvlxReportPage"));
    EXPECT_EQ(CutNames(inspector), QStringList());
    if (TvlxPropertyEditor* editor = inspector->Model()->Editor()) {
      EXPECT_EQ(inspector->ComboPanel->Widget()->isVisible(), editor->GetAttributes().Contains(paValueList));
      EXPECT_TRUE(inspector->Edit1->Widget()->isVisible());
      EXPECT_EQ(inspector->Edit1->Top(),
                inspector->Model()->ItemIndex() * inspector->Model()->RowHeight() + 1);
    } else {
      ADD_FAILURE() << "no row chosen";
    }
    Screenshot(QStringLiteral("script-after-reset"));
  };
  DesignInRealWindow(*report, [&](TvlxDesignerForm* form) {
    steps(form);
    form->SetModified(false);
  });
  EXPECT_EQ(pausesSeen, 3);
  ASSERT_FALSE(pausedLines.empty());
  EXPECT_EQ(pausedLines.front(), 3);
  EXPECT_FALSE(pausedShot.isEmpty());
  EXPECT_TRUE(keysAfterReset);
  EXPECT_EQ(Report->Designer(), nullptr);
}

}  // namespace
