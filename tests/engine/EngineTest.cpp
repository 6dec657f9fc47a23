// The report engine: small templates over in-memory datasets, prepared
// through the report and checked in the prepared pages (page count, which
// bands and texts are on which page, their tops).
#include <gtest/gtest.h>

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "EngineFixture.h"
#include "core/vlxDialogControl.h"
#include "core/vlxVariables.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/StdCtrls.h"

using namespace velmora;
using namespace velmora::test;

// Builds a small template for each test, runs PrepareReport on it and compares the result with
// expected text. The fixture's dumps give the data: Dump lists a page's bands as "name@top:texts",
// Band picks one of them by name, Places gives "name@left,top", and Sequence drops the tops and
// joins the pages. A band's place in the template comes from its top, the first number given to
// AddBand, and not from the order of the calls. Tests with several variants call TearDown and
// SetUp themselves before each one, so data, options and bands are set again after that. Checks
// that read pages follow an assertion on PrepareReport or on the page count where a failure would
// make them meaningless.
TEST_F(Engine, BrokenTemplatesGiveTheirErrorsAndNoPages)
{
  // One broken template: Build adds its bands to an empty fixture, and Error is the text the
  // report's error list has to contain.
  struct Case {
    const char* Name;
    std::function<void(Engine&)> Build;
    const char* Error;
  };
  const std::vector<Case> cases = {
      {"group without data band",
       [](Engine& t) {
         // No data band exists at all, so the group has nothing to enclose. The condition is set,
         // which leaves the absent data band as the error to be reported.
         auto* g = t.AddBand<TvlxGroupHeader>("GroupHeader1", 200, 20);
         g->SetCondition("1");
       },
       "No data band for the group GroupHeader1"},
      {"footer above its data band",
       [](Engine& t) {
         // The footer's top of 100 puts it before the data band at 200. A footer attaches to a
         // data band above it, so this one stays unconnected, although a data band exists further
         // down.
         t.AddBand<TvlxFooter>("Footer1", 100, 20);
         t.AddBand<TvlxMasterData>("MasterData1", 200, 20)->SetRowCount(1);
       },
       "Unconnected header/footer Footer1"},
      {"group footer without header",
       [](Engine& t) {
         t.AddBand<TvlxMasterData>("MasterData1", 100, 20)->SetRowCount(1);
         t.AddBand<TvlxGroupFooter>("GroupFooter1", 200, 20);
       },
       "No group header for GroupFooter1"},
      {"detail above every master",
       [](Engine& t) {
         // Both bands are valid on their own; it is the tops that are wrong. A detail at 100 has
         // no master above it to belong to, and the master at 200 comes too late.
         t.AddBand<TvlxDetailData>("DetailData1", 100, 20)->SetRowCount(1);
         t.AddBand<TvlxMasterData>("MasterData1", 200, 20)->SetRowCount(1);
       },
       "Incorrect band position: DetailData1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The test framework has already called SetUp once and calls TearDown once more at the end, so
    // tearing down first keeps the calls paired: SetUp, then TearDown and SetUp per case, then
    // TearDown.
    TearDown();
    SetUp();
    c.Build(*this);
    EXPECT_FALSE(report->PrepareReport());
    // Looks for the text inside the list instead of comparing the whole list, so further lines or
    // a prefix around the message do not matter.
    EXPECT_TRUE(report->Errors()->Text().contains(QString::fromUtf8(c.Error)))
        << report->Errors()->Text().toStdString();
    // The error has to stop the run before a page is made. Compare the test with two bands at one
    // position, where an error is listed and the page is still produced.
    EXPECT_EQ(PageCount(), 0);
  }
}

// A page header is printed before the number of pages is known, so the total in it can only be
// right when the report is run twice. The rest checks how 100 rows are spread: 48 + 48 + 4.
TEST_F(Engine, ListReportRowsPerPageAndTotalPagesWithDoublePass)
{
  AddData(Numbered(100));
  // Without the second pass the first page's header could not say "of 3", since two pages are
  // still to come when it is printed.
  report->EngineOptions()->SetDoublePass(true);
  auto* header = AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
  AddMemo(header, "Memo1", "[Page#] of [TotalPages#]");
  // A second memo in the same band. The dump joins the texts of a band with "|", which is why the
  // header is expected as "1 of 3|3".
  AddMemo(header, "Memo4", "[TotalPages]", 20);
  AddFieldMaster("MasterData1", 100, "N", "Memo2");
  auto* footer = AddBand<TvlxPageFooter>("PageFooter1", 300, 30);
  AddMemo(footer, "Memo3", "footer");

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  // (printable - header 40 - footer 30) / 20 rows per page.
  const int perPage = int((kA4Printable - 70) / 20);
  // The literal numbers below rest on 48 rows per page. If the page size or a band height changes,
  // this stops the test before those numbers fail one by one.
  ASSERT_EQ(perPage, 48);
  ASSERT_EQ(PageCount(), 3);
  const int expected[] = {48, 48, 4};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CountBands(i, "MasterData1"), expected[i]);
    EXPECT_EQ(Band(i, "PageHeader1"), QStringLiteral("PageHeader1@0:%1 of 3|3").arg(i + 1));
    EXPECT_EQ(CountBands(i, "PageFooter1"), 1);
  }
  const QStringList first = Dump(0);
  EXPECT_TRUE(first.contains("MasterData1@40:1")) << first.join('\n').toStdString();
  // Row 48 has its top at 40 + 47 * 20 = 980 and ends at 1000; another row would end at 1020 and
  // run into the page footer.
  EXPECT_TRUE(first.contains("MasterData1@980:48"));
  // The rows go on with 49 directly under the repeated page header.
  EXPECT_TRUE(Dump(1).contains("MasterData1@40:49"));
  // The last page holds four rows, which end at 40 + 4 * 20 = 120, yet the page footer stands at
  // the bottom of the printable height and not below the rows.
  EXPECT_EQ(Band(2, "PageFooter1"), QStringLiteral("PageFooter1@%1:footer").arg(kA4Printable - 30));
}

// Pins the edge of the free-space check: a band as high as the space left stays, and one slightly
// higher moves to a new page.
TEST_F(Engine, BandThatExactlyFillsTheFreeSpaceStays)
{
  // The extra height goes into both rows, so with 0.01 the second row ends 0.02 below the limit.
  // That is small for a page but must not be taken for rounding.
  for (const Extended extra : {0.0, 0.01}) {
    SCOPED_TRACE(extra);
    TearDown();
    SetUp();
    AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
    auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
    master->SetRowCount(2);
    AddBand<TvlxPageFooter>("PageFooter1", 300, 30);
    auto* title = AddBand<TvlxReportTitle>("ReportTitle1", 50, 20);
    (void)title;
    // Title 20 after the header, then the rows: the second row exactly fills.
    master->SetHeight((kA4Printable - 70 - 20) / 2 + extra);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
    EXPECT_EQ(PageCount(), extra == 0 ? 1 : 2);
  }
}

namespace {

// Bands of every page in order, as "name:texts", pages separated by "--".
QStringList Sequence(const Engine& t)
{
  QStringList result;
  for (int i = 0; i < t.PageCount(); ++i) {
    // The separator goes before each page except the first, so a page without bands still shows
    // up, as a "--" with nothing between it and the next one.
    if (i > 0) result << QStringLiteral("--");
    for (const QString& s : t.Dump(i)) {
      // The colon is searched from the "@" on, and what follows it is kept whole, so colons inside
      // the texts survive. "MasterData1@40:1" becomes "MasterData1:1".
      const qsizetype at = s.indexOf(u'@'), colon = s.indexOf(u':', at);
      result << s.left(at) + s.mid(colon);
    }
  }
  return result;
}

}  // namespace

// Group A has two records and group B one. That shows the footer's totals for A and the hidden
// footer for B in a single run.
TEST_F(Engine, GroupsFootersAndSingleRecordGroups)
{
  // A row is number, name, group and amount; the amount is given as text.
  AddData({{1, "a", "A", "1"}, {2, "b", "A", "2"}, {3, "c", "B", "3"}});
  AddFieldGroup("GroupHeader1", 100, "GRP", "Memo1");
  auto* master = AddBand<TvlxMasterData>("MasterData1", 130, 20);
  master->SetDataSetName("Data");
  // The line number with "#" is not restarted by a new group: the only row of group B prints 3.
  AddMemo(master, "Memo2", "[Data.\"NAME\"] [Line#]");
  auto* footer = AddBand<TvlxGroupFooter>("GroupFooter1", 160, 20);
  // Drops the footer of a group with one record, so nothing follows "c 3" in the expected list.
  footer->SetHideIfSingleDataRecord(true);
  // For group A this gives 1 + 2 = 3 and two rows, printed as "3 2".
  AddMemo(footer, "Memo3", "[SUM(<Data.\"AMOUNT\">)] [COUNT(MasterData1)]");

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  EXPECT_EQ(Sequence(*this), QStringList({"GroupHeader1:A", "MasterData1:a 1", "MasterData1:b 2",
                                          "GroupFooter1:3 2", "GroupHeader1:B", "MasterData1:c 3"}));
}

TEST_F(Engine, NestedGroupsBreakOnlyWhereTheyChange)
{
  // The last row keeps the name "y" of the row before it but changes the outer group. The inner
  // group has to break there too, although its own value is the same.
  AddData({{1, "x", "A", "1"}, {2, "x", "A", "2"}, {3, "y", "A", "3"}, {4, "y", "B", "4"}});
  AddFieldGroup("GroupHeader1", 100, "GRP", "Memo1");
  AddFieldGroup("GroupHeader2", 130, "NAME", "Memo2");
  AddFieldMaster("MasterData1", 160, "N", "Memo3");
  // Footers pair with the headers from the inside out: the first one below the data closes the
  // inner group, the next one the outer group.
  auto* innerFooter = AddBand<TvlxGroupFooter>("GroupFooter2", 190, 20);
  AddMemo(innerFooter, "Memo4", "[SUM(<Data.\"AMOUNT\">)]");
  auto* outerFooter = AddBand<TvlxGroupFooter>("GroupFooter1", 220, 20);
  AddMemo(outerFooter, "Memo5", "[SUM(<Data.\"AMOUNT\">)]");

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  // Each footer sums its own group and starts again after it: the inner ones give 1 + 2 = 3, then
  // 3, then 4, and the outer ones 6 and 4. Where both groups end, the inner footer is printed
  // first.
  EXPECT_EQ(
      Sequence(*this),
      QStringList({"GroupHeader1:A", "GroupHeader2:x", "MasterData1:1", "MasterData1:2", "GroupFooter2:3",
                   "GroupHeader2:y", "MasterData1:3", "GroupFooter2:3", "GroupFooter1:6", "GroupHeader1:B",
                   "GroupHeader2:y", "MasterData1:4", "GroupFooter2:4", "GroupFooter1:4"}));
}

// Runs one template twice: first with every group collapsed, then with the first one opened
// through the drill state.
TEST_F(Engine, CollapsedDrillDownGroupShowsHeadersAndCountsHiddenRows)
{
  AddData({{1, "a", "A", "1"}, {2, "b", "A", "2"}, {3, "c", "B", "3"}});
  auto* group = AddFieldGroup("GroupHeader1", 100, "GRP", "Memo1");
  group->SetDrillDown(true);
  // Keeps the footer of a collapsed group; the group would otherwise leave just its header, and
  // the count of hidden rows could not be seen.
  group->SetShowFooterIfDrillDown(true);
  AddFieldMaster("MasterData1", 130, "NAME", "Memo2");
  auto* footer = AddBand<TvlxGroupFooter>("GroupFooter1", 160, 20);
  // The 1 as second argument includes rows that are not printed. Group A therefore counts 2 while
  // none of its rows is on the page.
  AddMemo(footer, "Memo3", "[COUNT(MasterData1,1)]");
  // The template stays as it is between the two preparations.
  report->EngineOptions()->SetDestroyForms(false);

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  EXPECT_EQ(Sequence(*this),
            QStringList({"GroupHeader1:A", "GroupFooter1:2", "GroupHeader1:B", "GroupFooter1:1"}));

  // The first group expanded by its drill name.
  report->DrillState()->Add("GroupHeader1.1");
  // The pages of the first run must be gone after this one: the sequence is compared as a whole,
  // and a page left over would appear in it.
  ASSERT_TRUE(report->PrepareReport(true)) << report->Errors()->Text().toStdString();
  EXPECT_EQ(Sequence(*this), QStringList({"GroupHeader1:A", "MasterData1:a", "MasterData1:b",
                                          "GroupFooter1:2", "GroupHeader1:B", "GroupFooter1:1"}));
}

// A data band without a dataset is driven by its row count alone, and the line number still counts
// its rows.
TEST_F(Engine, RowCountWithoutDataset)
{
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetRowCount(3);
  AddMemo(master, "Memo1", "[Line#]");
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  EXPECT_EQ(Sequence(*this), QStringList({"MasterData1:1", "MasterData1:2", "MasterData1:3"}));
}

// Covers one sum in four places: a data band, the report's footer, a page footer that restarts per
// page and a page footer that runs on. The totals are 0 for the Null row, 3 for row 2 and 98 for
// the other rows, 101 in all.
TEST_F(Engine, AggregatesInFootersAndARunningPageTotal)
{
  std::vector<Row> rows = Numbered(100);
  rows[0].Amount = "";  // a Null amount is skipped
  rows[1].Amount = "3";
  AddData(rows);
  // The Null has to remain a Null for the average. Taken as a zero it would count as a value and
  // give 101 / 100 instead of the expected 101 / 99.
  report->EngineOptions()->SetConvertNulls(false);
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetDataSetName("Data");
  AddMemo(master, "Memo1", "[SUM(<Data.\"AMOUNT\">)]");  // not a footer: no total
  auto* footer = AddBand<TvlxFooter>("Footer1", 130, 20);
  // The sum and the average pass over the Null amount, while COUNT counts rows of the band and so
  // gives 100, not 99.
  AddMemo(footer, "Memo2", "[SUM(<Data.\"AMOUNT\">)] [AVG(<Data.\"AMOUNT\">)] [COUNT(MasterData1)]");
  AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
  auto* pageFooter = AddBand<TvlxPageFooter>("PageFooter1", 300, 30);
  // The 2 as third argument keeps the total running over the pages: 49, 97, 101. The same sum
  // without it starts again after each page footer: 49, 48, 4.
  AddMemo(pageFooter, "Memo3", "[SUM(<Data.\"AMOUNT\">,MasterData1,2)] [SUM(<Data.\"AMOUNT\">)]");

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 3);
  // The part after the first colon is the text of the band, which must be empty here and not "0"
  // or an error.
  EXPECT_EQ(Band(0, "MasterData1").section(':', 1), QString());
  // Rows 2 to 48 on the first page: 3 + 46.
  EXPECT_EQ(Band(0, "PageFooter1").section(':', 1), "49 49");
  // Page 2 holds rows 49 to 96 with an amount of 1 each: 48 for the page, and 49 + 48 = 97 for the
  // running total.
  EXPECT_EQ(Band(1, "PageFooter1").section(':', 1), "97 48");
  // The average has no short decimal form, so the expected text comes from VarToStr instead of
  // typed digits.
  EXPECT_EQ(Band(2, "Footer1").section(':', 1), "101 " + VarToStr(Variant(101.0 / 99)) + " 100");
  EXPECT_EQ(Band(2, "PageFooter1").section(':', 1), "101 4");
}

// Runs the same data with and without KeepFooter, with a page filled so that the footer alone does
// not fit.
TEST_F(Engine, KeepFooterTakesTheLastRowAlong)
{
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    TearDown();
    SetUp();
    // 48 rows end at 40 + 48 * 20 = 1000, and less than 20 is left above the page footer. The
    // footer therefore has to go to page 2 in both variants.
    AddData(Numbered(48));
    AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
    auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
    master->SetDataSetName("Data");
    master->SetKeepFooter(keep);
    AddMemo(master, "Memo1", "[Data.\"N\"]");
    auto* footer = AddBand<TvlxFooter>("Footer1", 130, 20);
    AddMemo(footer, "Memo2", "end");
    AddBand<TvlxPageFooter>("PageFooter1", 300, 30);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
    ASSERT_EQ(PageCount(), 2);
    // With the option set, row 48 leaves the first page together with the footer, so the footer
    // does not stand on a page without data.
    EXPECT_EQ(CountBands(0, "MasterData1"), keep ? 47 : 48);
    const QStringList second = Dump(1);
    if (keep) {
      EXPECT_TRUE(second.contains("MasterData1@40:48")) << second.join('\n').toStdString();
      EXPECT_TRUE(second.contains("Footer1@60:end"));
    } else {
      EXPECT_TRUE(second.contains("Footer1@40:end")) << second.join('\n').toStdString();
    }
    // The moved row and footer go below a single page header; moving them must not print the
    // header a second time.
    EXPECT_EQ(CountBands(1, "PageHeader1"), 1);
  }
}

TEST_F(Engine, EndlessHeightPageGrowsWithItsContent)
{
  AddData(Numbered(100));
  // With endless height no page break comes from the content, so all 100 rows stay on one page,
  // which would take three otherwise.
  page->SetEndlessHeight(true);
  AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetDataSetName("Data");
  AddBand<TvlxPageFooter>("PageFooter1", 300, 30);
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 1);
  EXPECT_EQ(CountBands(0, "MasterData1"), 100);
  // The page footer is not tied to a fixed page height here. It follows the last row at 40 + 100 *
  // 20 = 2040.
  EXPECT_EQ(Band(0, "PageFooter1"), "PageFooter1@2040:");
  // Content, footer and both margins.
  EXPECT_NEAR(Pages()->GetPageSize(0).Y, 40 + 2000 + 30 + 20 * vl01mm, 1);
}

// One memo grows with its text. The growth has to pass on to the memo below it, to the band and to
// the band after it.
TEST_F(Engine, StretchedMemosPushTheBandsBelow)
{
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetRowCount(1);
  master->SetStretched(true);
  // Four lines of text in a memo 18 high, so the height has to grow when the band is printed.
  auto* tall = AddMemo(master, "Memo1", "one\ntwo\nthree\nfour", 0, 18);
  tall->SetStretchMode(smActualHeight);
  AddMemo(master, "Memo2", "below", 20, 18);
  auto* footer = AddBand<TvlxFooter>("Footer1", 130, 20);
  AddMemo(footer, "Memo3", "end");

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 1);
  TvlxComponent* band = Pages()->GetPage(0)->Objects()[0];
  // The checks below index both memos, so their number is asserted first.
  ASSERT_EQ(band->Objects().size(), 2u);
  const Extended memoHeight = band->Objects()[0]->Height();
  // Only a lower bound: the exact height depends on the font. The checks that follow use the
  // measured height instead of a fixed one.
  EXPECT_GT(memoHeight, 50);
  // The memo below moved by the growth, the band grew to hold it.
  EXPECT_DOUBLE_EQ(band->Objects()[1]->Top(), 20 + memoHeight - 18);
  // The band ends where its lower memo ends. With a grown memo of 72, for example, the memo below
  // stands at 20 + 72 - 18 = 74 and the band is 74 + 18 = 92 high.
  EXPECT_DOUBLE_EQ(band->Height(), 20 + memoHeight - 18 + 18);
  // The data band starts at 0, so the footer's top equals the height it has grown to.
  EXPECT_EQ(Band(0, "Footer1"), QStringLiteral("Footer1@%1:end").arg(band->Height()));
}

// One row whose memo is higher than a page is cut into pieces. The test reads the pieces back and
// puts the text together again.
TEST_F(Engine, MemoSplitAcrossPages)
{
  QStringList lines;
  for (int i = 1; i <= 120; ++i)
    lines << QStringLiteral("line %1").arg(i);
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetRowCount(1);
  // Allows the row to be cut at the page's end. The band also has to be stretched, as does its
  // memo, or the 120 lines would not make it higher than 20.
  master->SetAllowSplit(true);
  master->SetStretched(true);
  auto* memo = AddMemo(master, "Memo1", lines.join('\n'), 0, 18, 0, 300);
  memo->SetStretchMode(smActualHeight);

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  // The exact number of pages depends on the height of a text line, so at least two is all that is
  // asked.
  ASSERT_GE(PageCount(), 2);
  QStringList seen;
  for (int i = 0; i < PageCount(); ++i) {
    TvlxComponent* p = Pages()->GetPage(i);
    ASSERT_EQ(p->Objects().size(), 1u) << i;
    TvlxComponent* band = p->Objects()[0];
    // Every piece has to end inside the printable height; the small tolerance takes up rounding in
    // the sum.
    EXPECT_LE(band->Top() + band->Height(), kA4Printable + 0.001) << i;
    // The template's text was joined with a line feed, while the prepared text is split at
    // carriage return and line feed. Empty parts, such as one after a closing line break, are left
    // out.
    for (const QString& l : static_cast<TvlxCustomMemoView*>(band->Objects()[0])->Text().split("\r\n"))
      if (!l.isEmpty()) seen << l;
  }
  // Comparing the whole list shows that no line is lost, doubled or out of order where the memo
  // was cut.
  EXPECT_EQ(seen, lines);
}

TEST_F(Engine, OfTwoBandsAtTheSamePositionTheFirstPrintsAndTheOtherIsListed)
{
  auto* first = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  first->SetRowCount(2);
  AddMemo(first, "Memo1", "first");
  // A distance of 0.001 counts as the same position, so tops need not be equal to the last digit
  // to be reported.
  auto* twin = AddBand<TvlxMasterData>("MasterData2", 100.001, 20);
  twin->SetRowCount(1);
  AddMemo(twin, "Memo2", "second");
  AddMemo(AddBand<TvlxReportSummary>("Summary1", 200, 20), "Memo3", "end");
  // Listed (the preparation reports it), but the report is produced.
  EXPECT_FALSE(report->PrepareReport());
  EXPECT_TRUE(report->Errors()->Text().contains("MasterData2 has the same position as MasterData1"))
      << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 1);
  // The second band leaves no gap either: the summary follows at 40, directly below the two rows
  // of the first.
  EXPECT_EQ(Dump(0), QStringList({"MasterData1@0:first", "MasterData1@20:first", "Summary1@40:end"}));
}

TEST_F(Engine, ObjectsOutsideEveryBandReachTheReport)
{
  TvlxVariable* greeting = report->Variables()->Add();
  greeting->SetName(QStringLiteral("Greeting"));
  // A variable's value is an expression, so the text carries its own quotes inside the string. It
  // prints as hello without them.
  greeting->SetValue(Variant(QStringLiteral("'hello'")));
  AddBand<TvlxMasterData>("MasterData1", 100, 20)->SetRowCount(1);
  // The memo is created on the page itself and not on a band, far below the data band.
  auto* loose = new TvlxMemoView(page);
  loose->SetName(QStringLiteral("Loose"));
  loose->SetBounds(10, 500, 300, 18);
  loose->SetText(QStringLiteral("Page [Page#], [1+2], [Greeting]"));
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 1);
  // The list is searched for a whole entry, not for a part of one. The memo therefore comes in a
  // band with an empty name at top 0.
  EXPECT_TRUE(Dump(0).contains("@0:Page 1, 3, hello")) << Dump(0).join('\n').toStdString();
  // The memo is still the page's (the template is read back after the run:
  // the objects are found by name).
  TvlxComponent* memo = report->FindObject(QStringLiteral("Loose"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Parent(), report->FindObject(QStringLiteral("Page1")));
  // The memo is not just back on its page but also at the end of the page's list, where it was
  // created.
  EXPECT_EQ(memo->Parent()->Objects().back(), memo);
}

TEST_F(Engine, CancelledPreparationKeepsTerminatedSet)
{
  // Stops the report while the fifth data row is about to be printed. The cast comes before the
  // counter in the condition, so events for other objects do not count.
  struct Stopper : TObject {
    TvlxReport* Report = nullptr;
    int Seen = 0;
    void BeforePrint(TvlxReportComponent* Sender)
    {
      if (dynamic_cast<TvlxMasterData*>(Sender) && ++Seen == 5) Report->SetTerminated(true);
    }
  } stopper;
  stopper.Report = report.get();
  report->OnBeforePrint = TvlxReport::TBeforePrintEvent(&stopper, &Stopper::BeforePrint);
  AddData(Numbered(100));
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetDataSetName("Data");
  // Cancelling is not an error: the answer is true and the terminated flag alone tells that the
  // run was cut short.
  EXPECT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  EXPECT_TRUE(report->Terminated());
  // The row whose event set the flag is still printed, and the sixth is not.
  EXPECT_EQ(CountBands(0, "MasterData1"), 5);
}

// Rows fill the first column to its end and then go on at the top of the second. The outline has
// to point to the same places.
TEST_F(Engine, PageColumnsFillDownThenAcross)
{
  AddData(Numbered(100));
  page->SetColumns(2);
  AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
  auto* master = AddFieldMaster("MasterData1", 100, "N", "Memo1");
  AddBand<TvlxPageFooter>("PageFooter1", 300, 30);
  // The outline text is an expression evaluated per row, hence the quotes around the fixed part.
  master->SetOutlineText("'Row ' + IntToStr(<Data.\"N\">)");

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 2);
  EXPECT_EQ(CountBands(0, "MasterData1"), 96);
  EXPECT_EQ(CountBands(1, "MasterData1"), 4);
  // Two columns of 95 mm make up 190 mm, the 210 mm of an A4 page less 20 mm.
  const Extended second = 95 * vl01mm;
  for (TvlxComponent* band : Pages()->GetPage(0)->Objects()) {
    if (band->Name() != "MasterData1") continue;
    const int n = static_cast<TvlxCustomMemoView*>(band->Objects()[0])->Text().trimmed().toInt();
    SCOPED_TRACE(n);
    EXPECT_NEAR(band->Left(), n <= 48 ? 0 : second, 0.01);
    // The row number gives the expected place: row 48 stands at 40 + 20 * 47 = 980 in the first
    // column, and row 49 at 40 again in the second.
    EXPECT_NEAR(band->Top(), 40 + 20 * ((n - 1) % 48), 0.01);
  }
  // One outline item per row, at the row's page and top.
  TvlxCustomOutline* outline = Pages()->Outline();
  // Goes to the top level first, because Count and GetItem work on the current level of the
  // outline.
  outline->LevelRoot();
  ASSERT_EQ(outline->Count(), 100);
  QString text;
  int pageNo = 0, top = 0;
  // Items and pages both count from 0, so item 48 is row 49. It is the first row of the second
  // column, still on page 0.
  outline->GetItem(48, text, pageNo, top);
  EXPECT_EQ(text, "Row 49");
  EXPECT_EQ(pageNo, 0);
  EXPECT_EQ(top, 40);
  // Row 100 is the fourth on the second page, at 40 + 3 * 20 = 100.
  outline->GetItem(99, text, pageNo, top);
  EXPECT_EQ(text, "Row 100");
  EXPECT_EQ(pageNo, 1);
  EXPECT_EQ(top, 100);
}

TEST_F(Engine, AGroupKeptTogetherInTheNextColumnKeepsItsOutlineItemOnThePage)
{
  // Group A fills most of the first column; group B does not fit below it
  // and moves whole to the second column of the same page.
  std::vector<Row> rows;
  // Group A with its header ends at 40 + 20 + 40 * 20 = 860. Group B needs 20 + 10 * 20 = 220
  // more, which would end at 1080, beyond the printable height.
  for (int i = 1; i <= 40; ++i)
    rows.push_back({i, "x", "A", "1"});
  for (int i = 41; i <= 50; ++i)
    rows.push_back({i, "x", "B", "1"});
  AddData(rows);
  page->SetColumns(2);
  AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
  auto* group = AddFieldGroup("GroupHeader1", 60, "GRP", "Memo1");
  group->SetKeepTogether(true);
  group->SetOutlineText("<Data.\"GRP\">");
  AddFieldMaster("MasterData1", 100, "N", "Memo2");
  AddBand<TvlxPageFooter>("PageFooter1", 300, 30);

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 1);
  const Extended second = 95 * vl01mm;
  const QStringList places = Places(0);
  EXPECT_TRUE(places.contains(QStringLiteral("GroupHeader1@%1,40").arg(second)))
      << places.join('\n').toStdString();
  TvlxCustomOutline* outline = Pages()->Outline();
  outline->LevelRoot();
  ASSERT_EQ(outline->Count(), 2);
  QString text;
  // Start values that no item can have, so output that was not filled in shows up in the
  // comparison.
  int pageNo = -1, top = -1;
  outline->GetItem(1, text, pageNo, top);
  // The item must give the place after the move: top 40 on page 0. The place below group A would
  // have been 860, and a new page would have been 1.
  EXPECT_EQ(QStringLiteral("%1 %2 %3").arg(text).arg(pageNo).arg(top), "B 0 40");
}

// With the last argument of AddSubreport true, the rows of the inner page become objects of the
// parent band instead of bands of their own. The second half puts such a subreport inside another
// one, which is refused.
TEST_F(Engine, SubreportsOnTheParentAndNestedOnesAreAnError)
{
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetRowCount(1);
  master->SetStretched(true);
  TvlxReportPage* inner = AddSubreport(master, "Subreport1", "Page2", 50, true);
  auto* rows = AddBand<TvlxMasterData>("MasterData2", 100, 20, inner);
  rows->SetRowCount(3);
  AddMemo(rows, "Memo1", "[Line]");
  auto* after = AddBand<TvlxFooter>("Footer1", 130, 20);
  AddMemo(after, "Memo2", "end");

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 1);
  TvlxComponent* band = Pages()->GetPage(0)->Objects()[0];
  ASSERT_EQ(band->Name(), "MasterData1");
  QStringList texts;
  // Only the memos are compared; other objects in the band are passed over.
  for (TvlxComponent* obj : band->Objects())
    if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(obj))
      texts << QStringLiteral("%1@%2,%3").arg(memo->Text().trimmed()).arg(memo->Left()).arg(memo->Top());
  EXPECT_EQ(texts, QStringList({"1@50,0", "2@50,20", "3@50,40"}));
  // The parent band grew to the bottom of the lowest memo, 40 + 18 = 58, and not to the 60 that
  // three rows of 20 would take.
  EXPECT_EQ(Band(0, "Footer1"), "Footer1@58:end");

  // A subreport on the parent inside such a subreport has nowhere to go.
  TearDown();
  SetUp();
  report->EngineOptions()->SetDestroyForms(false);
  auto* m1 = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  m1->SetRowCount(1);
  // The inner AddSubreport call is evaluated first and gives the page on which this band is
  // placed.
  auto* m2 =
      AddBand<TvlxMasterData>("MasterData2", 100, 20, AddSubreport(m1, "Subreport1", "Page2", 0, true));
  m2->SetRowCount(1);
  auto* m3 =
      AddBand<TvlxMasterData>("MasterData3", 100, 20, AddSubreport(m2, "Subreport2", "Page3", 0, true));
  m3->SetRowCount(1);
  EXPECT_FALSE(report->PrepareReport());
  // The message names the inner subreport, the one that has no band of its own to print on.
  EXPECT_TRUE(report->Errors()->Text().contains("cannot be nested: Subreport2"))
      << report->Errors()->Text().toStdString();
}

TEST_F(Engine, SubreportNestingIsBounded)
{
  report->EngineOptions()->SetDestroyForms(false);
  TvlxReportPage* current = page;
  // Builds a chain of pages, each with one row that holds the subreport leading to the next page.
  // The chain is five levels longer than the limit, so the run has to end with an error and not go
  // on into the recursion.
  for (int level = 1; level <= vlxMaxEngineNesting + 5; ++level) {
    auto* band = AddBand<TvlxMasterData>(QStringLiteral("MasterData%1").arg(level), 100, 20, current);
    band->SetRowCount(1);
    // Uses subreports beside the band. Those on the parent are already refused at the second level
    // and would never reach this limit.
    current = AddSubreport(band, QStringLiteral("Subreport%1").arg(level),
                           QStringLiteral("Page%1").arg(level + 1), 0, false);
  }
  EXPECT_FALSE(report->PrepareReport());
  EXPECT_TRUE(report->Errors()->Text().contains("Subreports are nested too deeply"))
      << report->Errors()->Text().toStdString();
}

TEST_F(Engine, PageFooterSkippedOnTheFirstPageCountsIntoTheSecond)
{
  AddData(Numbered(100));
  AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetDataSetName("Data");
  auto* footer = AddBand<TvlxPageFooter>("PageFooter1", 300, 30);
  // The footer is not printed on page 1, so its sum is not restarted there either.
  footer->SetPrintOnFirstPage(false);
  AddMemo(footer, "Memo1", "[SUM(<Data.\"AMOUNT\">)]");
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 3);
  EXPECT_EQ(CountBands(0, "PageFooter1"), 0);
  // 48 rows of page 1 and 48 of page 2. The number also shows that the footer's space stays
  // reserved on page 1: without that, 50 rows would fit there and the sum would be 98.
  EXPECT_EQ(Band(1, "PageFooter1").section(':', 1), "96");
  EXPECT_EQ(Band(2, "PageFooter1").section(':', 1), "4");
}

TEST_F(Engine, TitleSummaryReprintedHeaderStartNewPageAndFooterAfterEach)
{
  // A variant on a common template of page header and data band: Build adds to it, Rows sets the
  // length, and Expected lists the bands of all pages, or just the first three for the long case.
  struct Case {
    const char* Name;
    std::function<void(Engine&, TvlxMasterData*)> Build;
    int Rows;
    QStringList Expected;
  };
  const std::vector<Case> cases = {
      {"title and summary",
       [](Engine& t, TvlxMasterData*) {
         // The title is printed above the page header: it takes 0 to 30, and the header follows at
         // 30, although the header's top in the template is smaller.
         t.AddMemo(t.AddBand<TvlxReportTitle>("ReportTitle1", 10, 30), "Memo8", "title");
         t.AddMemo(t.AddBand<TvlxReportSummary>("ReportSummary1", 300, 20), "Memo9", "summary");
       },
       2,
       {"ReportTitle1@0:title", "PageHeader1@30:", "MasterData1@70:1", "MasterData1@90:2",
        "ReportSummary1@110:summary"}},
      {"StartNewPage from the second row",
       [](Engine&, TvlxMasterData* m) { m->SetStartNewPage(true); },
       2,
       {"PageHeader1@0:", "MasterData1@40:1", "--", "PageHeader1@0:", "MasterData1@40:2"}},
      {"FooterAfterEach",
       [](Engine& t, TvlxMasterData* m) {
         // The footer follows each row instead of the last one. With its height of 10, the second
         // row starts at 40 + 20 + 10 = 70.
         m->SetFooterAfterEach(true);
         t.AddMemo(t.AddBand<TvlxFooter>("Footer1", 130, 10), "Memo8", "f[Line]");
       },
       2,
       {"PageHeader1@0:", "MasterData1@40:1", "Footer1@60:f1", "MasterData1@70:2", "Footer1@90:f2"}},
      {"header reprinted on the next page",
       [](Engine& t, TvlxMasterData*) {
         auto* h = t.AddBand<TvlxHeader>("Header1", 70, 20);
         h->SetReprintOnNewPage(true);
         t.AddMemo(h, "Memo8", "head");
       },
       60,
       {"PageHeader1@0:", "Header1@40:head", "MasterData1@60:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
    auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
    master->SetRowCount(c.Rows);
    AddMemo(master, "Memo1", "[Line]");
    c.Build(*this, master);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
    QStringList all;
    for (int i = 0; i < PageCount(); ++i) {
      if (i > 0) all << "--";
      all << Dump(i);
    }
    // Separates the one case with 60 rows from those with two. Its rows are counted instead of
    // being listed.
    if (c.Rows > 40) {
      // 49 rows below the header on the first page, the rest after the header reprinted.
      ASSERT_EQ(PageCount(), 2);
      EXPECT_EQ(all.mid(0, 3), c.Expected);
      EXPECT_EQ(CountBands(0, "MasterData1"), 49);
      // The reprinted header takes the same 20 as on the first page, so row 50 starts at 60.
      EXPECT_EQ(Dump(1).mid(0, 3), QStringList({"PageHeader1@0:", "Header1@40:head", "MasterData1@60:50"}));
    } else {
      EXPECT_EQ(all, c.Expected) << all.join('\n').toStdString();
    }
  }
}

// Columns of a data band run across first: 1, 2 and 3 stand side by side. Columns of a page fill
// downwards instead.
TEST_F(Engine, MultiColumnDataBandFillsAcrossThenDown)
{
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetRowCount(7);
  master->SetColumns(3);
  master->SetColumnWidth(100);
  // The step from one column to the next is width plus gap, 100 + 10, which gives the lefts 0, 110
  // and 220.
  master->SetColumnGap(10);
  AddMemo(master, "Memo1", "[Line]", 0, 18, 0, 90);
  AddMemo(AddBand<TvlxFooter>("Footer1", 130, 20), "Memo2", "end");
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 1);
  // Seven rows take three lines of 20, the last with one row in it. The footer goes below the
  // whole line, at 60, and back to the left edge.
  EXPECT_EQ(Places(0),
            QStringList({"MasterData1@0,0", "MasterData1@110,0", "MasterData1@220,0", "MasterData1@0,20",
                         "MasterData1@110,20", "MasterData1@220,20", "MasterData1@0,40", "Footer1@0,60"}));
}

TEST_F(Engine, PageOnThePreviousPageContinuesBelowItsLowestBand)
{
  AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
  AddBand<TvlxMasterData>("MasterData1", 100, 20)->SetRowCount(2);
  auto* second = new TvlxReportPage(report.get());
  second->SetName("Page2");
  second->SetLeftMargin(10);
  second->SetRightMargin(10);
  second->SetTopMargin(10);
  second->SetBottomMargin(10);
  // The second template page goes on where the first one stopped, without starting a page of its
  // own.
  second->SetPrintOnPreviousPage(true);
  auto* header2 = new TvlxPageHeader(second);
  header2->SetName("PageHeader2");
  header2->SetBounds(0, 0, 100, 40);
  auto* rows = new TvlxMasterData(second);
  rows->SetName("MasterData2");
  rows->SetBounds(0, 100, 100, 20);
  rows->SetRowCount(1);
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 1);
  // The list is complete, so it also shows that PageHeader2 is not printed. The new data starts at
  // 40 + 2 * 20 = 80.
  EXPECT_EQ(Dump(0),
            QStringList({"PageHeader1@0:", "MasterData1@40:", "MasterData1@60:", "MasterData2@80:"}));
}

TEST_F(Engine, RunDialogsHandlerDecidesWhetherTheReportRuns)
{
  for (const bool answer : {true, false}) {
    SCOPED_TRACE(answer);
    TearDown();
    SetUp();
    // The script's handler gets a variable parameter and sets it to the answer of this round; that
    // value decides whether the run goes on.
    report->ScriptText()->SetText(
        QStringLiteral("procedure Dialogs(var Go: Boolean);\r\nbegin\r\n  Go := %1;\r\n"
                       "end;\r\n\r\nbegin\r\nend.")
            .arg(answer ? "True" : "False"));
    // The spaces around the name are deliberate: the handler has to be found in spite of them.
    report->SetOnRunDialogs(" Dialogs ");
    // A dialog page without controls would be skipped; with the handler it is not shown at all.
    auto* dialog = new TvlxDialogPage(report.get());
    dialog->SetName("DialogPage1");
    int shown = 0;
    // Takes the place of showing the dialog and only counts the calls. The count must stay 0,
    // whatever the handler answers.
    report->Engine()->OnRunDialog = [&shown](TvlxDialogPage*) { ++shown; };
    AddBand<TvlxMasterData>("MasterData1", 100, 20)->SetRowCount(1);
    EXPECT_EQ(report->PrepareReport(), answer) << report->Errors()->Text().toStdString();
    // When the handler says no, the run returns false before any page is made.
    EXPECT_EQ(PageCount(), answer ? 1 : 0);
    EXPECT_EQ(shown, 0);
  }
}

// The subreport's rows are bands of the page, placed at the subreport's left and starting at the
// top of the band that holds it.
TEST_F(Engine, SideSubreportPrintsBesideItsBandAndTheReportGoesOnBelowIt)
{
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetRowCount(1);
  TvlxReportPage* inner = AddSubreport(master, "Subreport1", "Page2", 300, false);
  auto* rows = AddBand<TvlxMasterData>("MasterData2", 100, 20, inner);
  rows->SetRowCount(3);
  AddMemo(rows, "Memo1", "[Line]");
  AddMemo(AddBand<TvlxFooter>("Footer1", 130, 20), "Memo2", "end");

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 1);
  // The footer goes below the longer of the two: the subreport ends at 3 * 20 = 60, while the
  // master band ends at 20.
  EXPECT_EQ(Places(0), QStringList({"MasterData1@0,0", "MasterData2@300,0", "MasterData2@300,20",
                                    "MasterData2@300,40", "Footer1@0,60"}));
}

// The detail rows start from 1 under each master row, for both forms of the line number. The
// footer below the detail band belongs to it and is printed once per master row.
TEST_F(Engine, DetailBandsRestartForEveryMasterRow)
{
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetRowCount(2);
  AddMemo(master, "Memo1", "M[Line]");
  auto* detail = AddBand<TvlxDetailData>("DetailData1", 130, 20);
  detail->SetRowCount(2);
  AddMemo(detail, "Memo2", "D[Line]/[Line#]");
  AddMemo(AddBand<TvlxFooter>("Footer2", 160, 20), "Memo3", "end of details");
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  EXPECT_EQ(Sequence(*this), QStringList({"MasterData1:M1", "DetailData1:D1/1", "DetailData1:D2/2",
                                          "Footer2:end of details", "MasterData1:M2", "DetailData1:D1/1",
                                          "DetailData1:D2/2", "Footer2:end of details"}));
}

// Compares two ways of handling a group that does not fit below the one before: moving it whole,
// or cutting it and printing its header again.
TEST_F(Engine, GroupKeptTogetherMovesWholeAndReprintedHeaders)
{
  std::vector<Row> rows;
  for (int i = 1; i <= 40; ++i)
    rows.push_back({i, "x", "A", "1"});
  for (int i = 41; i <= 50; ++i)
    rows.push_back({i, "x", "B", "1"});
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    TearDown();
    SetUp();
    AddData(rows);
    AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
    auto* group = AddFieldGroup("GroupHeader1", 60, "GRP", "Memo1");
    group->SetKeepTogether(keep);
    // Just one of the two options is on in each round, so a header on the second page has a single
    // cause.
    group->SetReprintOnNewPage(!keep);
    AddFieldMaster("MasterData1", 100, "N", "Memo2");
    AddBand<TvlxPageFooter>("PageFooter1", 300, 30);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
    ASSERT_EQ(PageCount(), 2);
    const QStringList second = Dump(1);
    if (keep) {
      // Group B (header and ten rows) does not fit below group A and moves whole.
      EXPECT_EQ(CountBands(0, "MasterData1"), 40);
      EXPECT_EQ(second.mid(0, 3), QStringList({"PageHeader1@0:", "GroupHeader1@40:B", "MasterData1@60:41"}))
          << second.join('\n').toStdString();
    } else {
      // Group B starts on the first page; its header is printed again on the second.
      EXPECT_EQ(CountBands(0, "MasterData1"), 46);
      EXPECT_EQ(second.mid(0, 3), QStringList({"PageHeader1@0:", "GroupHeader1@40:B", "MasterData1@60:47"}))
          << second.join('\n').toStdString();
    }
  }
}

TEST_F(Engine, OverlaysColumnHeadersAndFooters)
{
  AddData(Numbered(100));
  page->SetColumns(2);
  AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
  AddMemo(AddBand<TvlxColumnHeader>("ColumnHeader1", 50, 20), "Memo1", "ch");
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetDataSetName("Data");
  AddMemo(AddBand<TvlxColumnFooter>("ColumnFooter1", 200, 20), "Memo2", "cf");
  AddBand<TvlxPageFooter>("PageFooter1", 300, 30);
  // The overlay takes no space from the other bands. Its top of 400 has no effect: it is printed
  // at 0, as the first band of the page and so beneath the rest.
  AddMemo(AddBand<TvlxOverlay>("Overlay1", 400, 10), "Memo3", "under");

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  // (printable - page header 40 - column header 20 - column and page footers 50) / 20 rows per column.
  const int perColumn = int((kA4Printable - 110) / 20);
  ASSERT_EQ(perColumn, 46);
  ASSERT_EQ(PageCount(), 2);
  // Both columns of the first page are full with 92 rows, and the last 8 go to the first column of
  // the second page.
  EXPECT_EQ(CountBands(0, "MasterData1"), 2 * perColumn);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Dump(i).first(), "Overlay1@0:under");
    // Column bands are printed per column in use: the second page never gets to its second column.
    EXPECT_EQ(CountBands(i, "ColumnHeader1"), i == 0 ? 2 : 1);
    EXPECT_EQ(CountBands(i, "ColumnFooter1"), i == 0 ? 2 : 1);
  }
  EXPECT_EQ(Band(0, "ColumnHeader1"), "ColumnHeader1@40:ch");
  // The column footer stands directly below the last row, at 60 + 20 * 46 = 980.
  EXPECT_EQ(Band(0, "ColumnFooter1"), QStringLiteral("ColumnFooter1@%1:cf").arg(60 + 20 * perColumn));
}

TEST_F(Engine, ManualBuildPrintsThroughTheEngine)
{
  // Prints the report from an event instead of from data bands, by calling the engine directly.
  // The same band may be shown repeatedly, and each call prints another copy.
  struct Builder : TObject {
    TvlxReport* Report = nullptr;
    TvlxBand* Band = nullptr;
    void Build(TvlxComponent*)
    {
      TvlxCustomEngine* engine = Report->Engine();
      engine->ShowBand(Band);
      engine->ShowBand(Band);
      // Starting a page by hand also prints the page header, as a break made by the engine does.
      engine->NewPage();
      engine->ShowBand(Band);
    }
  } builder;
  auto* child = AddBand<TvlxChild>("Child1", 400, 30);
  AddMemo(child, "Memo1", "manual");
  AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
  builder.Report = report.get();
  builder.Band = child;
  report->OnManualBuild = TvlxReport::TManualBuildEvent(&builder, &Builder::Build);
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  EXPECT_EQ(Sequence(*this), QStringList({"PageHeader1:", "Child1:manual", "Child1:manual", "--",
                                          "PageHeader1:", "Child1:manual"}));
}

TEST_F(Engine, SuppressedRepeatedValuesShowAgainAfterAPageBreak)
{
  std::vector<Row> rows;
  for (int i = 1; i <= 60; ++i)
    rows.push_back({i, "same", "g", "1"});
  AddData(rows);
  AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetDataSetName("Data");
  // Hides a value that equals the one in the row before. The row itself keeps its place and
  // height, only its text is empty.
  AddMemo(master, "Memo1", "[Data.\"NAME\"]")->SetSuppressRepeated(true);
  AddBand<TvlxPageFooter>("PageFooter1", 300, 30);
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 2);
  EXPECT_EQ(Dump(0).mid(1, 3), QStringList({"MasterData1@40:same", "MasterData1@60:", "MasterData1@80:"}));
  // The first row of a new page shows the value again, though it has not changed since the row
  // before.
  EXPECT_EQ(Dump(1).mid(1, 2), QStringList({"MasterData1@40:same", "MasterData1@60:"}));
}

// Raises a script error in two handlers that run late: after a band has been printed, and when the
// report stops. Neither may escape as an exception or leave the engine marked as running.
TEST_F(Engine, ScriptErrorsWhileBandsAreReleasedFailThePreparation)
{
  for (const char* where : {"band", "stop"}) {
    SCOPED_TRACE(where);
    TearDown();
    SetUp();
    report->ScriptText()->SetText(
        "procedure Boom(Sender: TObject);\r\nvar i: Integer;\r\nbegin\r\n  i := 0;\r\n  i := 10 div "
        "i;\r\nend;\r\n"
        "\r\nbegin\r\nend.");
    auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
    master->SetRowCount(2);
    // The conversion makes this a comparison of the text and not of two pointers.
    if (QByteArray(where) == "band")
      master->SetOnAfterPrint("Boom");
    else
      report->SetOnStopReport("Boom");
    // The error reaches the caller as an error entry; the process goes on.
    EXPECT_FALSE(report->PrepareReport());
    EXPECT_FALSE(report->Errors()->Text().isEmpty());
    EXPECT_FALSE(report->Engine()->Running);
  }
}

// A master row and its five details form a block of 20 + 5 * 30 = 170. Five blocks end at 40 + 850
// = 890, and a sixth would end at 1060.
TEST_F(Engine, RowKeptTogetherWithItsDetailsMovesWithItsOutlineItem)
{
  AddData(Numbered(8));
  AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
  auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
  master->SetDataSetName("Data");
  master->SetKeepTogether(true);
  master->SetOutlineText("'M' + IntToStr(<Data.\"N\">)");
  AddMemo(master, "Memo1", "M[Data.\"N\"]");
  auto* detail = AddBand<TvlxDetailData>("DetailData1", 130, 30);
  detail->SetRowCount(5);
  AddBand<TvlxPageFooter>("PageFooter1", 300, 30);

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 2);
  // Five blocks of 170 fit below the header; the sixth moves whole.
  EXPECT_EQ(CountBands(0, "MasterData1"), 5);
  EXPECT_EQ(CountBands(0, "DetailData1"), 25);
  EXPECT_EQ(Dump(1).mid(0, 3), QStringList({"PageHeader1@0:", "MasterData1@40:M6", "DetailData1@60:"}));
  TvlxCustomOutline* outline = Pages()->Outline();
  outline->LevelRoot();
  // Eight rows give eight items: moving a block must not add a second one.
  ASSERT_EQ(outline->Count(), 8);
  QString text;
  int pageNo = 0, top = 0;
  outline->GetItem(4, text, pageNo, top);
  // The fifth block stays where it was printed, at 40 + 4 * 170 = 720.
  EXPECT_EQ(QStringLiteral("%1 %2 %3").arg(text).arg(pageNo).arg(top), "M5 0 720");
  outline->GetItem(5, text, pageNo, top);
  // The sixth item has to follow its row to the second page, numbered 1 because pages count from
  // 0, and to the top below the header.
  EXPECT_EQ(QStringLiteral("%1 %2 %3").arg(text).arg(pageNo).arg(top), "M6 1 40");
}

// Two template pages of 60 rows each. Without a page footer 50 rows fit below the header, so each
// takes two prepared pages.
TEST_F(Engine, ResetPageNumbersRestartsTheLogicalNumbering)
{
  for (int p = 0; p < 2; ++p) {
    TvlxReportPage* on = page;
    if (p == 1) {
      on = new TvlxReportPage(report.get());
      on->SetName("Page2");
      on->SetTopMargin(10);
      on->SetBottomMargin(10);
      on->SetResetPageNumbers(true);
    }
    AddMemo(AddBand<TvlxPageHeader>(QStringLiteral("PageHeader%1").arg(p + 1), 0, 40, on),
            QStringLiteral("Memo%1").arg(p + 1), "[Page] [Page#]");
    AddBand<TvlxMasterData>(QStringLiteral("MasterData%1").arg(p + 1), 100, 20, on)->SetRowCount(60);
  }
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 4);
  // The left number is the logical one, which starts again with the second template page; the one
  // with "#" counts on through the whole report.
  const char* expected[] = {"1 1", "2 2", "1 3", "2 4"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Dump(i).first().section(':', 1), expected[i]) << i;
}

TEST_F(Engine, AnchorsOfAMovedKeepTogetherBlockFollowIt)
{
  // Rows kept together with their five details (blocks of 170): the sixth
  // does not fit below the header on the first page. With one column it
  // moves to the next page, with two to the next column of the same page;
  // the anchors set while it was printed go along.
  struct Anchors : TObject {
    TvlxPreviewPages* Pages = nullptr;
    int Masters = 0, Details = 0;
    void BeforePrint(TvlxReportComponent* Sender)
    {
      if (Sender->Name() == "MasterData1") {
        Pages->AddAnchor(QStringLiteral("M%1").arg(++Masters));
        // Details are numbered within their master, so the names run M1, M1.1 to M1.5, M2 and so
        // on.
        Details = 0;
      } else if (Sender->Name() == "DetailData1") {
        Pages->AddAnchor(QStringLiteral("M%1.%2").arg(Masters).arg(++Details));
      }
    }
  };
  for (const int columns : {1, 2}) {
    SCOPED_TRACE(columns);
    TearDown();
    SetUp();
    AddData(Numbered(8));
    page->SetColumns(columns);
    AddBand<TvlxPageHeader>("PageHeader1", 0, 40);
    auto* master = AddBand<TvlxMasterData>("MasterData1", 100, 20);
    master->SetDataSetName("Data");
    master->SetKeepTogether(true);
    AddMemo(master, "Memo1", "M[Data.\"N\"]");
    AddBand<TvlxDetailData>("DetailData1", 130, 30)->SetRowCount(5);
    AddBand<TvlxPageFooter>("PageFooter1", 300, 30);
    Anchors anchors;
    anchors.Pages = Pages();
    report->OnBeforePrint = TvlxReport::TBeforePrintEvent(&anchors, &Anchors::BeforePrint);

    ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
    ASSERT_EQ(PageCount(), columns == 1 ? 2 : 1);
    // The event came once per master row. A moved block is shifted as it is and not printed again,
    // or the names would be counted too far.
    ASSERT_EQ(anchors.Masters, 8);
    // "text page top", pages 1-based.
    auto where = [&](const QString& text) {
      const TvlxXMLItem* item = Pages()->FindAnchor(text);
      // A missing anchor gives a readable word, so a failed check shows that the anchor is absent
      // and not just misplaced.
      if (!item) return QStringLiteral("none");
      return QStringLiteral("%1 %2").arg(Pages()->GetAnchorPage(text)).arg(vlxIntProp(item, "top", -1));
    };
    EXPECT_EQ(where("M5"), "1 720");
    // The last detail of the fifth block: 720 + 20 + 4 * 30 = 860.
    EXPECT_EQ(where("M5.5"), "1 860");
    // The sixth block starts at the top of its new page or column.
    const QString moved = columns == 1 ? "2 " : "1 ";
    EXPECT_EQ(where("M6"), moved + "40");
    EXPECT_EQ(where("M6.1"), moved + "60");
    EXPECT_EQ(where("M6.3"), moved + "120");
    EXPECT_EQ(where("M6.5"), moved + "180");
    // The block after the moved one, at 40 + 170 = 210, shows that printing goes on directly below
    // it.
    EXPECT_EQ(where("M7"), moved + "210");
    if (columns == 2) {
      EXPECT_EQ(Band(0, "MasterData1").section(':', 1), "M1");
    }
  }
}

namespace {

// The least dialog control: a push button, so that a dialog page is shown.
class TtstDialogButton : public TvlxDialogControl {
  VELMORA_CLASS(TtstDialogButton, TvlxDialogControl)

 public:
  // Wraps a real push button, so the form has something to show.
  explicit TtstDialogButton(TComponent* AOwner) : TvlxDialogControl(AOwner)
  {
    InitControl(new TButton(nullptr));
  }
  void Draw(TCanvas*, Extended, Extended, Extended, Extended) override {}
};

// Runs a test's handler for the script event "DialogShow" of a dialog page.
class TDialogReport : public TvlxReport {
 public:
  // While this is empty, the event goes on to the report like any other.
  std::function<void()> OnDialogShow;
  void DoNotifyEvent(TObject* Obj, const QString& EventName, bool RunAlways) override
  {
    // Takes just this one event out and passes the others on, so normal event handling is not
    // changed.
    if (EventName == "DialogShow" && OnDialogShow)
      OnDialogShow();
    else
      TvlxReport::DoNotifyEvent(Obj, EventName, RunAlways);
  }
};

}  // namespace

// Runs the dialog for real and closes it from its own show event. The handler notes what it sees,
// because the state during the run cannot be checked afterwards.
TEST_F(Engine, DialogPageIsShownModallyBeforeTheDataPages)
{
  struct Case {
    const char* Name;
    bool Control;   // the page holds a control (a page without is skipped)
    bool Visible;   // an invisible page is skipped
    int Result;     // what closes the form
    bool Prepared;  // PrepareReport's answer
    bool Shown;
  };
  // The two skipped cases carry mrCancel on purpose: if the page were shown after all, the run
  // would be cancelled and the expected true would fail.
  const Case cases[] = {
      {"OK", true, true, mrOk, true, true},
      {"Cancel", true, true, mrCancel, false, true},
      {"without controls", false, true, mrCancel, true, false},
      {"invisible", true, false, mrCancel, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    // The template is read back after the run, which creates the button anew by the name of its
    // class.
    RegisterClasses({TtstDialogButton::StaticClass()});
    auto* dialogReport = new TDialogReport();
    // Replaces the fixture's report and destroys the old one, so the page is created again below
    // before AddBand uses it.
    report.reset(dialogReport);
    report->EngineOptions()->SetNewSilentMode(simSilent);
    page = new TvlxReportPage(report.get());
    page->SetName("Page1");
    auto* dialog = new TvlxDialogPage(report.get());
    dialog->SetName("DialogPage1");
    dialog->SetBorderStyle(bsDialog);
    dialog->SetBounds(0, 0, 300, 200);
    dialog->SetVisible(c.Visible);
    dialog->SetOnShow("DialogShow");
    if (c.Control) {
      auto* button = new TtstDialogButton(dialog);
      button->SetName("Button1");
      button->SetBounds(10, 10, 75, 25);
    }
    AddBand<TvlxMasterData>("MasterData1", 100, 20)->SetRowCount(2);
    // The form is closed while it is shown; what was prepared by then is
    // recorded.
    bool shown = false, modal = false;
    // Starts at -1, so that 0 can only come from the handler.
    int pagesWhenShown = -1;
    TFormBorderStyle border = bsNone;
    // The template is read back after the run: the page is found by name.
    auto shownPage = [&] { return dynamic_cast<TvlxDialogPage*>(report->FindObject("DialogPage1")); };
    dialogReport->OnDialogShow = [&] {
      TvlxDialogForm* form = shownPage()->DialogForm();
      shown = true;
      modal = form->Widget()->windowModality() == Qt::ApplicationModal;
      border = form->BorderStyle();
      pagesWhenShown = PageCount();
      // Closes the form. The run waits in the modal form and would not return without this.
      shownPage()->SetModalResult(c.Result);
    };
    EXPECT_EQ(report->PrepareReport(), c.Prepared) << report->Errors()->Text().toStdString();
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(PageCount(), c.Prepared ? 1 : 0);
    if (c.Shown) {
      EXPECT_TRUE(modal);
      // No page is prepared while the dialog is open: dialogs come first, whatever data pages the
      // template holds.
      EXPECT_EQ(pagesWhenShown, 0);
      EXPECT_EQ(border, bsDialog);
      ASSERT_NE(shownPage(), nullptr);
      // The form still exists after the run but must not stay on the screen.
      EXPECT_FALSE(shownPage()->DialogForm()->Visible());
    }
  }
}

TEST_F(Engine, WithoutModalWindowsADialogPageGoesOnWithItsValues)
{
  struct NoWindows : ScriptedUIServices {
    bool ModalWindowsAllowed() const override { return false; }
  };
  // The services are shared by the whole process, so the previous ones are kept and put back at
  // the end. The checks in between do not leave the test on failure, so that last step is reached.
  auto previous = SetUIServices(std::make_unique<NoWindows>());
  RegisterClasses({TtstDialogButton::StaticClass()});
  auto* dialogReport = new TDialogReport();
  report.reset(dialogReport);
  report->EngineOptions()->SetNewSilentMode(simSilent);
  page = new TvlxReportPage(report.get());
  page->SetName("Page1");
  auto* dialog = new TvlxDialogPage(report.get());
  dialog->SetName("DialogPage1");
  dialog->SetOnShow("DialogShow");
  // Without a control the page would be skipped anyway, and the test would say nothing about modal
  // windows.
  auto* button = new TtstDialogButton(dialog);
  button->SetName("Button1");
  AddBand<TvlxMasterData>("MasterData1", 100, 20)->SetRowCount(2);
  bool shown = false;
  dialogReport->OnDialogShow = [&] { shown = true; };
  // Nobody could close the form: the page is not shown and the report is
  // prepared as if it had been confirmed.
  EXPECT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  EXPECT_FALSE(shown);
  EXPECT_EQ(PageCount(), 1);
  SetUIServices(std::move(previous));
}

TEST_F(Engine, GroupHeaderResetPageNumbersRestartsThemForEveryGroup)
{
  // Groups of 60, 10 and 60 rows; every group after the first starts a
  // page and numbers its pages from 1 again ("page of pages in the group").
  std::vector<Row> rows;
  // Rows 1 to 60 are group A, 61 to 70 group B and 71 to 130 group C.
  for (int i = 1; i <= 130; ++i)
    rows.push_back({i, "x", i <= 60 ? "A" : i <= 70 ? "B" : "C", "1"});
  for (const bool reset : {true, false}) {
    SCOPED_TRACE(reset);
    TearDown();
    SetUp();
    AddData(rows);
    // The number of pages in a group is not known while its first page is printed, so this needs
    // two passes as well.
    report->EngineOptions()->SetDoublePass(true);
    AddMemo(AddBand<TvlxPageHeader>("PageHeader1", 0, 40), "Memo1", "[Page] of [TotalPages] / [Page#]");
    auto* group = AddFieldGroup("GroupHeader1", 60, "GRP", "Memo2");
    // Set in both rounds, so the page breaks are the same and only the numbering differs.
    group->SetStartNewPage(true);
    group->SetResetPageNumbers(reset);
    AddFieldMaster("MasterData1", 100, "N", "Memo3");
    ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
    // Below page header and group header 49 rows fit. Groups of 60 take two pages and the group of
    // 10 takes one: 2 + 1 + 2.
    ASSERT_EQ(PageCount(), 5);
    const QStringList expected =
        reset ? QStringList({"1 of 2 / 1", "2 of 2 / 2", "1 of 1 / 3", "1 of 2 / 4", "2 of 2 / 5"})
              : QStringList({"1 of 5 / 1", "2 of 5 / 2", "3 of 5 / 3", "4 of 5 / 4", "5 of 5 / 5"});
    QStringList headers, groups;
    for (int i = 0; i < 5; ++i) {
      headers << Band(i, "PageHeader1").section(':', 1);
      groups << Band(i, "GroupHeader1").section(':', 1);
    }
    EXPECT_EQ(headers, expected);
    // The group header is not reprinted, so the second pages of A and C have none and give an
    // empty text.
    EXPECT_EQ(groups, QStringList({"A", "", "B", "C", ""}));
  }
}
