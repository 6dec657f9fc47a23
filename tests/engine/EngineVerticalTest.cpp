// Vertical bands in prepared reports: cells side by side in the horizontal
// bands they cross, continuation pages after the vertical headers, a page
// that grows in width, and per-column totals.
#include <gtest/gtest.h>

#include "EngineFixture.h"

using namespace velmora;
using velmora::test::Engine;
using velmora::test::Row;

namespace {

class VerticalBands : public Engine {
 protected:
  // Master rows "M1".."Mn" crossed by a vertical header (left 0, width
  // 100), a vertical data band (left 100, width 150) over `records` records
  // "V1".."Vk" with N = 1..k, and its vertical footer (left 250, width 100).
  void Build(int masterRows, int records)
  {
    std::vector<Row> m, v;
    for (int i = 1; i <= masterRows; ++i)
      m.push_back({i, "", "", ""});
    for (int i = 1; i <= records; ++i)
      v.push_back({i, "", "", ""});
    AddData(m, "M");
    AddData(v, "V");
    auto* header = AddBand<TvlxPageHeader>("PageHeader1", 0, 30);
    AddMemo(header, "Head", "head", 0, 18, 0, 300);  // crosses both vertical bands: stays
    auto* master = AddBand<TvlxMasterData>("MasterData1", 50, 20);
    master->SetDataSetName("M");
    AddMemo(master, "Label", "M[M.\"N\"]", 0, 18, 0, 100);
    AddMemo(master, "Cell", "V[V.\"N\"]M[M.\"N\"]", 0, 18, 100, 150);
    AddMemo(master, "RowTotal", "[SUM(<V.\"N\"> * <M.\"N\">)]", 0, 18, 250, 100);
    auto* footer = AddBand<TvlxFooter>("Footer1", 100, 20);
    AddMemo(footer, "Total", "[SUM(<V.\"N\"> * <M.\"N\">, MasterData1)]", 0, 18, 100, 150);

    auto* vheader = AddBand<TvlxHeader>("VHeader1", 0, 0);
    vheader->SetVertical(true);
    vheader->SetLeft(0);
    vheader->SetWidth(100);
    vheader->SetReprintOnNewPage(true);
    auto* vdata = AddBand<TvlxMasterData>("VData1", 0, 0);
    vdata->SetVertical(true);
    vdata->SetLeft(100);
    vdata->SetWidth(150);
    vdata->SetDataSetName("V");
    auto* vfooter = AddBand<TvlxFooter>("VFooter1", 0, 0);
    vfooter->SetVertical(true);
    vfooter->SetLeft(250);
    vfooter->SetWidth(100);
  }

  // The cells of the bands named `band` on a page: "text@left".
  QStringList Cells(int index, const QString& band) const
  {
    QStringList result;
    TvlxComponent* p = Pages()->GetPage(index);
    if (!p) return result;
    for (TvlxComponent* b : p->Objects()) {
      if (b->Name() != band) continue;
      QStringList cells;
      for (TvlxComponent* obj : b->Objects())
        if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(obj))
          cells << QStringLiteral("%1@%2").arg(memo->Text().trimmed()).arg(obj->Left());
      result << QStringLiteral("%1:%2").arg(b->Top()).arg(cells.join(u' '));
    }
    return result;
  }
};

}  // namespace

TEST_F(VerticalBands, ThreeRecordsGiveThreeCells)
{
  Build(2, 3);
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 1);
  // Header cell, three data cells side by side, the row total in the vertical footer.
  EXPECT_EQ(Cells(0, "MasterData1"), QStringList({"30:M1@0 V1M1@100 V2M1@250 V3M1@400 6@550",
                                                  "50:M2@0 V1M2@100 V2M2@250 V3M2@400 12@550"}));
  // Column totals over the master rows: N(V) * (1 + 2).
  EXPECT_EQ(Cells(0, "Footer1"), QStringList({"70:3@100 6@250 9@400"}));
  EXPECT_EQ(Band(0, "PageHeader1"), "PageHeader1@0:head");
}

TEST_F(VerticalBands, OverflowContinuesOnTheNextPageAfterTheHeaders)
{
  // 718 pixels of printable width: the header and four cells fit.
  Build(2, 5);
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 2);
  EXPECT_EQ(Cells(0, "MasterData1"), QStringList({"30:M1@0 V1M1@100 V2M1@250 V3M1@400 V4M1@550",
                                                  "50:M2@0 V1M2@100 V2M2@250 V3M2@400 V4M2@550"}));
  EXPECT_EQ(Cells(1, "MasterData1"), QStringList({"30:M1@0 V5M1@100 15@250", "50:M2@0 V5M2@100 30@250"}));
  EXPECT_EQ(Cells(0, "Footer1"), QStringList({"70:3@100 6@250 9@400 12@550"}));
  EXPECT_EQ(Cells(1, "Footer1"), QStringList({"70:15@100"}));
  // Both pages have the page header once.
  EXPECT_EQ(CountBands(0, "PageHeader1"), 1);
  EXPECT_EQ(CountBands(1, "PageHeader1"), 1);
}

TEST_F(VerticalBands, PagesThatContinueTheRowsGetTheirFootersOnceBelowTheRows)
{
  Build(3, 5);
  AddMemo(AddBand<TvlxColumnFooter>("ColumnFooter1", 200, 20), "ColumnText", "cf", 0, 18, 0, 300);
  AddMemo(AddBand<TvlxPageFooter>("PageFooter1", 300, 20), "PageText", "pf", 0, 18, 0, 300);
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 2);
  // Below the three rows and the footer band on both pages, once each.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CountBands(i, "MasterData1"), 3);
    EXPECT_EQ(CountBands(i, "ColumnFooter1"), 1);
    EXPECT_EQ(Band(i, "ColumnFooter1"), "ColumnFooter1@110:cf");
    EXPECT_EQ(CountBands(i, "PageFooter1"), 1);
  }
  EXPECT_EQ(Cells(1, "MasterData1"),
            QStringList({"30:M1@0 V5M1@100 15@250", "50:M2@0 V5M2@100 30@250", "70:M3@0 V5M3@100 45@250"}));
}

TEST_F(VerticalBands, EndlessWidthGrowsThePage)
{
  Build(1, 5);
  page->SetEndlessWidth(true);
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 1);
  EXPECT_EQ(Cells(0, "MasterData1"),
            QStringList({"30:M1@0 V1M1@100 V2M1@250 V3M1@400 V4M1@550 V5M1@700 15@850"}));
  // The printable width grew by each of the two cells past it.
  EXPECT_NEAR(Pages()->GetPageSize(0).X, 210 * vl01mm + 250, 1);
}

TEST_F(VerticalBands, EmptyVerticalDataSetPrintsNoCells)
{
  Build(1, 0);
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  ASSERT_EQ(PageCount(), 1);
  EXPECT_EQ(Cells(0, "MasterData1"), QStringList({"30:"}));
  EXPECT_EQ(Cells(0, "Footer1"), QStringList({"50:"}));
}

TEST_F(VerticalBands, VerticalGroupsWithTheirFooters)
{
  AddData({{1, "", "", ""}}, "M");
  AddData({{1, "", "A", ""}, {2, "", "A", ""}, {3, "", "B", ""}}, "V");
  auto* master = AddBand<TvlxMasterData>("MasterData1", 50, 20);
  master->SetDataSetName("M");
  AddMemo(master, "Label", "M", 0, 18, 0, 100);
  AddMemo(master, "Group", "[V.\"GRP\"]", 0, 18, 100, 50);
  AddMemo(master, "Cell", "V[V.\"N\"]", 0, 18, 150, 100);
  AddMemo(master, "Count", "n[COUNT(VData1)]", 0, 18, 250, 50);
  const struct {
    const char* Name;
    TClass Kind;
    Extended Left, Width;
  } vbands[] = {{"VHeader1", TvlxHeader::StaticClass(), 0, 100},
                {"VGroupHeader1", TvlxGroupHeader::StaticClass(), 100, 50},
                {"VData1", TvlxMasterData::StaticClass(), 150, 100},
                {"VGroupFooter1", TvlxGroupFooter::StaticClass(), 250, 50}};
  for (const auto& v : vbands) {
    auto* b = static_cast<TvlxBand*>(v.Kind->Create(page));
    b->SetParent(page);
    b->SetName(v.Name);
    b->SetVertical(true);
    b->SetLeft(v.Left);
    b->SetWidth(v.Width);
  }
  auto* vgroup = static_cast<TvlxGroupHeader*>(report->FindObject("VGroupHeader1"));
  vgroup->SetCondition("<V.\"GRP\">");
  // Neither kept together nor in the outline: the vertical walk has neither.
  vgroup->SetKeepTogether(true);
  vgroup->SetOutlineText("<V.\"GRP\">");
  static_cast<TvlxMasterData*>(report->FindObject("VData1"))->SetDataSetName("V");

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  EXPECT_EQ(Cells(0, "MasterData1"), QStringList({"0:M@0 A@100 V1@150 V2@250 n2@350 B@400 V3@450 n1@550"}));
  Pages()->Outline()->LevelRoot();
  EXPECT_EQ(Pages()->Outline()->Count(), 0);
}
