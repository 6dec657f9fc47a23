// The cross-tab object: defaults, template memo lists, the stored "Memos",
// and the layout of its table.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <memory>
#include <vector>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxStartup.h"
#include "objects/cross/vlxCrossHeader.h"
#include "objects/cross/vlxCrossView.h"
#include "platform/base/Streams.h"

using namespace velmora;

namespace {

using Values = std::vector<Variant>;

class CrossView : public ::testing::Test {
 public:
  static void SetUpTestSuite()
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    static const bool once = [] {
      vlxCrossStartup();
      return true;
    }();
    (void)once;
  }
};

QString SaveText(TvlxReport& Report)
{
  TMemoryStream stream;
  Report.SaveToStream(stream);
  return QString::fromUtf8(stream.Bytes());
}

// The element of the cross-tab in a saved template.
QString CrossElement(const QString& Text)
{
  return QRegularExpression(QStringLiteral("<TvlxCrossView[^>]*>")).match(Text).captured();
}

void LoadText(TvlxReport& Report, const QString& Text)
{
  TMemoryStream stream;
  stream.WriteBytes(Text.toUtf8());
  stream.SetPosition(0);
  Report.LoadFromStream(stream);
}

}  // namespace

TEST_F(CrossView, NewObjectsAndTheirMemoLists)
{
  TvlxCrossView cross(nullptr);
  EXPECT_TRUE(cross.AllowDuplicates());
  EXPECT_EQ(cross.MaxWidth(), 200);
  EXPECT_EQ(cross.GapX(), 3);
  EXPECT_EQ(cross.Color(), clWhite);
  EXPECT_TRUE(cross.vlComponentStyle().Contains(csContainer));
  EXPECT_FALSE(cross.vlComponentStyle().Contains(csPreviewVisible));
  EXPECT_EQ(cross.CellFunctions(31), cfSum);
  EXPECT_EQ(cross.RowSort(0), soAscending);
  EXPECT_EQ(cross.CellMemos().size(), 4u);
  EXPECT_EQ(cross.CellHeaderMemos().size(), 2u);
  EXPECT_EQ(cross.CornerMemos().size(), 3u);
  EXPECT_EQ(cross.ColumnTotalMemos()[0]->Text(), QStringLiteral("Grand Total\r\n"));
  EXPECT_EQ(cross.CellMemos()[0]->HAlign(), haRight);
  EXPECT_EQ(cross.RowFields()->Text(), QStringLiteral("Row\r\n"));

  cross.SetRowLevels(3);
  EXPECT_EQ(cross.CornerMemos().size(), 6u);
  EXPECT_EQ(cross.RowMemos().size(), 3u);
  EXPECT_EQ(cross.RowTotalMemos().size(), 3u);
  EXPECT_EQ(cross.RowTotalMemos()[2]->Text(), QStringLiteral("Total\r\n"));
  EXPECT_EQ(cross.RowFields()->Text(), QStringLiteral("Row1\r\nRow2\r\nRow3\r\n"));
  cross.SetRowLevels(1);
  EXPECT_EQ(cross.CornerMemos().size(), 6u);
  EXPECT_EQ(cross.RowMemos().size(), 3u);
  cross.SetCellLevels(2);
  EXPECT_EQ(cross.CellFields()->Text(), QStringLiteral("Cell1\r\nCell2\r\n"));
  EXPECT_THROW(cross.SetColumnLevels(33), Exception);

  TvlxDBCrossView db(nullptr);
  EXPECT_EQ(db.RowFields()->Count(), 0);
  EXPECT_FALSE(db.IsCrossValid());
  EXPECT_EQ(db.GetDescription(), QStringLiteral("DB Cross-tab object"));
}

TEST_F(CrossView, MemosAreAlwaysStoredAndReloadIdentical)
{
  TvlxReport report;
  auto* page = new TvlxReportPage(&report);
  page->SetName(QStringLiteral("Page1"));
  auto* band = new TvlxReportSummary(page);
  band->SetName(QStringLiteral("Summary1"));
  auto* cross = new TvlxCrossView(band);
  cross->SetName(QStringLiteral("Cross1"));
  const QString fresh = SaveText(report);
  EXPECT_TRUE(fresh.contains(QStringLiteral("PropData="))) << fresh.toStdString();

  cross->SetCellLevels(2);
  cross->SetCellFunctions(0, cfAvg);
  cross->SetCellFunctions(1, cfMax);
  cross->SetColumnSort(0, soDescending);
  cross->CellMemos()[3]->SetText(QStringLiteral("cell [x]"));
  cross->CellMemos()[3]->DisplayFormat()->SetKind(fkNumeric);
  cross->CellMemos()[3]->DisplayFormat()->SetFormatStr(QStringLiteral("#,##0.00"));
  cross->CornerMemos()[1]->SetText(QStringLiteral("Sales"));
  cross->CornerMemos()[1]->Font()->SetStyle(TFontStyles{fsItalic});
  const QString saved = SaveText(report);

  TvlxReport copy;
  LoadText(copy, saved);
  EXPECT_EQ(copy.Errors()->Count(), 0) << copy.Errors()->Text().toStdString();
  auto* loaded = dynamic_cast<TvlxCrossView*>(copy.FindObject(QStringLiteral("Cross1")));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->CellFunctions(0), cfAvg);
  EXPECT_EQ(loaded->CellFunctions(1), cfMax);
  EXPECT_EQ(loaded->ColumnSort(0), soDescending);
  EXPECT_EQ(loaded->CellMemos()[3]->Text(), QStringLiteral("cell [x]\r\n"));
  EXPECT_EQ(loaded->CellMemos()[3]->DisplayFormat()->FormatStr(), QStringLiteral("#,##0.00"));
  EXPECT_EQ(loaded->CornerMemos()[1]->Font()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(loaded->ColumnTotalMemos()[0]->Font()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(loaded->CellMemos()[0]->Frame()->Typ(), TvlxFrameTypes({ftLeft, ftRight, ftTop, ftBottom}));
  EXPECT_EQ(CrossElement(SaveText(copy)).toStdString(), CrossElement(saved).toStdString());

  // A stored group without an item for a cell level reads that level's
  // function as none: the template below asks for three levels, its
  // "Memos" holds two functions.
  QString threeLevels = saved;
  threeLevels.replace(QStringLiteral("CellLevels=\"2\""), QStringLiteral("CellLevels=\"3\""));
  ASSERT_NE(threeLevels, saved);
  TvlxReport third;
  LoadText(third, threeLevels);
  auto* widened = dynamic_cast<TvlxCrossView*>(third.FindObject(QStringLiteral("Cross1")));
  ASSERT_NE(widened, nullptr);
  EXPECT_EQ(widened->CellFunctions(1), cfMax);
  EXPECT_EQ(widened->CellFunctions(2), cfNone);
}

TEST_F(CrossView, ColumnWidthsFollowAutoSizeLimitsAndTheWidthEvent)
{
  struct Hide {
    void Width(int Column, const Variant&, Extended& W)
    {
      if (Column == 0) W = 0;  // "h" sorts first
    }
  } hide;
  // The same table with and without a column of four lines that the width
  // event hides.
  auto table = [&](bool WithHidden) {
    auto cross = std::make_unique<TvlxCrossView>(nullptr);
    cross->SetMinWidth(50);
    cross->SetCellFunctions(0, cfNone);
    cross->OnBeforeCalcWidth = TvlxOnCalcWidthEvent(&hide, &Hide::Width);
    cross->BeginMatrix();
    if (WithHidden)
      cross->AddValue(Values{"r"}, Values{"h"}, Values{QStringLiteral("many\r\nlines\r\nof\r\ntext")});
    cross->AddValue(Values{"r"}, Values{"n"}, Values{1});
    cross->AddValue(Values{"r"}, Values{"w"}, Values{QString(60, QLatin1Char('W'))});
    cross->EndMatrix();
    return cross;
  };
  auto cross = table(true);
  const std::vector<TvlxCrossHeader*> columns = cross->ColumnHeader()->TerminalItems();
  ASSERT_EQ(columns.size(), 4u);  // h, n, w, grand total
  EXPECT_EQ(columns[0]->Bounds().Right, 0);
  EXPECT_EQ(columns[1]->Bounds().Right, 50);
  EXPECT_EQ(columns[2]->Bounds().Right, 200);
  EXPECT_EQ(cross->RowHeader()->TerminalItems()[0]->Bounds().Bottom,
            table(false)->RowHeader()->TerminalItems()[0]->Bounds().Bottom);

  TvlxCrossView fixed(nullptr);
  fixed.SetDefHeight(30);
  fixed.BeginMatrix();
  fixed.AddValue(Values{"r"}, Values{"c"}, Values{1});
  fixed.EndMatrix();
  EXPECT_EQ(fixed.RowHeader()->TerminalItems()[0]->Bounds().Bottom, 30);
  EXPECT_EQ(fixed.ColumnHeaderHeight(), fixed.ColumnHeader()->Height());
  EXPECT_GT(fixed.RowHeaderWidth(), 0);
}

TEST_F(CrossView, RegisteredForReportAndDotMatrixPagesWithTheirEventTexts)
{
  const struct {
    TClass Class;
    int Image;
  } objects[] = {{TvlxCrossView::StaticClass(), 42}, {TvlxDBCrossView::StaticClass(), 49}};
  for (const auto& o : objects) {
    const TvlxObjectItem* item = vlxObjectRegistry()->FindExact(o.Class);
    ASSERT_NE(item, nullptr) << o.Class->ClassName().toStdString();
    EXPECT_EQ(item->ButtonImageIndex, o.Image);
    EXPECT_EQ(item->Category, TvlxObjectCategories({ctReport, ctDMP}));
  }
  const QStringList width =
      vlxGlobalResources().Get(QStringLiteral("TvlxCalcWidthEvent")).split(QStringLiteral("\r\n"));
  ASSERT_EQ(width.size(), 4);
  EXPECT_EQ(
      width[0],
      QStringLiteral("PascalScript=(ColumnIndex: Integer; ColumnValues: Variant; var Width: Extended);"));
  EXPECT_EQ(width[3], QStringLiteral("JScript=(ColumnIndex, ColumnValues, &Width)"));
  EXPECT_TRUE(vlxGlobalResources()
                  .Get(QStringLiteral("TvlxPrintCellEvent"))
                  .startsWith(QStringLiteral("PascalScript=(Memo: TvlxMemoView;")));
}
