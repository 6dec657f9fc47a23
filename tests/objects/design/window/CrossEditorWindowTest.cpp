// The cross-tab editor in a real window on an X server of the test's own,
// driven with real mouse input as a person would: a field dragged from the
// field list into the rows, a subtotal switched off, an option ticked, and
// Cancel; screenshots in artefacts/screens/.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <memory>

#include "core/vlxBands.h"
#include "core/vlxDBDataset.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "objects/cross/design/vlxCrossEditor.h"
#include "objects/cross/vlxCrossView.h"
#include "platform/data/DBClient.h"
#include "support/RealWindow.h"

using namespace velmora;
using namespace velmora::test;

TEST(RealCrossEditor, DraggedFieldsAndSwitchesShowAndCancelTakesThemBack)
{
  ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  TvlxReport report(nullptr);
  TClientDataSet data(nullptr);
  for (const char* name : {"REGION", "YEAR", "AMOUNT"})
    data.FieldDefs().Add(QString::fromLatin1(name), ftInteger);
  data.CreateDataSet();
  auto* ds = new TvlxDBDataset(&report);
  ds->SetName(QStringLiteral("DataSet1"));
  ds->SetUserName(QStringLiteral("Sales"));
  ds->SetDataSet(&data);
  report.DataSets()->Add(ds);
  auto* band = new TvlxReportSummary(new TvlxReportPage(&report));
  auto* cross = new TvlxDBCrossView(band);
  cross->SetName(QStringLiteral("Cross1"));
  cross->SetDataSet(ds);
  cross->RowFields()->SetText(QStringLiteral("REGION"));
  cross->ColumnFields()->SetText(QStringLiteral("YEAR"));
  cross->CellFields()->SetText(QStringLiteral("AMOUNT"));

  TvlxCrossEditorForm form(nullptr, cross, nullptr);
  bool done = false;
  const auto steps = [&] {
    ASSERT_TRUE(WaitExposed(form.Widget()));
    // "YEAR", the second field, dragged below the rows' one item.
    QWidget* fields = form.FieldsLB->Widget();
    QWidget* rows = form.RowsLB->Widget();
    ASSERT_TRUE(RealInput::Drag(ScreenPoint(fields, QPoint(40, 24)), ScreenPoint(rows, QPoint(40, 60))));
    EXPECT_TRUE(WaitFor([&] { return cross->RowLevels() == 2; }));
    EXPECT_EQ(cross->RowFields()->Text(), QStringLiteral("REGION\r\nYEAR\r\n"));
    // The subtotal box of the first row level, then an option.
    ASSERT_TRUE(RealInput::Click(ScreenPoint(rows, QPoint(125, 8))));
    EXPECT_TRUE(WaitFor([&] { return !cross->RowTotalMemos()[1]->Visible(); }));
    QWidget* join = form.JoinCB->Widget();
    ASSERT_TRUE(RealInput::Click(ScreenPoint(join, QPoint(8, join->height() / 2))));
    EXPECT_TRUE(WaitFor([&] { return cross->JoinEqualCells(); }));
    Pump(200);
    Screenshot(QStringLiteral("cross-editor"));
    ASSERT_TRUE(RealInput::Click(ScreenCentre(form.CancelB->Widget())));
    ASSERT_TRUE(WaitFor([&] { return form.ModalResult() == mrCancel; }));
    done = true;
  };
  QTimer::singleShot(0, [&] {
    steps();
    if (!done) form.SetModalResult(mrCancel);
  });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_TRUE(done);
  // Cancel: the object as it was.
  EXPECT_EQ(cross->RowLevels(), 1);
  EXPECT_EQ(cross->RowFields()->Text(), QStringLiteral("REGION\r\n"));
  EXPECT_FALSE(cross->JoinEqualCells());
}
