// The preview over a report the engine prepares: pages show while the
// report is still being prepared, and the page settings changed from the
// preview reach the report (all pages: prepared again) or the one page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "PreviewTestSupport.h"
#include "core/vlxContracts.h"
#include "core/vlxResources.h"
#include "engine/EngineFixture.h"
#include "engine/vlxPageSettings.h"
#include "platform/widgets/StdCtrls.h"
#include "preview/vlxPreviewForm.h"

using namespace velmora;

namespace {

// A report of Rows records, two to an A4 page (the engine tests' report
// with its script bindings), shown by a preview control or window.
class Preparing : public test::Engine {
 protected:
  void SetUp() override
  {
    test::Engine::SetUp();
    vlxPreviewStartup();
    auto* band = AddBand<TvlxMasterData>(QStringLiteral("MasterData1"), 20, 480);
    band->SetWidth(700);
    band->SetRowCount(Rows);
    AddMemo(band, QStringLiteral("Memo1"), QStringLiteral("Row"), 0, 40, 10, 400);
  }

  // A preview control of the test's own window shows the report.
  void AttachControl()
  {
    preview = test::PreviewInWindow(form);
    report->SetPreview(preview);
  }

  void TearDown() override
  {
    if (form) form->Free();
    test::Engine::TearDown();
  }

  // The template page, looked up again: a run reloads the template.
  TvlxReportPage* TemplatePage() const
  {
    return dynamic_cast<TvlxReportPage*>(report->FindObject(QStringLiteral("Page1")));
  }

  static constexpr int Rows = 60;
  TForm* form = nullptr;
  TvlxPreview* preview = nullptr;
};

// What the preview showed at each progress step of the run.
struct Step {
  bool running;
  int pageCount;
  int laidOut;
};

struct ProgressSink {
  TvlxPreview* preview;
  std::vector<Step> steps;
  void Progress(TvlxReport*, TvlxProgressType Type, int)
  {
    if (Type == ptRunning)
      steps.push_back({preview->Running(), preview->PageCount(), preview->Workspace()->PageList().Count()});
  }
};

// Runs Act once the page settings dialog runs modally, then shows the
// dialog from the preview.
void PageSetupWith(TvlxPreview* Preview, const std::function<void(TvlxPageSettingsForm*)>& Act)
{
  bool found = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = modal ? dynamic_cast<TvlxPageSettingsForm*>(TControl::FromWidget(modal)) : nullptr;
    if (!dialog) {
      if (modal) modal->close();
      return;
    }
    found = true;
    Act(dialog);
    if (dialog->ModalResult() == mrNone) dialog->SetModalResult(mrCancel);
  });
  Preview->PageSetupDlg();
  EXPECT_TRUE(found) << "the page settings dialog did not show";
}

}  // namespace

TEST_F(Preparing, PagesShowWhileTheReportIsStillPreparing)
{
  AttachControl();
  ProgressSink sink{preview, {}};
  report->OnProgress = TvlxReport::TProgressEvent(&sink, &ProgressSink::Progress);
  ASSERT_TRUE(report->PrepareReport(true));
  const int pages = preview->PageCount();
  ASSERT_EQ(pages, Rows / 2);
  ASSERT_EQ(int(sink.steps.size()), pages);
  // Every step came while the preview was running, with the pages so far
  // already countable and laid out; the count grew page by page.
  int shownBeforeTheEnd = 0;
  for (size_t i = 0; i < sink.steps.size(); ++i) {
    const Step& s = sink.steps[i];
    EXPECT_TRUE(s.running) << i;
    EXPECT_EQ(s.pageCount, int(i) + 1) << i;
    // The report tells its own handler first, the preview right after.
    EXPECT_EQ(s.laidOut, int(i)) << i;
    if (s.laidOut > 0 && s.pageCount < pages) ++shownBeforeTheEnd;
  }
  EXPECT_GT(shownBeforeTheEnd, 0);
  // Finished: every page laid out in both lists, commands free again.
  EXPECT_FALSE(preview->Running());
  EXPECT_EQ(preview->Workspace()->PageList().Count(), pages);
  EXPECT_EQ(preview->Thumbnail()->PageList().Count(), pages);
  EXPECT_EQ(preview->PageNo(), 1);
  EXPECT_GT(preview->Workspace()->VertRange(), preview->Workspace()->PageList().Items(pages - 1).OffsetY);
}

TEST_F(Preparing, TheDesignerCommandsWaitForTheRun)
{
  AttachControl();
  report->PreviewOptions()->SetAllowEdit(true);
  // A designer factory that only counts: neither command may reach the
  // designer while pages are still being added.
  int asked = 0;
  const TvlxDesignerFactory previous = vlxSetDesignerFactory([&](TComponent*, TvlxReport*, bool) {
    ++asked;
    return static_cast<TvlxCustomDesigner*>(nullptr);
  });
  struct Sink {
    TvlxPreview* preview;
    int tried = 0;
    void Progress(TvlxReport*, TvlxProgressType Type, int)
    {
      if (Type != ptRunning || !preview->Running() || preview->PageCount() < 2) return;
      ++tried;
      preview->SetPageNo(1);
      preview->Edit();
      preview->ShowTemplate();
    }
  } sink{preview};
  report->OnProgress = TvlxReport::TProgressEvent(&sink, &Sink::Progress);
  const bool prepared = report->PrepareReport(true);
  vlxSetDesignerFactory(previous);
  ASSERT_TRUE(prepared);
  EXPECT_GT(sink.tried, 0);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(preview->PageCount(), Rows / 2);
}

TEST_F(Preparing, PageSettingsForAllPagesPrepareTheReportAgain)
{
  AttachControl();
  ASSERT_TRUE(report->PrepareReport(true));
  const int portraitPages = preview->PageCount();
  ASSERT_EQ(portraitPages, Rows / 2);
  const TPoint portrait = report->PreviewPages()->GetPageSize(0);
  ASSERT_GT(portrait.Y, portrait.X);
  preview->SetPageNo(3);
  PageSetupWith(preview, [](TvlxPageSettingsForm* dialog) {
    dialog->LandscapeRB->SetChecked(true);
    dialog->OrientationClick(nullptr);
    dialog->MarginLeftE->SetText(QStringLiteral("2.5"));
    dialog->ApplyToAllRB->SetChecked(true);
    dialog->SetModalResult(mrOk);
  });
  TvlxReportPage* page = TemplatePage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Orientation(), poLandscape);
  EXPECT_DOUBLE_EQ(page->LeftMargin(), 25);
  // Prepared again: lying pages, one row each, so more of them.
  const TPoint landscape = report->PreviewPages()->GetPageSize(0);
  EXPECT_GT(landscape.X, landscape.Y);
  EXPECT_EQ(preview->PageCount(), Rows);
  EXPECT_EQ(preview->Workspace()->PageList().Count(), Rows);
  EXPECT_EQ(preview->Workspace()->PageList().Items(0).PageWidth, landscape.X);
  EXPECT_FALSE(preview->Running());
  EXPECT_FALSE(preview->Locked());
}

TEST_F(Preparing, PageSettingsForTheCurrentPageChangeThatPageOnly)
{
  AttachControl();
  ASSERT_TRUE(report->PrepareReport(true));
  const int pages = preview->PageCount();
  preview->SetPageNo(2);
  PageSetupWith(preview, [](TvlxPageSettingsForm* dialog) {
    dialog->MarginTopE->SetText(QStringLiteral("3"));
    dialog->ApplyToCurRB->SetChecked(true);
    dialog->SetModalResult(mrOk);
  });
  const auto topMargin = [this](int Index) {
    auto* p = dynamic_cast<TvlxReportPage*>(report->PreviewPages()->GetPage(Index));
    return p ? p->TopMargin() : -1;
  };
  EXPECT_DOUBLE_EQ(topMargin(1), 30);
  EXPECT_DOUBLE_EQ(topMargin(0), 10);
  EXPECT_DOUBLE_EQ(topMargin(2), 10);
  EXPECT_DOUBLE_EQ(TemplatePage()->TopMargin(), 10);
  EXPECT_EQ(preview->PageCount(), pages);
  EXPECT_EQ(preview->PageNo(), 2);
  EXPECT_FALSE(preview->Locked());
  // Cancelled: nothing changes.
  PageSetupWith(preview, [](TvlxPageSettingsForm* dialog) {
    dialog->MarginTopE->SetText(QStringLiteral("5"));
    dialog->SetModalResult(mrCancel);
  });
  EXPECT_DOUBLE_EQ(topMargin(1), 30);
}

TEST_F(Preparing, PageSettingsOutliveThePageCache)
{
  // A cache of two pages: painting other pages behind the dialog pushes the
  // page being set out of it.
  report->PreviewOptions()->SetPagesInCache(2);
  AttachControl();
  ASSERT_TRUE(report->PrepareReport(true));
  preview->SetPageNo(2);
  PageSetupWith(preview, [this](TvlxPageSettingsForm* dialog) {
    for (int i = 4; i < 8; ++i)
      report->PreviewPages()->GetPage(i);
    dialog->MarginTopE->SetText(QStringLiteral("3"));
    dialog->ApplyToCurRB->SetChecked(true);
    dialog->SetModalResult(mrOk);
  });
  auto* changed = dynamic_cast<TvlxReportPage*>(report->PreviewPages()->GetPage(1));
  ASSERT_NE(changed, nullptr);
  EXPECT_DOUBLE_EQ(changed->TopMargin(), 30);
  auto* other = dynamic_cast<TvlxReportPage*>(report->PreviewPages()->GetPage(2));
  ASSERT_NE(other, nullptr);
  EXPECT_DOUBLE_EQ(other->TopMargin(), 10);
}

TEST_F(Preparing, PositionOutlivesThePageCache)
{
  // A page-change handler that draws other pages pushes the page being
  // moved to out of a cache of two.
  report->PreviewOptions()->SetPagesInCache(2);
  AttachControl();
  ASSERT_TRUE(report->PrepareReport(true));
  struct Painter {
    TvlxReport* report;
    void Changed(TvlxPreview*, int)
    {
      for (int i = 10; i < 14; ++i)
        report->PreviewPages()->GetPage(i);
    }
  } painter{report.get()};
  preview->SetOnPageChanged(TvlxPageChangedEvent(&painter, &Painter::Changed));
  preview->SetPosition(3, 50);
  EXPECT_EQ(preview->PageNo(), 3);
  const int pageTop = preview->Workspace()->PageList().Items(2).OffsetY;
  EXPECT_GT(preview->Workspace()->VertPosition(), pageTop - 10);
  preview->SetOnPageChanged({});
}

namespace {

// What the preview window showed at each progress step of the run.
struct WindowStep {
  bool running;
  QString status;
  QString closeCaption;
  bool printEnabled;
  int laidOut;
  bool closed;
};

struct WindowSink {
  TvlxPreviewForm* form;
  std::vector<WindowStep> steps;
  void Progress(TvlxReport*, TvlxProgressType Type, int)
  {
    if (Type != ptRunning) return;
    TvlxPreview* preview = form->PreviewControl();
    // Closing is refused while the report is being prepared.
    form->Close();
    steps.push_back({preview->Running(), form->StatusBar()->Panels(0)->Text(), form->CancelB()->Caption(),
                     form->PrintB()->Enabled(), preview->Workspace()->PageList().Count(), !form->Visible()});
  }
};

}  // namespace

// The report's own non-modal window, prepared into as the report's timer
// does after showing it: page counts in the status bar while the run goes
// on, Cancel instead of Close, the job commands off, no closing; a first
// pass shows its own count and lays nothing out.
TEST_F(Preparing, TheWindowFollowsTheRunAndRefusesToClose)
{
  for (const bool doublePass : {false, true}) {
    report->EngineOptions()->SetDoublePass(doublePass);
    report->PreviewOptions()->SetModal(false);
    report->PreviewOptions()->SetMaximized(false);
    report->ShowPreparedReport();
    auto* window = dynamic_cast<TvlxPreviewForm*>(report->PreviewForm());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Visible());
    WindowSink sink{window, {}};
    report->OnProgress = TvlxReport::TProgressEvent(&sink, &WindowSink::Progress);
    ASSERT_TRUE(report->PrepareReport(true));
    report->OnProgress = {};
    const int pages = Rows / 2;
    ASSERT_EQ(int(sink.steps.size()), doublePass ? 2 * pages : pages);
    const QString cancel = vlxGlobalResources().Get(QStringLiteral("clCancel"));
    const QString firstPass = vlxGlobalResources().Get(QStringLiteral("clFirstPass"));
    bool pageOfSeen = false, firstPassSeen = false;
    for (size_t i = 0; i < sink.steps.size(); ++i) {
      const WindowStep& s = sink.steps[i];
      const bool inFirstPass = doublePass && int(i) < pages;
      EXPECT_TRUE(s.running) << i;
      EXPECT_FALSE(s.closed) << i;
      EXPECT_FALSE(s.printEnabled) << i;
      if (i > 0) {
        EXPECT_EQ(s.closeCaption, cancel) << i;
      }
      if (inFirstPass) {
        EXPECT_EQ(s.laidOut, 0) << i;
        if (s.status.startsWith(firstPass)) firstPassSeen = true;
      } else if (s.status == QStringLiteral("Page 1 of 2") && s.laidOut > 0) {
        pageOfSeen = true;
      }
    }
    EXPECT_TRUE(pageOfSeen) << doublePass;
    EXPECT_EQ(firstPassSeen, doublePass);
    // Finished: the count of all pages, Close again, commands on.
    EXPECT_FALSE(window->PreviewControl()->Running());
    EXPECT_EQ(window->StatusBar()->Panels(0)->Text(), QStringLiteral("Page 1 of %1").arg(pages));
    EXPECT_EQ(window->CancelB()->Caption(), vlxGlobalResources().Get(QStringLiteral("clClose")));
    EXPECT_TRUE(window->PrintB()->Enabled());
    EXPECT_EQ(window->PreviewControl()->Workspace()->PageList().Count(), pages);
    window->Close();
    Application()->ProcessMessages();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(report->PreviewForm(), nullptr);
  }
}
