// The cross-tab object: defaults, template memo lists, the stored "Memos",
// and the layout of its table.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <memory>
#include <vector>

#include "core/vlxBands.h"
#include "core/vlxDotMatrix.h"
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

// Shared set-up for the tests that need the object model, the registered report objects and the
// cross-tab unit started; the tests build their own objects and share no state.
class CrossView : public ::testing::Test {
 public:
  static void SetUpTestSuite()
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    // The function-local static runs vlxCrossStartup once per process, even if the suite is set up
    // again, as with repeated test runs. The two calls before it run each time.
    static const bool once = [] {
      vlxCrossStartup();
      return true;
    }();
    (void)once;
  }
};

// Saves the template to memory as text, so tests can search it, compare it or alter it before
// loading it back.
QString SaveText(TvlxReport& Report)
{
  TMemoryStream stream;
  Report.SaveToStream(stream);
  return QString::fromUtf8(stream.Bytes());
}

// The element of the cross-tab in a saved template.
QString CrossElement(const QString& Text)
{
  // Takes only the start tag of the first cross-tab, up to the first ">", which is where its
  // attributes stand. Without a match the result is an empty text.
  return QRegularExpression(QStringLiteral("<TvlxCrossView[^>]*>")).match(Text).captured();
}

// The reverse of SaveText; loading goes into a report the caller has created.
void LoadText(TvlxReport& Report, const QString& Text)
{
  TMemoryStream stream;
  stream.WriteBytes(Text.toUtf8());
  // Writing leaves the position at the end of the stream; without the rewind the report would
  // start reading there and find nothing.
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
  // Index 31 lies far beyond the single cell level in use, so this shows that the functions of
  // unused levels have a default too.
  EXPECT_EQ(cross.CellFunctions(31), cfSum);
  EXPECT_EQ(cross.RowSort(0), soAscending);
  EXPECT_EQ(cross.CellMemos().size(), 4u);
  EXPECT_EQ(cross.CellHeaderMemos().size(), 2u);
  EXPECT_EQ(cross.CornerMemos().size(), 3u);
  // The text of a memo reads back with a line break after its last line, hence the "\r\n" in this
  // and the following expectations.
  EXPECT_EQ(cross.ColumnTotalMemos()[0]->Text(), QStringLiteral("Grand Total\r\n"));
  EXPECT_EQ(cross.CellMemos()[0]->HAlign(), haRight);
  EXPECT_EQ(cross.RowFields()->Text(), QStringLiteral("Row\r\n"));

  // Raising the level count extends the memo lists and regenerates the field names: "Row" alone
  // becomes "Row1" to "Row3".
  cross.SetRowLevels(3);
  EXPECT_EQ(cross.CornerMemos().size(), 6u);
  EXPECT_EQ(cross.RowMemos().size(), 3u);
  EXPECT_EQ(cross.RowTotalMemos().size(), 3u);
  EXPECT_EQ(cross.RowTotalMemos()[2]->Text(), QStringLiteral("Total\r\n"));
  EXPECT_EQ(cross.RowFields()->Text(), QStringLiteral("Row1\r\nRow2\r\nRow3\r\n"));
  cross.SetRowLevels(1);
  // Lowering the level count does not shrink the lists. Code that walks them must go by the level
  // count, not by the list size.
  EXPECT_EQ(cross.CornerMemos().size(), 6u);
  EXPECT_EQ(cross.RowMemos().size(), 3u);
  cross.SetCellLevels(2);
  EXPECT_EQ(cross.CellFields()->Text(), QStringLiteral("Cell1\r\nCell2\r\n"));
  EXPECT_THROW(cross.SetColumnLevels(33), Exception);

  TvlxDBCrossView db(nullptr);
  // Unlike the plain cross-tab, which starts with a field named "Row", the database one starts
  // without row fields and is not valid in that state.
  EXPECT_EQ(db.RowFields()->Count(), 0);
  EXPECT_FALSE(db.IsCrossValid());
  EXPECT_EQ(db.GetDescription(), QStringLiteral("DB Cross-tab object"));

  // On a dot-matrix page: dot-matrix memos and no text gaps.
  TvlxReport report;
  auto* band = new TvlxMasterData(new TvlxDMPPage(&report));
  // The parent chain reaches a dot-matrix page at construction, which decides the class of the
  // template memos and sets the gaps to 0 instead of 3.
  auto* dmp = new TvlxCrossView(band);
  EXPECT_TRUE(dmp->DotMatrix());
  EXPECT_EQ(dmp->GapX(), 0);
  EXPECT_EQ(dmp->GapY(), 0);
  EXPECT_TRUE(dmp->CellMemos()[0]->InheritsFrom(TvlxDMPMemoView::StaticClass()));
  EXPECT_FALSE(cross.DotMatrix());
  EXPECT_TRUE(cross.CellMemos()[0]->InheritsFrom(TvlxMemoView::StaticClass()));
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
  // Nothing was changed on this cross-tab, yet its memo data is written; it does not depend on a
  // difference from the defaults.
  EXPECT_TRUE(fresh.contains(QStringLiteral("PropData="))) << fresh.toStdString();

  // The second cell level is created before its function is set. The edits that follow touch a
  // function, a sort order, a text, a format and a font, so each kind of stored setting is
  // covered.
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
  // Problems while loading are collected in the report's error list, so an empty list is checked
  // before the object is looked up.
  EXPECT_EQ(copy.Errors()->Count(), 0) << copy.Errors()->Text().toStdString();
  auto* loaded = dynamic_cast<TvlxCrossView*>(copy.FindObject(QStringLiteral("Cross1")));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->CellFunctions(0), cfAvg);
  EXPECT_EQ(loaded->CellFunctions(1), cfMax);
  EXPECT_EQ(loaded->ColumnSort(0), soDescending);
  EXPECT_EQ(loaded->CellMemos()[3]->Text(), QStringLiteral("cell [x]\r\n"));
  EXPECT_EQ(loaded->CellMemos()[3]->DisplayFormat()->FormatStr(), QStringLiteral("#,##0.00"));
  EXPECT_EQ(loaded->CornerMemos()[1]->Font()->Style(), TFontStyles{fsItalic});
  // The bold total and the cell frame below were never set by this test. They are defaults and
  // must survive the round trip as well as the edited values.
  EXPECT_EQ(loaded->ColumnTotalMemos()[0]->Font()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(loaded->CellMemos()[0]->Frame()->Typ(), TvlxFrameTypes({ftLeft, ftRight, ftTop, ftBottom}));
  // Saving the loaded copy must give the same element again, character for character. This catches
  // settings that are read but not written back, beyond those checked one by one above.
  EXPECT_EQ(CrossElement(SaveText(copy)).toStdString(), CrossElement(saved).toStdString());

  // A stored group without an item for a cell level reads that level's
  // function as none: the template below asks for three levels, its
  // "Memos" holds two functions.
  QString threeLevels = saved;
  threeLevels.replace(QStringLiteral("CellLevels=\"2\""), QStringLiteral("CellLevels=\"3\""));
  // If the attribute were spelled differently, the replacement would silently change nothing and
  // the test would load two levels; this stops it there.
  ASSERT_NE(threeLevels, saved);
  TvlxReport third;
  LoadText(third, threeLevels);
  auto* widened = dynamic_cast<TvlxCrossView*>(third.FindObject(QStringLiteral("Cross1")));
  ASSERT_NE(widened, nullptr);
  EXPECT_EQ(widened->CellFunctions(1), cfMax);
  // The missing item reads as cfNone and not as cfSum, the default a new cross-tab has.
  EXPECT_EQ(widened->CellFunctions(2), cfNone);
}

TEST_F(CrossView, ColumnWidthsFollowAutoSizeLimitsAndTheWidthEvent)
{
  struct Hide {
    // The width comes in by reference; assigning 0 hides the column, while the other columns keep
    // their calculated width.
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
    // cfNone lets the cells hold texts as well as the number.
    cross->SetCellFunctions(0, cfNone);
    // The event is attached before the matrix is built, because the widths are calculated from it
    // later. It keeps a pointer to "hide", which therefore has to outlive the cross-tab.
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
  // Bounds().Right of a column leaf is its width, not its right edge. Column "n" is raised to the
  // minimum 50, and the sixty letters of "w" are cut to the default maximum 200; as an edge it
  // would be 250.
  EXPECT_EQ(columns[1]->Bounds().Right, 50);
  EXPECT_EQ(columns[2]->Bounds().Right, 200);
  // The four-line text sits in the hidden column and must not make the row taller, so the height
  // equals that of a table built without this column.
  EXPECT_EQ(cross->RowHeader()->TerminalItems()[0]->Bounds().Bottom,
            table(false)->RowHeader()->TerminalItems()[0]->Bounds().Bottom);

  TvlxCrossView fixed(nullptr);
  fixed.SetDefHeight(30);
  fixed.BeginMatrix();
  fixed.AddValue(Values{"r"}, Values{"c"}, Values{1});
  fixed.EndMatrix();
  // DefHeight replaces the measured height: the row is exactly 30 high whatever its text needs.
  EXPECT_EQ(fixed.RowHeader()->TerminalItems()[0]->Bounds().Bottom, 30);
  EXPECT_EQ(fixed.ColumnHeaderHeight(), fixed.ColumnHeader()->Height());
  EXPECT_GT(fixed.RowHeaderWidth(), 0);
}

TEST_F(CrossView, AddedSizesAndTheHeightEventByReference)
{
  struct Double {
    void Height(int Row, const Variant&, Extended& H)
    {
      // Doubles row 0 only, so row 1 shows that the event leaves other rows alone.
      if (Row == 0) H *= 2;
    }
  } twice;
  // Column "n" holds a number wider than its header, row "r" one line.
  auto table = [&](Extended AddWidth, Extended AddHeight, bool Event) {
    auto cross = std::make_unique<TvlxCrossView>(nullptr);
    cross->SetAddWidth(AddWidth);
    cross->SetAddHeight(AddHeight);
    if (Event) cross->OnBeforeCalcHeight = TvlxOnCalcHeightEvent(&twice, &Double::Height);
    cross->BeginMatrix();
    cross->AddValue(Values{"r"}, Values{"n"}, Values{123456789});
    cross->AddValue(Values{"s"}, Values{"n"}, Values{1});
    cross->EndMatrix();
    return cross;
  };
  // Width of the first column leaf, column "n".
  auto width = [](TvlxCustomCrossView& Cross) {
    return Cross.ColumnHeader()->TerminalItems()[0]->Bounds().Right;
  };
  auto height = [](TvlxCustomCrossView& Cross, int Row) {
    return Cross.RowHeader()->TerminalItems()[size_t(Row)]->Bounds().Bottom;
  };
  // The plain table is the yardstick. Comparing with it avoids fixed pixel sizes, which would
  // depend on the fonts of the machine.
  auto plain = table(0, 0, false);
  auto added = table(25, 10, false);
  EXPECT_EQ(width(*added), width(*plain) + 25);
  EXPECT_EQ(height(*added, 0), height(*plain, 0) + 10);
  auto doubled = table(0, 0, true);
  // Row "r" is doubled through the reference parameter, while row "s" keeps its plain height.
  EXPECT_EQ(height(*doubled, 0), 2 * height(*plain, 0));
  EXPECT_EQ(height(*doubled, 1), height(*plain, 1));
}

TEST_F(CrossView, CornerCaptionsShareHeightsAndWidthsWithTheRowLevels)
{
  // Two row levels under captions; the column level is one line high.
  auto table = [](const QString& First, const QString& Second) {
    auto cross = std::make_unique<TvlxCrossView>(nullptr);
    cross->SetRowLevels(2);
    // With two row levels, corner memos 3 and 4 are the captions above the first and second level.
    cross->CornerMemos()[3]->SetText(First);
    cross->CornerMemos()[4]->SetText(Second);
    cross->BeginMatrix();
    cross->AddValue(Values{"North", "Oslo and its surroundings"}, Values{2020}, Values{1});
    cross->AddValue(Values{"South", "Rome"}, Values{2020}, Values{2});
    cross->EndMatrix();
    return cross;
  };
  // The first caption is wide and three lines high, the second narrow and
  // two lines high: they end together with the column level (before, each
  // taller caption added its own excess to the level).
  auto cross =
      table(QStringLiteral("The region of the sale\r\nsecond line\r\nthird line"), QStringLiteral("C\r\nD"));
  const TvlxCrossHeader& corner = *cross->Corner();
  ASSERT_EQ(corner.Count(), 2);
  const TvlxCrossHeader& first = *corner.Items(0);
  const TvlxCrossHeader& second = *corner.Items(1);
  const TvlxCrossHeader& year = *cross->ColumnHeader()->TerminalItems()[0];
  // Both captions start and end with the year's cell, although one has three lines and the other
  // two; the tallest decides the height they share.
  EXPECT_EQ(first.Bounds().Top, year.Bounds().Top);
  EXPECT_EQ(second.Bounds().Top, year.Bounds().Top);
  EXPECT_EQ(first.Bounds().Bottom, year.Bounds().Bottom);
  EXPECT_EQ(second.Bounds().Bottom, year.Bounds().Bottom);
  // Against one-line captions the year's cell must have grown, which shows that equal bottoms were
  // not reached by cutting the captions.
  EXPECT_GT(
      year.Bounds().Bottom,
      table(QStringLiteral("A"), QStringLiteral("B"))->ColumnHeader()->TerminalItems()[0]->Bounds().Bottom);

  // The wide caption widens the first level; the narrow one takes the
  // width of the second.
  const TvlxCrossHeader& north = *cross->RowHeader()->Items(0);
  // "Oslo and its surroundings" is the first child of "North", so it stands in the second level's
  // column of the row header.
  const TvlxCrossHeader& oslo = *north.Items(0);
  // Here the caption is wider than "North" and sets the width of the level. For the second level
  // the long row text is wider than "C" and sets the width for both.
  EXPECT_EQ(north.Bounds().Right, first.Bounds().Right);
  EXPECT_EQ(oslo.Bounds().Left, second.Bounds().Left);
  EXPECT_EQ(oslo.Bounds().Right, second.Bounds().Right);
  EXPECT_GT(north.Bounds().Right,
            table(QStringLiteral("A"), QStringLiteral("B"))->RowHeader()->Items(0)->Bounds().Right);
}

TEST_F(CrossView, RegisteredForReportAndDotMatrixPagesWithTheirEventTexts)
{
  const struct {
    TClass Class;
    int Image;
  } objects[] = {{TvlxCrossView::StaticClass(), 42}, {TvlxDBCrossView::StaticClass(), 49}};
  for (const auto& o : objects) {
    // Both classes must have an entry of their own, with its own button image, and be offered on
    // report and dot-matrix pages.
    const TvlxObjectItem* item = vlxObjectRegistry()->FindExact(o.Class);
    ASSERT_NE(item, nullptr) << o.Class->ClassName().toStdString();
    EXPECT_EQ(item->ButtonImageIndex, o.Image);
    EXPECT_EQ(item->Category, TvlxObjectCategories({ctReport, ctDMP}));
  }
  // The resource holds one declaration per script language, separated by line breaks; four are
  // expected, with PascalScript first and JScript last.
  const QStringList width =
      vlxGlobalResources().Get(QStringLiteral("TvlxCalcWidthEvent")).split(QStringLiteral("\r\n"));
  ASSERT_EQ(width.size(), 4);
  EXPECT_EQ(
      width[0],
      QStringLiteral("PascalScript=(ColumnIndex: Integer; ColumnValues: Variant; var Width: Extended);"));
  // Width is passed by reference, written "var" in PascalScript and "&" in JScript. Without that
  // mark a script could not hand a changed width back.
  EXPECT_EQ(width[3], QStringLiteral("JScript=(ColumnIndex, ColumnValues, &Width)"));
  EXPECT_TRUE(vlxGlobalResources()
                  .Get(QStringLiteral("TvlxPrintCellEvent"))
                  .startsWith(QStringLiteral("PascalScript=(Memo: TvlxMemoView;")));
}
