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

// Opens a matrix after the three level counts are set, so a test can call AddValue straight away.
// Tests that then change sort orders or Null suppression call BeginMatrix again before adding
// records. The cross-tab has no parent, so no report or page is involved.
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
  // The key is a one-dimensional variant array with one element per level. Looping between its own
  // bounds keeps this independent of the index base; the subtotal of 2020 over two levels gives
  // "2020/@@@".
  for (int l = Key.LowBound(1); l <= Key.HighBound(1); ++l) {
    const Variant v = Key.GetElement({l});
    // Null gets a word of its own, because VarToStr turns it into an empty text and a Null key
    // could not be told from an empty one in the expected lists.
    parts << (v.IsNull() ? QStringLiteral("Null") : VarToStr(v));
  }
  return parts.join(QLatin1Char('/'));
}

// Lists the columns in matrix order with the total columns in their places, so one list comparison
// checks sorting and total insertion together.
QStringList ColumnKeys(const TvlxCustomCrossView& Cross)
{
  QStringList keys;
  for (int i = 0; i < Cross.ColCount(); ++i)
    keys << KeyText(Cross.GetColumnIndexes(i));
  return keys;
}

// The row counterpart of ColumnKeys; an expected list normally ends with the grand-total row.
QStringList RowKeys(const TvlxCustomCrossView& Cross)
{
  QStringList keys;
  for (int i = 0; i < Cross.RowCount(); ++i)
    keys << KeyText(Cross.GetRowIndexes(i));
  return keys;
}

}  // namespace

// One triple of row values, column values and one cell value.
struct Triple {
  // One value per row level, outermost first, as AddValue takes them.
  Values Rows;
  // One value per column level; {2020, 2} is the value 2 inside the group 2020.
  Values Columns;
  Variant Cell;
};

TEST(CrossMatrix, KeyOrderTotalsAndCellsOfEachCase)
{
  const Variant null = Variant::Null();
  struct Case {
    const char* What;
    int RowLevels, ColumnLevels;
    TvlxCrossSortOrder RowSort;  // of every row level
    TvlxCrossFunction Function;
    std::vector<Triple> Triples;
    QStringList RowKeys;
    // Left empty where a case is only about rows; the comparison is then skipped.
    QStringList ColumnKeys;
    // Indexes of subtotal and grand-total columns together, skipped when empty. In the first case
    // they are 2 (2020/@@@), 4 (2021/@@@) and 5 (@@@/@@@).
    std::vector<int> TotalColumns;
    Values FirstRow;  // the cells of row 0, column by column; unchecked when empty
    Variant Corner;   // the cell of the last row and column (grand totals)
  } cases[] = {
      {"two ascending column levels",
       1,
       2,
       soAscending,
       cfSum,
       {{{"r"}, {2020, 2}, 10}, {{"r"}, {2021, 1}, 20}, {{"r"}, {2020, 1}, 5}},
       {"r", "@@@"},
       {"2020/1", "2020/2", "2020/@@@", "2021/1", "2021/@@@", "@@@/@@@"},
       {2, 4, 5},
       {5, 10, 15, 20, 20, 35},
       35},
      {"ascending",
       1,
       1,
       soAscending,
       cfSum,
       {{{3}, {"c"}, 1}, {{1}, {"c"}, 1}, {{2}, {"c"}, 1}},
       {"1", "2", "3", "@@@"},
       {"c", "@@@"},
       {1},
       {},
       3},
      {"descending",
       1,
       1,
       soDescending,
       cfSum,
       {{{3}, {"c"}, 1}, {{1}, {"c"}, 1}, {{2}, {"c"}, 1}},
       {"3", "2", "1", "@@@"},
       {"c", "@@@"},
       {1},
       {},
       3},
      {"first appearance",
       1,
       1,
       soNone,
       cfSum,
       {{{3}, {"c"}, 1}, {{1}, {"c"}, 1}, {{2}, {"c"}, 1}},
       {"3", "1", "2", "@@@"},
       {"c", "@@@"},
       {1},
       {},
       3},
      {"Null first when ascending",
       1,
       1,
       soAscending,
       cfSum,
       {{{3}, {"c"}, 1}, {{null}, {"c"}, 1}, {{1}, {"c"}, 1}},
       {"Null", "1", "3", "@@@"},
       {},
       {},
       {},
       3},
      {"Null last when descending",
       1,
       1,
       soDescending,
       cfSum,
       {{{3}, {"c"}, 1}, {{null}, {"c"}, 1}, {{1}, {"c"}, 1}},
       {"3", "1", "Null", "@@@"},
       {},
       {},
       {},
       3},
      // Texts by our collation (lower case before upper case, accents after
      // the plain letter), not by their code units.
      {"texts",
       1,
       1,
       soAscending,
       cfSum,
       {{{"b"}, {"c"}, 1}, {{"B"}, {"c"}, 1}, {{"a"}, {"c"}, 1}, {{"\u00e4"}, {"c"}, 1}, {{"A"}, {"c"}, 1}},
       {"a", "A", "\u00e4", "b", "B", "@@@"},
       {},
       {},
       {},
       5},
      // Numbers of different kinds and dates by value.
      {"numbers and dates",
       1,
       1,
       soAscending,
       cfSum,
       {{{2.5}, {"c"}, 1}, {{1}, {"c"}, 1}, {{Variant::FromDate(2)}, {"c"}, 1}},
       {"1", VarToStr(Variant::FromDate(2)), "2.5", "@@@"},
       {},
       {},
       {},
       3},
      // A text that is no number against a number: by their texts, digits
      // first (before, the comparison raised and the value was lost).
      {"texts and numbers",
       1,
       1,
       soAscending,
       cfSum,
       {{{"b"}, {"c"}, 1}, {{10}, {"c"}, 1}, {{"a"}, {"c"}, 1}, {{2}, {"c"}, 1}},
       {"2", "10", "a", "b", "@@@"},
       {},
       {},
       {},
       4},
      {"grouping",
       2,
       1,
       soGrouping,
       cfSum,
       {{{"B", 1}, {"c"}, 1}, {{"A", 1}, {"c"}, 1}, {{"B", 2}, {"c"}, 1}},
       {"B/1", "B/2", "B/@@@", "A/1", "A/@@@", "@@@/@@@"},
       {},
       {},
       {},
       3},
      {"average of the cells 2 and 4",
       1,
       1,
       soAscending,
       cfAvg,
       {{{"r"}, {"a"}, 2}, {{"r"}, {"b"}, 4}},
       {"r", "@@@"},
       {"a", "b", "@@@"},
       {2},
       {2, 4, 3.0},
       3.0},
      {"count of 5, Null and 7",
       1,
       1,
       soAscending,
       cfCount,
       {{{"r"}, {"a"}, 5}, {{"r"}, {"a"}, null}, {{"r"}, {"a"}, 7}},
       {"r", "@@@"},
       {"a", "@@@"},
       {1},
       {2, 2},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // There is one cell level in every case, which is why a Triple carries a single cell value.
    auto cross = NewCross(c.RowLevels, c.ColumnLevels, 1);
    for (int l = 0; l < c.RowLevels; ++l)
      cross->SetRowSort(l, c.RowSort);
    cross->SetCellFunctions(0, c.Function);
    // Starts the matrix afresh now that the sort orders and the function are set, in place of the
    // one NewCross opened.
    cross->BeginMatrix();
    for (const Triple& t : c.Triples)
      cross->AddValue(t.Rows, t.Columns, Values{t.Cell});
    // The records arrive unsorted; every check below reads the finished matrix, with its order
    // settled and its totals present.
    cross->EndMatrix();
    EXPECT_EQ(RowKeys(*cross), c.RowKeys);
    if (!c.ColumnKeys.isEmpty()) {
      EXPECT_EQ(ColumnKeys(*cross), c.ColumnKeys);
    }
    if (!c.TotalColumns.empty()) {
      std::vector<int> totals;
      for (int i = 0; i < cross->ColCount(); ++i)
        if (cross->IsTotalColumn(i)) totals.push_back(i);
      EXPECT_EQ(totals, c.TotalColumns);
    }
    // The last column must be the grand total and its neighbour must not. With two column levels
    // the neighbour is the subtotal 2021/@@@, so this also separates subtotals from the grand
    // total.
    EXPECT_TRUE(cross->IsGrandTotalColumn(cross->ColCount() - 1));
    EXPECT_FALSE(cross->IsGrandTotalColumn(cross->ColCount() - 2));
    // In the first case the row reads 5, 10, then the 2020 subtotal 15, then 20, its 2021 subtotal
    // 20, and the grand total 35. Subtotals must not be added again: summing every cell before the
    // last would give 70.
    for (size_t i = 0; i < c.FirstRow.size(); ++i)
      EXPECT_EQ(cross->GetValue(0, int(i), 0), c.FirstRow[i]) << "column " << i;
    // The corner combines every record: 10 + 20 + 5 = 35 for the sum, (2 + 4) / 2 = 3 for the
    // average, and 2 for the count of 5, Null and 7, since Null is not counted.
    EXPECT_EQ(cross->GetValue(cross->RowCount() - 1, cross->ColCount() - 1, 0), c.Corner);
  }
}

TEST(CrossMatrix, NullKeysAreOneKeyAndEqualValuesOfOtherKindsToo)
{
  auto cross = NewCross(1, 1, 1);
  // Every record here has a Null row key, so suppression is switched off to keep it out of what
  // this test checks.
  cross->SetSuppressNullRecords(false);
  cross->BeginMatrix();
  cross->AddValue(Values{Variant::Null()}, Values{1}, Values{1});
  cross->AddValue(Values{Variant::Null()}, Values{1.0}, Values{2});
  cross->AddValue(Values{Variant::Null()}, Values{Variant::FromCurrency(1)}, Values{3});
  cross->EndMatrix();
  EXPECT_EQ(RowKeys(*cross), (QStringList{"Null", "@@@"}));
  // The integer 1, the floating-point 1.0 and the currency 1 compare equal and share one column.
  EXPECT_EQ(ColumnKeys(*cross), (QStringList{"1", "@@@"}));
  // All three records meet in a single cell: 1 + 2 + 3 = 6.
  EXPECT_EQ(cross->GetValue(0, 0, 0).AsInteger(), 6);
}

TEST(CrossMatrix, NullAndAnEmptyTextAreTwoRowsOfTheHeaderToo)
{
  // Both read as an empty text; the header tree kept one node for the two
  // rows, and every row after them showed the cells of the row before.
  for (TvlxCrossSortOrder order : {soAscending, soNone}) {
    auto cross = NewCross(1, 1, 1);
    // Both orders put Null, the empty text and "x" in rows 0, 1 and 2: ascending by comparison,
    // soNone because they are added in that order.
    cross->SetRowSort(0, order);
    cross->BeginMatrix();
    cross->AddValue(Values{Variant::Null()}, Values{"c"}, Values{1});
    cross->AddValue(Values{""}, Values{"c"}, Values{2});
    cross->AddValue(Values{"x"}, Values{"c"}, Values{4});
    cross->EndMatrix();
    const std::vector<TvlxCrossHeader*> rows = cross->RowHeader()->TerminalItems();
    // The leaves of the row header must match the matrix rows one to one, here three keys and the
    // grand total. It is an assertion that stops the test because rows[2] is read next.
    ASSERT_EQ(rows.size(), size_t(cross->RowCount())) << int(order);
    EXPECT_EQ(VarToStr(rows[2]->Value()), QStringLiteral("x"));
    // FIndex leads from a header leaf back to its matrix row. If two rows shared one node, "x"
    // would show a neighbour's value instead of its own 4.
    EXPECT_EQ(cross->GetValue(rows[2]->FIndex, 0, 0).AsInteger(), 4);
    // Row 3 is the grand total, 1 + 2 + 4.
    EXPECT_EQ(cross->GetValue(3, 0, 0).AsInteger(), 7);
  }
}

TEST(CrossMatrix, CellsAndTotalsOfTheFunctions)
{
  // One row, two columns; the grand-total column combines them.
  struct Case {
    TvlxCrossFunction Function;
    // Several values land in the same cell, so the function first works inside the cell and then
    // again across columns "a" and "b".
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
    // Fixes the position of the grand-total column before index 2 is read below.
    ASSERT_EQ(ColumnKeys(*cross), (QStringList{"a", "b", "@@@"}));
    const Variant total = cross->GetValue(0, 2, 0);
    // cfNone combines nothing across columns, so its total stays Null and is tested with IsNull
    // instead of by value.
    if (c.Expected.IsNull())
      EXPECT_TRUE(total.IsNull()) << int(c.Function);
    else
      EXPECT_EQ(total, c.Expected) << int(c.Function) << " " << VarToStr(total).toStdString();
  }
}

// The record y/b is left out on purpose: the totals must divide by the cells that hold a value,
// not by rows times columns.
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
  // Column "a" over both rows: (2 + 6) / 2 = 4.
  EXPECT_EQ(cross->GetValue(2, 0, 0).AsDouble(), 4.0);
  // Averaging the row averages 3 and 6 would give 4.5, and counting the empty cell y/b would give
  // 12 / 4 = 3; only the average over the three filled cells gives 4.
  EXPECT_EQ(cross->GetValue(2, 2, 0).AsDouble(), 4.0);  // (2 + 4 + 6) / 3
}

TEST(CrossMatrix, StringsJoinOnePerLine)
{
  for (bool duplicates : {false, true}) {
    auto cross = NewCross(1, 1, 1);
    cross->SetAllowDuplicates(duplicates);
    // With cfNone the texts added to one cell are collected instead of being calculated with.
    cross->SetCellFunctions(0, cfNone);
    for (const char* s : {"a", "b", "a"})
      cross->AddValue(Values{"r"}, Values{"c"}, Values{s});
    cross->EndMatrix();
    // Without duplicates the second "a" is dropped although "b" stands between the two, so the
    // check covers the whole cell and not just the line before. No line break follows the last
    // text.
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
    // A suppressed record leaves no rows, not even a grand total. Kept, it gives two: the Null row
    // and the grand total.
    EXPECT_EQ(cross->RowCount(), suppress ? 0 : 2);
  }
  auto invalid = NewCross(1, 1, 1);
  // Zero cell levels make the cross-tab invalid although a matrix is already open; the error is
  // expected from AddValue, which is passed a matching empty cell list.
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
  // The value for row 2 arrives after EndMatrix and is ignored without an error, so the keys still
  // show only row 1 and its grand total.
  finished->AddValue(Values{2}, Values{1}, Values{1});
  EXPECT_EQ(RowKeys(*finished), (QStringList{"1", "@@@"}));
}

TEST(CrossMatrix, SubtotalCaptionsAndHiddenTotals)
{
  auto cross = NewCross(1, 2, 1);
  // Element 0 is the grand-total memo; element 1 serves the subtotals that close each first-level
  // value. "[value]" is replaced by that value, so one memo yields "Sum of 2020" and "Sum of
  // 2021".
  cross->ColumnTotalMemos()[1]->SetText(QStringLiteral("Sum of [value]"));
  cross->BeginMatrix();
  cross->AddValue(Values{"r"}, Values{2020, 1}, Values{1});
  cross->AddValue(Values{"r"}, Values{2021, 1}, Values{1});
  cross->EndMatrix();
  QStringList captions;
  // Total nodes are leaves of the header tree, so filtering the leaves finds subtotals and the
  // grand total in column order.
  for (TvlxCrossHeader* node : cross->ColumnHeader()->TerminalItems())
    if (node->IsTotal()) captions << VarToStr(node->Value());
  EXPECT_EQ(captions, (QStringList{"Sum of 2020", "Sum of 2021", "Grand Total"}));

  // A hidden subtotal memo removes that level's subtotals, a hidden grand
  // total the grand total; without column fields there is one column.
  auto hidden = NewCross(1, 2, 1);
  // Subtotals are hidden through their memo, the grand total through a property of the cross-tab.
  // Both are set before BeginMatrix.
  hidden->ColumnTotalMemos()[1]->SetVisible(false);
  hidden->SetShowColumnTotal(false);
  hidden->BeginMatrix();
  hidden->AddValue(Values{"r"}, Values{2020, 1}, Values{1});
  hidden->AddValue(Values{"r"}, Values{2021, 1}, Values{1});
  hidden->EndMatrix();
  EXPECT_EQ(ColumnKeys(*hidden), (QStringList{"2020/1", "2021/1"}));
  // The last column answers true even though its key is 2021/1 and no grand-total column exists.
  EXPECT_TRUE(hidden->IsGrandTotalColumn(1));

  // With no column levels the column values are an empty list.
  auto noColumns = NewCross(1, 0, 1);
  noColumns->AddValue(Values{"r"}, Values{}, Values{1});
  noColumns->AddValue(Values{"s"}, Values{}, Values{2});
  noColumns->EndMatrix();
  // The one column has the key Null, and no grand-total column is added beside it.
  EXPECT_EQ(ColumnKeys(*noColumns), (QStringList{"Null"}));
  // Row 2 is the grand total of "r" and "s": 1 + 2 = 3.
  EXPECT_EQ(noColumns->GetValue(2, 0, 0).AsInteger(), 3);
}
