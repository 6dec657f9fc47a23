// The script debugger in the real designer window on an X server of the
// test's own: a PascalScript handler typed with real keys into the code
// page, a breakpoint set with a click in the gutter, the preview run with
// F9, the script stopped on the handler's line with the watch list showing
// the variable's value, then F9 again runs it to its end. The data tree
// docked beside the code page: a double-click on a field inserts it at the
// caret. Screenshots in artefacts/screens/.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "core/vlxBands.h"
#include "core/vlxDataSet.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "designer/ScriptedReportSupport.h"
#include "designer/vlxCodePage.h"
#include "designer/vlxDataTree.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxScriptDebugger.h"
#include "designer/vlxSyntaxMemo.h"
#include "designer/vlxWatchForm.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/StdCtrls.h"
#include "support/RealWindow.h"
#include "support/ScriptedUI.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class RealDebugger : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
    ASSERT_TRUE(Dir.isValid());
    Config = std::make_unique<ScopedEnv>("VELMORA_CONFIG_DIR", Dir.filePath("config").toUtf8().constData());
    ScriptedReportStartup();
    Report = NewScriptedReport();
    Report->PreviewOptions()->SetMaximized(false);
    auto* band =
        new TvlxReportTitle(static_cast<TvlxReportPage*>(Report->FindObject(QStringLiteral("Page1"))));
    band->SetName(QStringLiteral("ReportTitle1"));
    band->SetBounds(0, 20, 700, 40);
    auto* memo = new TvlxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetBounds(20, 10, 200, 20);
    memo->SetOnBeforePrint(QStringLiteral("Memo1OnBeforePrint"));
  }

  void TearDown() override
  {
    Report.reset();
    ScriptedReportShutdown();
  }

  QTemporaryDir Dir;
  std::unique_ptr<ScopedEnv> Config;
  std::unique_ptr<TvlxReport> Report;
};

// Shows the designer Width pixels wide and opens its code tab with a real
// click on the tab.
void DebuggerWindowShowCodeTab(TvlxDesignerForm* Form, int Width)
{
  ASSERT_TRUE(WaitExposed(Form->Widget()));
  Form->Widget()->showNormal();
  Form->SetBounds(0, 0, Width, 600);
  Pump(200);
  QTabBar* tabs = Form->Tabs()->TabBar();
  ASSERT_TRUE(RealInput::Click(ScreenPoint(tabs, tabs->tabRect(0).center())));
  ASSERT_TRUE(WaitFor([&] { return Form->Page() == nullptr; }));
}

// Keeps the run's preview beside the designer and closes it once the
// report has been prepared, as the user would.
struct TDebuggerWindowPreview {
  TvlxReport* Report = nullptr;
  bool Prepared = false;
  void Shown(TObject*)
  {
    if (Report->PreviewForm()) Report->PreviewForm()->SetBounds(800, 0, 460, 500);
  }
  void Done(TObject*)
  {
    Prepared = true;
    QTimer::singleShot(300, [report = Report] {
      Screenshot(QStringLiteral("debugger-preview"));
      if (report->PreviewForm()) report->PreviewForm()->Close();
    });
  }
};

TEST_F(RealDebugger, TypedHandlerStopsAtTheClickedBreakpointWithTheWatchShowingItsValue)
{
  ScriptedUI ui;
  const QStringList typed{QStringLiteral("var n: Integer;"),
                          QStringLiteral("procedure Memo1OnBeforePrint(Sender: TvlxComponent);"),
                          QStringLiteral("begin"),
                          QStringLiteral("  n := n + 1;"),
                          QStringLiteral("end;"),
                          QStringLiteral("begin"),
                          QStringLiteral("  n := 41;"),
                          QStringLiteral("end.")};
  const int handlerLine = 4;
  int pausedLine = 0, activeLine = 0;
  QString watchText, screenshot;
  bool ranToTheEnd = false;
  TDebuggerWindowPreview preview{Report.get()};
  Report->OnPreview = TNotifyEvent(&preview, &TDebuggerWindowPreview::Shown);
  Report->OnEndDoc = TNotifyEvent(&preview, &TDebuggerWindowPreview::Done);
  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TvlxDesignerForm*>(Report->Designer());
    if (!form) return;
    [&] {
      ASSERT_NO_FATAL_FAILURE(DebuggerWindowShowCodeTab(form, 780));
      TvlxSyntaxMemo* code = form->CodeWindow();
      TvlxScriptDebugger* debugger = form->CodePage()->Debugger();

      // The handler, typed with real keys over the empty script: Enter keeps
      // the indentation above, Backspace on a new line takes it back.
      ASSERT_TRUE(RealInput::Click(ScreenPoint(code->Widget(), QPoint(200, 40))));
      ASSERT_TRUE(RealInput::Key(QStringLiteral("ctrl+a")));
      ASSERT_TRUE(RealInput::Key(QStringLiteral("Delete")));
      int current = 0;
      for (int i = 0; i < typed.size(); ++i) {
        const int wanted = int(typed[i].size() - typed[i].trimmed().size());
        if (wanted > current) {
          ASSERT_TRUE(RealInput::Type(QString(wanted - current, QLatin1Char(' '))));
        } else if (wanted < current) {
          ASSERT_TRUE(RealInput::Key(QStringLiteral("BackSpace")));
        }
        current = wanted;
        ASSERT_TRUE(RealInput::Type(typed[i].trimmed()));
        if (i + 1 < typed.size()) {
          ASSERT_TRUE(RealInput::Key(QStringLiteral("Return")));
        }
      }
      ASSERT_TRUE(WaitFor([&] { return code->Lines()->Count() == typed.size(); }))
          << code->Lines()->Text().toStdString();
      for (int i = 0; i < typed.size(); ++i)
        EXPECT_EQ(code->Lines()->Strings(i), typed[i]) << i;

      EXPECT_FALSE(Screenshot(QStringLiteral("debugger-typed")).isEmpty());
      // The breakpoint: a click in the gutter on the handler's line.
      const int y = (handlerLine - 1 - code->Offset().Y) * code->CharHeight() + code->CharHeight() / 2;
      ASSERT_TRUE(RealInput::Click(ScreenPoint(code->Widget(), QPoint(8, y))));
      ASSERT_TRUE(WaitFor([&] { return code->IsBreakPoint(handlerLine); }));
      form->CodePage()->WatchForm()->Watches()->AddObject(QStringLiteral("n"),
                                                          reinterpret_cast<TObject*>(intptr_t(1)));

      // While the script waits at the breakpoint: what the window shows,
      // then F9 again runs it to its end.
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!debugger->Paused()) return;
        poll.stop();
        pausedLine = debugger->PausedLine();
        activeLine = code->ActiveLine();
        TvlxWatchForm* watch = form->CodePage()->WatchForm();
        if (watch->WatchLB->Items()->Count() > 0) watchText = watch->WatchLB->Items()->Strings(0);
        Pump(300);
        screenshot = Screenshot(QStringLiteral("debugger-paused"));
        RealInput::Click(ScreenPoint(code->Widget(), QPoint(300, 8)));
        RealInput::Key(QStringLiteral("F9"));
      });
      poll.start(20);
      // F9 runs the preview; the key returns once the run has ended.
      ASSERT_TRUE(RealInput::Key(QStringLiteral("F9")));
      ASSERT_TRUE(WaitFor([&] { return !debugger->Running(); }, 30000));
      ranToTheEnd = true;
    }();
    form->SetModified(false);
    form->Close();
  });
  Report->DesignReport(true, false);
  Report->OnPreview = {};
  Report->OnEndDoc = {};
  EXPECT_TRUE(ranToTheEnd);
  EXPECT_TRUE(preview.Prepared);
  EXPECT_EQ(pausedLine, handlerLine);
  // The memo counts its active line from 0.
  EXPECT_EQ(activeLine, handlerLine - 1);
  EXPECT_EQ(watchText, QStringLiteral("n: 41"));
  EXPECT_FALSE(screenshot.isEmpty());
}

TEST_F(RealDebugger, TheDockedDataTreeInsertsAFieldIntoTheCodePageByDoubleClick)
{
  auto* ds = new TvlxUserDataSet(Report.get());
  ds->SetName(QStringLiteral("UserDataSet1"));
  ds->SetUserName(QStringLiteral("Customers"));
  ds->Fields()->SetText(QStringLiteral("Name\r\nCity"));
  Report->DataSets()->Add(ds);
  TStringList script;
  script.SetText(QStringLiteral("begin\n  s := ;\nend."));
  Report->SetScriptText(&script);
  QString afterDoubleClick, screenshot;
  bool dataTreeRightOfCode = false;
  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TvlxDesignerForm*>(Report->Designer());
    if (!form) return;
    [&] {
      ASSERT_NO_FATAL_FAILURE(DebuggerWindowShowCodeTab(form, 900));
      TvlxSyntaxMemo* code = form->CodeWindow();
      TvlxDataTreeForm* tree = form->DataTree();
      ASSERT_TRUE(tree->Visible());
      dataTreeRightOfCode = ScreenCentre(tree->Widget()).x() > ScreenCentre(code->Widget()).x();
      TTreeNode* customers = tree->DataTree->GetFirstNode()->Item(0);
      QTreeWidget* w = tree->DataTree->TreeWidget();
      auto itemPoint = [&](int Field) {
        return ScreenPoint(w->viewport(), w->visualItemRect(customers->Item(Field)->TreeItem()).center());
      };
      // The caret after "s := ", then a double-click on the field Name.
      code->SetPos(8, 2);
      ASSERT_TRUE(RealInput::DoubleClick(itemPoint(0)));
      WaitFor([&] { return code->Lines()->Strings(1).contains(QStringLiteral("Name")); });
      afterDoubleClick = code->Lines()->Strings(1);
      Pump(200);
      screenshot = Screenshot(QStringLiteral("datatree-code-insert"));
    }();
    form->SetModified(false);
    form->Close();
  });
  Report->DesignReport(true, false);
  EXPECT_TRUE(dataTreeRightOfCode);
  EXPECT_EQ(afterDoubleClick, QStringLiteral("  s := <Customers.\"Name\">;"));
  EXPECT_FALSE(screenshot.isEmpty());
}

}  // namespace
