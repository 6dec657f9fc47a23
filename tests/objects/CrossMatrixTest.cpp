// The cross-tab's matrix: key order, subtotal and grand-total insertion,
// cell accumulation and the two passes of total cells.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <vector>

#include "core/vlxMemo.h"
#include "objects/cross/vlxCrossHeader.h"
#include "objects/cross/vlxCrossView.h"
#include "platform/base/Variant.h"

using namespace velmora;

namespace {

using Values = std::vector<Variant>;

std::unique_ptr<TvlxCrossView> NewCross(int Rows, int Columns, int Cells)
{
  auto cross = std::make_unique<TvlxCrossView>(nullptr);
  cross->SetRowLevels(Rows);
  cross->SetColumnLevels(Columns);
  cross->SetCellLevels(Cells);
  cross->BeginMatrix();
  return cross;
}

// A key as text: levels joined by "/", "@@@" for totals.
QString KeyText(const Variant& Key)
{
  QStringList parts;
  for (int l = Key.LowBound(1); l <= Key.HighBound(1); ++l) {
    const Variant v = Key.GetElement({l});
    parts << (v.IsNull() ? QStringLiteral("Null") : VarToStr(v));
  }
  return parts.join(QLatin1Char('/'));
}

QStringList ColumnKeys(const TvlxCustomCrossView& Cross)
{
  QStringList keys;
  for (int i = 0; i < Cross.ColCount(); ++i)
    keys << KeyText(Cross.GetColumnIndexes(i));
  return keys;
}

QStringList RowKeys(const TvlxCustomCrossView& Cross)
{
  QStringList keys;
  for (int i = 0; i < Cross.RowCount(); ++i)
    keys << KeyText(Cross.GetRowIndexes(i));
  return keys;
}

}  // namespace

TEST(CrossMatrix, ColumnKeysGetSubtotalsAndGrandTotalInKeyOrder)
{
  auto cross = NewCross(1, 2, 1);
  cross->AddValue(Values{"r"}, Values{2020, 2}, Values{10});
  cross->AddValue(Values{"r"}, Values{2021, 1}, Values{20});
  cross->AddValue(Values{"r"}, Values{2020, 1}, Values{5});
  cross->EndMatrix();
  EXPECT_EQ(ColumnKeys(*cross),
            (QStringList{"2020/1", "2020/2", "2020/@@@", "2021/1", "2021/@@@", "@@@/@@@"}));
  std::vector<int> totals, grand;
  for (int i = 0; i < cross->ColCount(); ++i) {
    if (cross->IsTotalColumn(i)) totals.push_back(i);
    if (cross->IsGrandTotalColumn(i)) grand.push_back(i);
  }
  EXPECT_EQ(totals, (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(grand, (std::vector<int>{5}));
  // The data row, then its grand-total row.
  const int sums[] = {5, 10, 15, 20, 20, 35};
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(cross->GetValue(0, c, 0).AsInteger(), sums[c]) << c;
  EXPECT_EQ(cross->GetValue(1, 5, 0).AsInteger(), 35);
}

TEST(CrossMatrix, KeyOrderOfEachSortOrder)
{
  struct Case {
    TvlxCrossSortOrder Order;
    Values Keys;
    QStringList Expected;
  } cases[] = {
      {soAscending, {3, 1, 2}, {"1", "2", "3"}},
      {soDescending, {3, 1, 2}, {"3", "2", "1"}},
      {soNone, {3, 1, 2}, {"3", "1", "2"}},
      {soAscending, {3, Variant::Null(), 1}, {"Null", "1", "3"}},
      {soDescending, {3, Variant::Null(), 1}, {"3", "1", "Null"}},
      // Texts by our collation (lower case before upper case, accents after
      // the plain letter), not by their code units.
      {soAscending, {"b", "B", "a", "\u00e4", "A"}, {"a", "A", "\u00e4", "b", "B"}},
      // Numbers of different kinds and dates by value.
      {soAscending, {2.5, 1, Variant::FromDate(2)}, {"1", VarToStr(Variant::FromDate(2)), "2.5"}},
  };
  for (const Case& c : cases) {
    auto cross = NewCross(1, 1, 1);
    cross->SetShowRowTotal(false);
    cross->SetRowSort(0, c.Order);
    cross->BeginMatrix();
    for (const Variant& key : c.Keys)
      cross->AddValue(Values{key}, Values{"c"}, Values{1});
    cross->EndMatrix();
    EXPECT_EQ(RowKeys(*cross), c.Expected) << int(c.Order) << " " << c.Expected.join(' ').toStdString();
  }
}

TEST(CrossMatrix, NullKeysAreOneKeyAndEqualValuesOfOtherKindsToo)
{
  auto cross = NewCross(1, 1, 1);
  cross->SetSuppressNullRecords(false);
  cross->BeginMatrix();
  cross->AddValue(Values{Variant::Null()}, Values{1}, Values{1});
  cross->AddValue(Values{Variant::Null()}, Values{1.0}, Values{2});
  cross->AddValue(Values{Variant::Null()}, Values{Variant::FromCurrency(1)}, Values{3});
  cross->EndMatrix();
  EXPECT_EQ(RowKeys(*cross), (QStringList{"Null", "@@@"}));
  EXPECT_EQ(ColumnKeys(*cross), (QStringList{"1", "@@@"}));
  EXPECT_EQ(cross->GetValue(0, 0, 0).AsInteger(), 6);
}

TEST(CrossMatrix, GroupingKeepsKeysTogetherBehindTheirFirstLevel)
{
  auto cross = NewCross(2, 1, 1);
  cross->SetRowSort(0, soGrouping);
  cross->SetRowSort(1, soGrouping);
  cross->BeginMatrix();
  cross->AddValue(Values{"B", 1}, Values{"c"}, Values{1});
  cross->AddValue(Values{"A", 1}, Values{"c"}, Values{1});
  cross->AddValue(Values{"B", 2}, Values{"c"}, Values{1});
  cross->EndMatrix();
  EXPECT_EQ(RowKeys(*cross), (QStringList{"B/1", "B/2", "B/@@@", "A/1", "A/@@@", "@@@/@@@"}));
}

TEST(CrossMatrix, CellsAndTotalsOfTheFunctions)
{
  // One row, two columns; the grand-total column combines them.
  struct Case {
    TvlxCrossFunction Function;
    Values Cells;  // added to column "a" in turn; column "b" gets 4
    Variant Expected;
  } cases[] = {
      {cfAvg, {2}, 3.0},                      // (2 + 4) / 2
      {cfAvg, {1, 3}, 4.0},                   // the data cell holds 4: (4 + 4) / 2
      {cfCount, {5, Variant::Null(), 7}, 3},  // 2 in "a", 1 in "b"
      {cfSum, {5, Variant::Null(), 7}, 16},   // a Null adds nothing: 12 + 4
      {cfMin, {9}, 4},
      {cfMax, {9}, 9},
      {cfNone, {9}, Variant::Null()},
  };
  for (const Case& c : cases) {
    auto cross = NewCross(1, 1, 1);
    cross->SetCellFunctions(0, c.Function);
    for (const Variant& v : c.Cells)
      cross->AddValue(Values{"r"}, Values{"a"}, Values{v});
    cross->AddValue(Values{"r"}, Values{"b"}, Values{4});
    cross->EndMatrix();
    ASSERT_EQ(ColumnKeys(*cross), (QStringList{"a", "b", "@@@"}));
    const Variant total = cross->GetValue(0, 2, 0);
    if (c.Expected.IsNull())
      EXPECT_TRUE(total.IsNull()) << int(c.Function);
    else
      EXPECT_EQ(total, c.Expected) << int(c.Function) << " " << VarToStr(total).toStdString();
  }
  auto count = NewCross(1, 1, 1);
  count->SetCellFunctions(0, cfCount);
  for (const Variant& v : {Variant(5), Variant::Null(), Variant(7)})
    count->AddValue(Values{"r"}, Values{"a"}, Values{v});
  count->EndMatrix();
  EXPECT_EQ(count->GetValue(0, 0, 0).AsInteger(), 2);
}

TEST(CrossMatrix, AverageOfTheGrandTotalRowAtTheGrandTotalColumn)
{
  auto cross = NewCross(1, 1, 1);
  cross->SetCellFunctions(0, cfAvg);
  cross->AddValue(Values{"x"}, Values{"a"}, Values{2});
  cross->AddValue(Values{"x"}, Values{"b"}, Values{4});
  cross->AddValue(Values{"y"}, Values{"a"}, Values{6});
  cross->EndMatrix();
  // Rows x, y, grand total; columns a, b, grand total.
  EXPECT_EQ(cross->GetValue(0, 2, 0).AsDouble(), 3.0);
  EXPECT_EQ(cross->GetValue(2, 0, 0).AsDouble(), 4.0);
  EXPECT_EQ(cross->GetValue(2, 2, 0).AsDouble(), 4.0);  // (2 + 4 + 6) / 3
}

TEST(CrossMatrix, StringsJoinOnePerLine)
{
  for (bool duplicates : {false, true}) {
    auto cross = NewCross(1, 1, 1);
    cross->SetAllowDuplicates(duplicates);
    cross->SetCellFunctions(0, cfNone);
    for (const char* s : {"a", "b", "a"})
      cross->AddValue(Values{"r"}, Values{"c"}, Values{s});
    cross->EndMatrix();
    EXPECT_EQ(VarToStr(cross->GetValue(0, 0, 0)),
              duplicates ? QStringLiteral("a\r\nb\r\na") : QStringLiteral("a\r\nb"));
  }
}

TEST(CrossMatrix, AllNullRecordsAndInvalidCrossTabs)
{
  for (bool suppress : {true, false}) {
    auto cross = NewCross(1, 1, 1);
    cross->SetSuppressNullRecords(suppress);
    cross->BeginMatrix();
    cross->AddValue(Values{Variant::Null()}, Values{Variant::Null()}, Values{Variant::Null()});
    cross->EndMatrix();
    EXPECT_EQ(cross->RowCount(), suppress ? 0 : 2);
  }
  auto invalid = NewCross(1, 1, 1);
  invalid->SetCellLevels(0);
  try {
    invalid->AddValue(Values{1}, Values{1}, Values{});
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cross-tab is not valid"));
  }
  // A finished matrix takes no more values; without a matrix nothing happens.
  auto finished = NewCross(1, 1, 1);
  finished->AddValue(Values{1}, Values{1}, Values{1});
  finished->EndMatrix();
  finished->AddValue(Values{2}, Values{1}, Values{1});
  EXPECT_EQ(RowKeys(*finished), (QStringList{"1", "@@@"}));
}

TEST(CrossMatrix, SubtotalCaptionsAndHiddenTotals)
{
  auto cross = NewCross(1, 2, 1);
  cross->ColumnTotalMemos()[1]->SetText(QStringLiteral("Sum of [value]"));
  cross->BeginMatrix();
  cross->AddValue(Values{"r"}, Values{2020, 1}, Values{1});
  cross->AddValue(Values{"r"}, Values{2021, 1}, Values{1});
  cross->EndMatrix();
  QStringList captions;
  for (TvlxCrossHeader* node : cross->ColumnHeader()->TerminalItems())
    if (node->IsTotal()) captions << VarToStr(node->Value());
  EXPECT_EQ(captions, (QStringList{"Sum of 2020", "Sum of 2021", "Grand Total"}));

  // A hidden subtotal memo removes that level's subtotals, a hidden grand
  // total the grand total; without column fields there is one column.
  auto hidden = NewCross(1, 2, 1);
  hidden->ColumnTotalMemos()[1]->SetVisible(false);
  hidden->SetShowColumnTotal(false);
  hidden->BeginMatrix();
  hidden->AddValue(Values{"r"}, Values{2020, 1}, Values{1});
  hidden->AddValue(Values{"r"}, Values{2021, 1}, Values{1});
  hidden->EndMatrix();
  EXPECT_EQ(ColumnKeys(*hidden), (QStringList{"2020/1", "2021/1"}));
  EXPECT_TRUE(hidden->IsGrandTotalColumn(1));

  auto noColumns = NewCross(1, 0, 1);
  noColumns->AddValue(Values{"r"}, Values{}, Values{1});
  noColumns->AddValue(Values{"s"}, Values{}, Values{2});
  noColumns->EndMatrix();
  EXPECT_EQ(ColumnKeys(*noColumns), (QStringList{"Null"}));
  EXPECT_EQ(noColumns->GetValue(2, 0, 0).AsInteger(), 3);
}
