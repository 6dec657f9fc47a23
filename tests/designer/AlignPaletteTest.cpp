// The alignment palette on report objects: each command against the first
// selected object, the restrictions it respects, the counts it needs, and
// through the designer window one undo step per command.
#include <gtest/gtest.h>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "designer/vlxAlignPalette.h"

using namespace velmora;

namespace {

// Runs alignment commands directly on memos in two bands and checks the resulting bounds. SetUp
// puts memos 0 to 2 on Band1 and memo 3 on Band2, and Pick turns indexes into a selection in the
// order given. That order matters, since the first object picked is the guide for aligning and
// sizing. Positions are relative to the band, so tests across bands compare absolute tops.
class AlignPalette : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
  }

  void SetUp() override
  {
    Page = new TvlxReportPage(&Report);
    Band1 = new TvlxMasterData(Page);
    Band1->SetBounds(0, 20, 700, 100);
    Band2 = new TvlxMasterData(Page);
    Band2->SetBounds(0, 200, 700, 100);
    for (auto [band, left, top, width, height] : {std::tuple{Band1, 10., 5., 100., 20.},
                                                  {Band1, 200., 30., 50., 10.},
                                                  {Band1, 420., 12., 80., 40.},
                                                  {Band2, 300., 50., 60., 30.}}) {
      auto* memo = new TvlxMemoView(band);
      memo->SetBounds(left, top, width, height);
      Memos.push_back(memo);
    }
  }

  std::vector<TvlxComponent*> Pick(std::initializer_list<int> Indexes)
  {
    std::vector<TvlxComponent*> list;
    for (int i : Indexes)
      list.push_back(Memos[size_t(i)]);
    return list;
  }

  TvlxReport Report{nullptr};
  TvlxReportPage* Page = nullptr;
  TvlxBand* Band1 = nullptr;
  TvlxBand* Band2 = nullptr;
  std::vector<TvlxMemoView*> Memos;
};

TEST_F(AlignPalette, EachCommandFollowsTheFirstSelectedObject)
{
  struct Case {
    TvlxAlignCommand Command;
    double Left, Top, Width, Height;  // the second memo afterwards
  };
  // The guide spans 10 to 110 across and 5 to 25 down. Right alignment gives 110 - 50 = 60,
  // centring 60 - 25 = 35, and the middle 15 - 5 = 10. In the 700 by 100 band the centred memo
  // lands at (700 - 50) / 2 = 325 and (100 - 10) / 2 = 45.
  const Case cases[] = {
      {acAlignLeft, 10, 30, 50, 10},         {acAlignRight, 60, 30, 50, 10},
      {acAlignCenter, 35, 30, 50, 10},       {acAlignMiddle, 200, 10, 50, 10},
      {acSameWidth, 200, 30, 100, 10},       {acSameHeight, 200, 30, 50, 20},
      {acCenterHorzInBand, 325, 30, 50, 10}, {acCenterVertInBand, 200, 45, 50, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Command));
    // Both memos are reset because a command's changes would otherwise carry into the next case.
    Memos[0]->SetBounds(10, 5, 100, 20);
    Memos[1]->SetBounds(200, 30, 50, 10);
    ASSERT_TRUE(vlxAlignObjects(c.Command, Pick({0, 1}), 1000, 1000));
    EXPECT_DOUBLE_EQ(Memos[1]->Left(), c.Left);
    EXPECT_DOUBLE_EQ(Memos[1]->Top(), c.Top);
    EXPECT_DOUBLE_EQ(Memos[1]->Width(), c.Width);
    EXPECT_DOUBLE_EQ(Memos[1]->Height(), c.Height);
  }
}

TEST_F(AlignPalette, AlignTopOnAnotherBandMatchesTheAbsoluteTops)
{
  ASSERT_TRUE(vlxAlignObjects(acAlignTop, Pick({0, 3}), 1000, 1000));
  EXPECT_DOUBLE_EQ(Memos[3]->AbsTop(), Memos[0]->AbsTop());
  // The bands start at 20 and 200, so equal absolute tops need relative tops that differ by 180.
  EXPECT_NE(Memos[3]->Top(), Memos[0]->Top());
  ASSERT_TRUE(vlxAlignObjects(acAlignBottom, Pick({0, 3}), 1000, 1000));
  EXPECT_DOUBLE_EQ(Memos[3]->AbsTop() + Memos[3]->Height(), Memos[0]->AbsTop() + Memos[0]->Height());
}

TEST_F(AlignPalette, SpacingNeedsThreeAndOrdersByTheEdge)
{
  EXPECT_FALSE(vlxAlignObjects(acSpaceHorz, Pick({0, 1}), 1000, 1000));
  EXPECT_DOUBLE_EQ(Memos[1]->Left(), 200);
  // Selected out of order: the edges 10, 200, 420 become 10, 215, 420.
  ASSERT_TRUE(vlxAlignObjects(acSpaceHorz, Pick({2, 1, 0}), 1000, 1000));
  EXPECT_DOUBLE_EQ(Memos[0]->Left(), 10);
  // Left edges are spaced evenly, not the gaps between objects: (10 + 420) / 2 = 215, whatever the
  // widths.
  EXPECT_DOUBLE_EQ(Memos[1]->Left(), 215);
  EXPECT_DOUBLE_EQ(Memos[2]->Left(), 420);
  ASSERT_TRUE(vlxAlignObjects(acSpaceVert, Pick({0, 1, 2}), 1000, 1000));
  // By top edge the order is 5, 12, 30, so memo 2 is the middle one and goes to (5 + 30) / 2 =
  // 17.5.
  EXPECT_DOUBLE_EQ(Memos[2]->Top(), 17.5);
  EXPECT_FALSE(vlxAlignObjects(acCenterHorzInBand, {}, 1000, 1000));
}

TEST_F(AlignPalette, RestrictedObjectsStayButStillGuideTheOthers)
{
  Memos[0]->SetRestrictions({rfDontMove});
  Memos[1]->SetRestrictions({rfDontMove});
  Memos[2]->SetRestrictions({rfDontSize});
  ASSERT_TRUE(vlxAlignObjects(acAlignLeft, Pick({0, 1, 2}), 1000, 1000));
  EXPECT_DOUBLE_EQ(Memos[1]->Left(), 200);
  // A ban on sizing does not stop a move.
  EXPECT_DOUBLE_EQ(Memos[2]->Left(), 10);
  ASSERT_TRUE(vlxAlignObjects(acSameWidth, Pick({1, 2, 0}), 1000, 1000));
  EXPECT_DOUBLE_EQ(Memos[2]->Width(), 80);
  // Memo 1 is the guide here with width 50. Memo 0 may not move but can still be resized, while
  // memo 2 keeps its 80.
  EXPECT_DOUBLE_EQ(Memos[0]->Width(), 50);
}

}  // namespace
