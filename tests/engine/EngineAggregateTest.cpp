// Aggregate totals in prepared reports: group footers, drill-down, page
// footers across pages and memos of data bands.
#include <gtest/gtest.h>

#include "EngineFixture.h"

using namespace velmora;
using velmora::test::Engine;
using velmora::test::Row;

namespace {

// Spliced into the calls below as their expression argument.
const QString kAmount = QStringLiteral("<Data.\"AMOUNT\">");

// Every band entry of every page whose name starts with prefix.
QStringList Bands(const Engine& t, const QString& prefix)
{
  // An entry reads "Name@top:texts". Cutting at the first colon drops name and position, while
  // later colons stay: a row showing "a1:" comes back as "a1:".
  QStringList result;
  for (int i = 0; i < t.PageCount(); ++i)
    for (const QString& s : t.Dump(i))
      if (s.startsWith(prefix)) result << s.section(u':', 1);
  return result;
}

}  // namespace

TEST_F(Engine, AggregatesInGroupFooters)
{
  // Group A has a Null amount, group B only Nulls (kept Null, not turned into 0).
  report->EngineOptions()->SetConvertNulls(false);
  // The rows are already sorted by GRP, so each group value forms one unbroken run and gets one
  // footer.
  AddData({{1, "a1", "A", "10"},
           {2, "a2", "A", ""},
           {3, "a3", "A", "20"},
           {4, "b1", "B", ""},
           {5, "b2", "B", ""},
           {6, "c1", "C", "5"}});
  auto* group = AddBand<TvlxGroupHeader>("GroupHeader1", 100, 20);
  group->SetCondition("<Data.\"GRP\">");
  auto* master = AddBand<TvlxMasterData>("MasterData1", 150, 20);
  master->SetDataSetName("Data");
  // An aggregate in the data band's own memo has no total: Null.
  AddMemo(master, "Memo1", "[Data.\"NAME\"]:[SUM(" + kAmount + ")]");
  auto* footer = AddBand<TvlxGroupFooter>("GroupFooter1", 200, 20);
  AddMemo(
      footer, "Memo2",
      QStringLiteral("[SUM(%1)] [AVG(%1)] [MIN(%1)] [MAX(%1)] [COUNT(MasterData1)] [COUNT()]").arg(kAmount),
      0, 18, 0, 600);

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  // Group A sums 10 + 20 = 30 and averages over the two rows with a value, 30 / 2 = 15, while
  // COUNT takes all 3 rows. The all-Null group B answers 0 for its totals but still counts 2 rows.
  EXPECT_EQ(Bands(*this, "GroupFooter1"), QStringList({"30 15 10 20 3 3", "0 0 0 0 2 2", "5 5 5 5 1 1"}));
  // The Null total prints as nothing after the colon.
  EXPECT_EQ(Bands(*this, "MasterData1").first(), "a1:");
}

TEST_F(Engine, CountOfCollapsedRowsNeedsTheInvisibleFlag)
{
  AddData({{1, "a1", "A", "1"}, {2, "a2", "A", "2"}, {3, "b1", "B", "3"}});
  auto* group = AddBand<TvlxGroupHeader>("GroupHeader1", 100, 20);
  group->SetCondition("<Data.\"GRP\">");
  group->SetDrillDown(true);  // collapsed unless the drill state says otherwise
  // Lets the footers of collapsed groups print, so their totals can be read although no data row
  // appears.
  group->SetShowFooterIfDrillDown(true);
  auto* master = AddBand<TvlxMasterData>("MasterData1", 150, 20);
  master->SetDataSetName("Data");
  auto* footer = AddBand<TvlxGroupFooter>("GroupFooter1", 200, 20);
  AddMemo(footer, "Memo1",
          QStringLiteral("[COUNT(MasterData1)] [COUNT(MasterData1, 1)] [SUM(%1)] [SUM(%1, MasterData1, 1)]")
              .arg(kAmount),
          0, 18, 0, 600);

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  EXPECT_TRUE(Bands(*this, "MasterData1").isEmpty());
  // Without flag 1 the collapsed rows leave count and sum at 0. With it group A gives 2 rows and 1
  // + 2 = 3, group B 1 row and 3.
  EXPECT_EQ(Bands(*this, "GroupFooter1"), QStringList({"0 2 0 3", "0 1 0 3"}));
}

TEST_F(Engine, RunningTotalInThePageFooter)
{
  std::vector<Row> rows;
  // With every amount 1, a sum equals the number of rows it covers, so sums and counts can be
  // checked against each other.
  for (int i = 1; i <= 100; ++i)
    rows.push_back({i, "x", "g", "1"});
  AddData(rows);
  AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetDataSetName("Data");
  auto* footer = AddBand<TvlxPageFooter>("PageFooter1", 300, 30);
  // The plain sum starts over on each page; flag 2 keeps the other two running across pages.
  AddMemo(footer, "Memo1",
          QStringLiteral("[SUM(%1)] [SUM(%1, MasterData1, 2)] [COUNT(MasterData1, 2)]").arg(kAmount), 0, 18,
          0, 600);
  auto* summary = AddBand<TvlxReportSummary>("ReportSummary1", 400, 20);
  AddMemo(summary, "Memo2", QStringLiteral("[SUM(%1)] [AVG(%1)]").arg(kAmount));

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 3);
  QStringList expected;
  int total = 0;
  for (int i = 0; i < 3; ++i) {
    // The expectation comes from the rows found on each page, not from a fixed layout. If two
    // pages held 40 rows each, their footers would read "40 40 40" and "40 80 80".
    const int onPage = CountBands(i, "MasterData1");
    total += onPage;
    expected << QStringLiteral("%1 %2 %2").arg(onPage).arg(total);
  }
  // Makes sure the page counts used above cover all the rows.
  EXPECT_EQ(total, 100);
  EXPECT_EQ(Bands(*this, "PageFooter1"), expected);
  // The page footers' resets do not touch the summary's own totals: 100 rows of 1 sum to 100 and
  // average 1.
  EXPECT_EQ(Bands(*this, "ReportSummary1"), QStringList({"100 1"}));
}
