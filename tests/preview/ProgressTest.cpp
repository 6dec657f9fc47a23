/*
 * Checks the progress box, the search dialog, and how a report creates, updates and drops its
 * progress box. The boxes are built without an owner and driven through their own controls, then
 * the resulting state is read back. The search dialog runs a modal loop, so its steps are queued
 * on a zero timer before ShowModal starts. The last search text is static state shared between
 * dialogs, which is why the test clears it first and checks it again after vlxPreviewShutdown. The
 * tests that depend on window activation skip themselves when the active window does not fit.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "platform/widgets/Forms.h"
#include "preview/vlxPreviewStartup.h"
#include "preview/vlxProgress.h"

using namespace velmora;

TEST(Progress, TickStopsAtTheMaximum)
{
  TvlxProgress progress(nullptr);
  // The two flags show the Cancel button and the bar, in that order.
  progress.Execute(3, QStringLiteral("Working"), true, true);
  EXPECT_FALSE(progress.Terminated());
  EXPECT_TRUE(progress.CancelB()->Visible());
  EXPECT_TRUE(progress.Bar()->Visible());
  EXPECT_EQ(progress.LMessage()->Top(), 15);
  EXPECT_EQ(progress.LMessage()->Caption(), QStringLiteral("Working"));
  // Five ticks against a maximum of 3 give 1, 2, 3 and then stay at 3.
  for (int i = 0; i < 5; ++i)
    progress.Tick();
  EXPECT_EQ(progress.Position(), 3);
  progress.Tick();
  EXPECT_EQ(progress.Position(), 3);
  progress.Reset();
  EXPECT_EQ(progress.Position(), 0);
  // Hiding the bar also moves the message down, from 15 to 35.
  progress.SetShowProgress(false);
  EXPECT_FALSE(progress.Bar()->Visible());
  EXPECT_EQ(progress.LMessage()->Top(), 35);
}

TEST(Progress, CancelSetsTerminatedAndCloses)
{
  TvlxProgress progress(nullptr);
  progress.Execute(0, QString(), true, false);
  ASSERT_TRUE(progress.Visible());
  progress.CancelB()->Click();
  EXPECT_TRUE(progress.Terminated());
  EXPECT_FALSE(progress.Visible());
  // Executing again starts anew.
  progress.Execute(0, QString(), false, false);
  EXPECT_FALSE(progress.Terminated());
  EXPECT_FALSE(progress.CancelB()->Visible());
}

TEST(Progress, DisablesTheActiveFormWhileItLives)
{
  TForm owner(nullptr);
  owner.Show();
  // Activation arrives as an event, so messages are processed before the active form is read.
  owner.Widget()->activateWindow();
  Application()->ProcessMessages();
  if (Screen()->ActiveForm() != &owner) GTEST_SKIP() << "the platform activates no window";
  {
    // The inner scope ends the box's life early, because its destruction is what enables the owner
    // again.
    TvlxProgress progress(nullptr);
    EXPECT_EQ(progress.ActiveForm(), &owner);
    EXPECT_FALSE(owner.Enabled());
  }
  EXPECT_TRUE(owner.Enabled());
}

TEST(Progress, WithoutAnActiveFormNothingIsDisabled)
{
  TForm other(nullptr);
  if (Screen()->ActiveForm()) GTEST_SKIP() << "a window is active";
  TvlxProgress progress(nullptr);
  EXPECT_EQ(progress.ActiveForm(), nullptr);
  EXPECT_TRUE(other.Enabled());
}

TEST(SearchDialog, OffersTheLastConfirmedTextAgain)
{
  TvlxSearchDialog::SetLastSearchText(QString());
  // A cancelled dialog leaves the remembered text alone: "ignored" is typed, yet "Total" stays.
  for (const auto& [typed, result, remembered] :
       {std::tuple{"Total", mrOk, "Total"}, std::tuple{"ignored", mrCancel, "Total"},
        std::tuple{"Sum", mrOk, "Sum"}}) {
    TvlxSearchDialog dialog(nullptr);
    QString offered;
    // ShowModal blocks, so this runs inside its loop, and setting the modal result ends that loop.
    // The init-captures copy the structured bindings, which C++17 lambdas cannot capture directly.
    QTimer::singleShot(0, [&, typed = typed, result = result] {
      offered = dialog.TextE()->Text();
      dialog.TextE()->SetText(QString::fromUtf8(typed));
      dialog.SetModalResult(result);
    });
    EXPECT_EQ(dialog.ShowModal(), result);
    EXPECT_EQ(TvlxSearchDialog::LastSearchText(), QString::fromUtf8(remembered));
    (void)offered;
  }
  // A dialog opened afresh (as another preview would) shows the text.
  TvlxSearchDialog dialog(nullptr);
  QString offered;
  QTimer::singleShot(0, [&] {
    // Read before closing; mrCancel keeps "Sum" remembered for the checks below.
    offered = dialog.TextE()->Text();
    dialog.SetModalResult(mrCancel);
  });
  dialog.ShowModal();
  EXPECT_EQ(offered, QStringLiteral("Sum"));
  vlxPreviewShutdown();
  EXPECT_TRUE(TvlxSearchDialog::LastSearchText().isEmpty());
}

// The report shows the progress box for old-style progress, printing and
// exporting, with the progress text, and a Cancel there stops the report.
TEST(Progress, ReportShowsTheProgressBox)
{
  vlxPreviewStartup();
  TvlxReport report;
  EXPECT_EQ(report.Progress(), nullptr);
  report.InternalOnProgressStart(ptRunning);
  EXPECT_EQ(report.Progress(), nullptr);  // new-style progress: the preview shows it
  report.InternalOnProgressStop(ptRunning);

  report.InternalOnProgressStart(ptExporting);
  ASSERT_NE(report.Progress(), nullptr);
  EXPECT_TRUE(report.Progress()->Visible());
  report.InternalOnProgress(ptExporting, 3);
  EXPECT_EQ(report.Progress()->Message(), QStringLiteral("Exporting page 3"));
  EXPECT_FALSE(report.Terminated());
  static_cast<TvlxProgress*>(report.Progress())->CancelB()->Click();
  // The report is checked for the Cancel after its next progress call, not straight after the
  // click.
  report.InternalOnProgress(ptExporting, 4);
  EXPECT_TRUE(report.Terminated());
  report.InternalOnProgressStop(ptExporting);
  EXPECT_EQ(report.Progress(), nullptr);

  report.SetOldStyleProgress(true);
  // The cancelled export left this flag set, so it is reset before the next run.
  report.SetTerminated(false);
  report.InternalOnProgressStart(ptRunning);
  ASSERT_NE(report.Progress(), nullptr);
  if (report.Engine()) {
    // FinalPass selects the message: "First pass: page 1" while false, "Preparing page 2" once
    // true.
    report.Engine()->FinalPass = false;
    report.InternalOnProgress(ptRunning, 1);
    EXPECT_EQ(report.Progress()->Message(), QStringLiteral("First pass: page 1"));
    report.Engine()->FinalPass = true;
  }
  report.InternalOnProgress(ptRunning, 2);
  EXPECT_EQ(report.Progress()->Message(), QStringLiteral("Preparing page 2"));
  // Without ShowProgress no box.
  report.InternalOnProgressStop(ptRunning);
  report.SetShowProgress(false);
  report.InternalOnProgressStart(ptPrinting);
  EXPECT_EQ(report.Progress(), nullptr);
  report.InternalOnProgressStop(ptPrinting);
  // A box freed by someone else is forgotten.
  report.SetShowProgress(true);
  report.InternalOnProgressStart(ptPrinting);
  ASSERT_NE(report.Progress(), nullptr);
  report.Progress()->Free();
  EXPECT_EQ(report.Progress(), nullptr);
  // Stopping must also cope with a box that is already gone.
  report.InternalOnProgressStop(ptPrinting);
}

// A right-to-left interface mirrors both boxes within their client width.
TEST(Progress, RightToLeftLayoutIsMirrored)
{
  TvlxProgress ltrProgress(nullptr);
  TvlxSearchDialog ltrSearch(nullptr);
  // The direction takes effect at construction, so one pair is built before the switch and one
  // after. Restoring it at once keeps later tests unaffected.
  const Qt::LayoutDirection previous = QGuiApplication::layoutDirection();
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  TvlxProgress rtlProgress(nullptr);
  TvlxSearchDialog rtlSearch(nullptr);
  QGuiApplication::setLayoutDirection(previous);
  // In a box 300 wide, a control at 10 with width 75 must land at 300 - 10 - 75 = 215.
  const auto mirrored = [](TControl* ltr, TControl* rtl, int width) {
    EXPECT_EQ(rtl->Left(), width - ltr->Left() - ltr->Width()) << ltr->Left();
    EXPECT_EQ(rtl->Top(), ltr->Top());
  };
  mirrored(ltrProgress.CancelB(), rtlProgress.CancelB(), 271);
  mirrored(ltrProgress.Bar(), rtlProgress.Bar(), 271);
  mirrored(ltrSearch.OkB(), rtlSearch.OkB(), 300);
  mirrored(ltrSearch.CancelB(), rtlSearch.CancelB(), 300);
  mirrored(ltrSearch.ReplaceE(), rtlSearch.ReplaceE(), 300);
  // OK stands right of Cancel now.
  EXPECT_GT(rtlSearch.OkB()->Left(), rtlSearch.CancelB()->Left());
  // This check box sits inside a group, so it mirrors within the group's width, not the dialog's.
  TWinControl* group = ltrSearch.TopCB()->Parent();
  mirrored(ltrSearch.TopCB(), rtlSearch.TopCB(), group->ClientWidth());
}
