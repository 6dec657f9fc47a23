// The page workspace's interaction core without a control: snapping, handles,
// group scaling, band sizing, rubber band, insertion, the buttons that may
// start an operation, and the band layout.
#include <gtest/gtest.h>

#include "WorkspaceFixture.h"
#include "core/vlxView.h"

using namespace velmora;
using namespace velmora::test;

namespace {

using W = TvlxWorkspaceController;

class WorkspaceController : public WorkspaceFixture {
 protected:
  void SetUp() override
  {
    WorkspaceFixture::SetUp();
    Attach(Ws);
  }
  W Ws;
};

TEST_F(WorkspaceController, MoveSnapsToTheGridAndAltInvertsIt)
{
  // A 1 cm grid; the memo is dragged from a point inside it.
  struct Case {
    const char* What;
    bool GridAlign;
    TShiftState Shift;
    Extended Scale;
    std::vector<int> Steps;  // pointer x offsets in screen pixels, in order
    Extended Moved;
  };
  const Case cases[] = {
      {"0.9 grid steps move nothing", true, {}, 1, {34}, 0},
      {"continuing to 1.2 steps moves exactly one step", true, {}, 1, {34, 45}, vl1cm},
      {"Alt moves by the exact delta", true, {ssAlt}, 1, {34, 45}, 45},
      {"Alt with alignment off snaps", false, {ssAlt}, 1, {45}, vl1cm},
      {"alignment off moves freely", false, {}, 1, {34}, 34},
      {"at 200 % the steps are report pixels", true, {}, 2, {68, 90}, vl1cm},
      {"back past the start moves one step left", true, {}, 1, {-40}, -vl1cm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto* memo = Add<TvlxMemoView>(Page, 100, 100, 80, 20);
    Ws.SetGridAlign(c.GridAlign);
    Ws.SetScale(c.Scale);
    Select({Page});
    // Alt is pressed once the drag runs (Alt over a memo offers in-place editing).
    const int x = int(120 * c.Scale), y = int(110 * c.Scale);
    Ws.MouseMove({}, x, y);
    Ws.MouseDown(mbLeft, {}, x, y);
    EXPECT_EQ(Ws.Mode(), W::dmMove);
    for (int dx : c.Steps)
      Ws.MouseMove(c.Shift, x + dx, y);
    Ws.MouseUp(mbLeft, c.Shift, x + c.Steps.back(), y);
    EXPECT_NEAR(memo->Left(), 100 + c.Moved, 1e-8);
    EXPECT_DOUBLE_EQ(memo->Top(), 100);
    EXPECT_EQ(Modified, c.Moved != 0 ? 1 : 0);
    Modified = 0;
    memo->Free();
    Reload();
  }
}

TEST_F(WorkspaceController, HandleDraggedPastTheOppositeEdgeTurnsAround)
{
  struct Case {
    const char* What;
    TPoint From, To;
    W::TvlxCursorType Picked, Becomes;
    TvlxRect Bounds;  // Left, Top, Width, Height
    TCursor Cursor;
  };
  // The memo spans (100, 100) to (180, 120).
  const Case cases[] = {
      {"left handle past the right edge",
       {100, 110},
       {200, 110},
       W::ct6,
       W::ct5,
       {180, 100, 20, 20},
       crSizeWE},
      {"top-left corner past the bottom-right",
       {100, 100},
       {200, 140},
       W::ct1,
       W::ct2,
       {180, 120, 20, 20},
       crSizeNWSE},
      {"bottom handle above the top", {140, 120}, {140, 60}, W::ct8, W::ct7, {100, 60, 80, 40}, crSizeNS},
      {"top-right corner past the left edge",
       {180, 100},
       {60, 100},
       W::ct3,
       W::ct1,
       {60, 100, 40, 20},
       crSizeNWSE},
      {"right handle grows", {180, 110}, {230, 110}, W::ct5, W::ct5, {100, 100, 130, 20}, crSizeWE},
  };
  Ws.SetGridAlign(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto* memo = Add<TvlxMemoView>(Page, 100, 100, 80, 20);
    Select({memo});
    Ws.MouseMove({}, c.From.X, c.From.Y);
    EXPECT_EQ(Ws.Mode(), W::dmSize);
    EXPECT_EQ(Ws.CursorType(), c.Picked);
    Ws.MouseDown(mbLeft, {}, c.From.X, c.From.Y);
    Ws.MouseMove({}, c.To.X, c.To.Y);
    EXPECT_EQ(Ws.CursorType(), c.Becomes);
    EXPECT_EQ(Ws.Cursor(), c.Cursor);
    Ws.MouseUp(mbLeft, {}, c.To.X, c.To.Y);
    EXPECT_DOUBLE_EQ(memo->Left(), c.Bounds.Left);
    EXPECT_DOUBLE_EQ(memo->Top(), c.Bounds.Top);
    EXPECT_DOUBLE_EQ(memo->Width(), c.Bounds.Right);
    EXPECT_DOUBLE_EQ(memo->Height(), c.Bounds.Bottom);
    EXPECT_EQ(Ws.Mode(), W::dmNone);
    memo->Free();
    Select({Page});
    Reload();
  }
}

TEST_F(WorkspaceController, InsertionTakesTheDraggedFrameOrTheDefaultSize)
{
  struct Case {
    const char* What;
    TPoint To;
    TvlxRect Inserted;  // Left, Top, Width, Height
  };
  // The frame's top-left follows the pointer to (200, 200) before the press.
  const Case cases[] = {
      {"a click gives the default size", {200, 200}, {200, 200, 94.5, 18.9}},
      {"a drag of 3 pixels too", {203, 203}, {200, 200, 94.5, 18.9}},
      {"a drag sizes the object", {300, 250}, {200, 200, 100, 50}},
      {"a drag up and left is normalised", {150, 170}, {150, 170, 50, 30}},
  };
  Ws.SetGridAlign(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Inserts = 0;
    Ws.SetInsertion(TvlxMemoView::StaticClass(), 94.5, 18.9, 0);
    EXPECT_EQ(Ws.Mode(), W::dmInsertObject);
    EXPECT_EQ(Ws.Cursor(), crCross);
    Drag({200, 200}, c.To);
    ASSERT_EQ(Inserts, 1);
    EXPECT_EQ(Ws.Insertion().ComponentClass, TvlxMemoView::StaticClass());
    EXPECT_DOUBLE_EQ(Ws.Insertion().Left, c.Inserted.Left);
    EXPECT_DOUBLE_EQ(Ws.Insertion().Top, c.Inserted.Top);
    EXPECT_DOUBLE_EQ(Ws.Insertion().Width, c.Inserted.Right);
    EXPECT_DOUBLE_EQ(Ws.Insertion().Height, c.Inserted.Bottom);
    // The window ends the insertion.
    Ws.SetInsertion(nullptr, 0, 0, 0);
    EXPECT_EQ(Ws.DesignMode(), W::dmSelect);
  }
}

TEST_F(WorkspaceController, OnlyTheLeftButtonStartsAnOperation)
{
  // Another button's release does not end an operation, so another
  // button's press must not start one: the memo must not follow the
  // pointer afterwards, and the next left press must work.
  auto* memo = Add<TvlxMemoView>(Page, 100, 100, 80, 20);
  auto* other = Add<TvlxMemoView>(Page, 300, 300, 80, 20);
  Ws.SetGridAlign(false);
  for (TMouseButton button : {mbMiddle, mbRight}) {
    SCOPED_TRACE(int(button));
    Select({Page});
    Ws.MouseMove({}, 120, 110);
    Ws.MouseDown(button, {}, 120, 110);
    Ws.MouseUp(button, {}, 120, 110);
    EXPECT_FALSE(Ws.IsMouseDown());
    EXPECT_EQ(Ws.Mode(), W::dmNone);
    EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{memo});
    Ws.MouseMove({}, 220, 210);
    EXPECT_DOUBLE_EQ(memo->Left(), 100);
    EXPECT_DOUBLE_EQ(memo->Top(), 100);
  }
  Drag({310, 310}, {350, 310});
  EXPECT_DOUBLE_EQ(other->Left(), 340);
  EXPECT_DOUBLE_EQ(memo->Left(), 100);
}

TEST_F(WorkspaceController, ClicksSelectAndShiftToggles)
{
  auto* a = Add<TvlxMemoView>(Page, 100, 100, 80, 20);
  auto* b = Add<TvlxMemoView>(Page, 100, 200, 80, 20);
  // Empty paper: the page, with a rubber band that selects nothing else.
  Ws.MouseDown(mbLeft, {}, 400, 400);
  EXPECT_EQ(Ws.Mode(), W::dmSelectionRect);
  Ws.MouseUp(mbLeft, {}, 400, 400);
  EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{Page});
  Click({110, 110});
  Click({110, 210}, {ssShift});
  EXPECT_EQ(Selection(), (std::vector<TvlxComponent*>{a, b}));
  Click({110, 210}, {ssShift});
  Click({110, 110}, {ssShift});
  EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{Page});
  // A rubber band selects what it meets, touching included.
  Drag({90, 90}, {100, 205});
  EXPECT_EQ(Selection(), (std::vector<TvlxComponent*>{a, b}));
  Drag({90, 90}, {100, 199});
  EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{a});
}

TEST_F(WorkspaceController, GroupScalesFromTheAnchorsCorner)
{
  auto* a = Add<TvlxMemoView>(Page, 0, 0, 100, 50);
  auto* b = Add<TvlxMemoView>(Page, 100, 50, 100, 50);
  Ws.SetGridAlign(false);
  Select({a, b});
  EXPECT_EQ(Ws.ScaleAnchor(), b);
  Ws.MouseMove({}, 200, 100);
  EXPECT_EQ(Ws.Mode(), W::dmScale);
  Ws.MouseDown(mbLeft, {}, 200, 100);
  Ws.MouseMove({}, 400, 200);
  // Group width and height, then the two ratios.
  EXPECT_DOUBLE_EQ(LastPosition.Left, 400);
  EXPECT_DOUBLE_EQ(LastPosition.Top, 200);
  EXPECT_DOUBLE_EQ(LastPosition.Right, 2);
  EXPECT_DOUBLE_EQ(LastPosition.Bottom, 2);
  Ws.MouseUp(mbLeft, {}, 400, 200);
  EXPECT_DOUBLE_EQ(a->Width(), 200);
  EXPECT_DOUBLE_EQ(a->Height(), 100);
  EXPECT_DOUBLE_EQ(b->Left(), 200);
  EXPECT_DOUBLE_EQ(b->Top(), 100);
  EXPECT_DOUBLE_EQ(b->Width(), 200);
}

TEST_F(WorkspaceController, BandBottomEdgeSizesTheBandButNotBelowItsObjects)
{
  auto* band = Add<TvlxMasterData>(Page, 0, 20, 300, 40);
  auto* memo = Add<TvlxMemoView>(Page, 10, 30, 50, 25);
  Ws.AdjustBands(true);
  ASSERT_EQ(memo->Parent(), band);
  Ws.SetGridAlign(false);
  Ws.MouseMove({}, 150, 61);
  EXPECT_EQ(Ws.Mode(), W::dmSizeBand);
  EXPECT_EQ(Ws.Cursor(), crVSplit);
  Drag({150, 61}, {150, 91});
  EXPECT_DOUBLE_EQ(band->Height(), 70);
  // Up past the memo: the band keeps the memo's extent.
  Drag({150, 91}, {150, 25});
  EXPECT_DOUBLE_EQ(band->Height(), 35);
  EXPECT_EQ(Modified, 2);
}

// ---- band layout ---------------------------------------------------------------------------

class BandLayout : public WorkspaceController {};

TEST_F(BandLayout, BandsStackInPrintingOrderWithZoneGaps)
{
  // Listed out of order and at places that do not say where they belong.
  auto* footer = Add<TvlxPageFooter>(Page, 0, 0, 700, 30);
  auto* data = Add<TvlxMasterData>(Page, 0, 5, 700, 20);
  auto* header = Add<TvlxPageHeader>(Page, 0, 300, 700, 40);
  auto* title = Add<TvlxReportTitle>(Page, 0, 500, 700, 60);
  Page->SetTitleBeforeHeader(false);
  Ws.SetFreeBandsPlacement(false);
  Ws.SetGridY(vl01cm);
  Ws.SetShowBandCaptions(true);
  EXPECT_DOUBLE_EQ(Ws.BandHeader(), 5 * vl01cm);
  // Header at the caption height; then each band at the grid-rounded place
  // below the one before plus a caption strip; a zone gap of 1 cm where the
  // top zone ends and where the bottom zone begins.
  EXPECT_NEAR(header->Top(), 5 * vl01cm, 1e-8);
  EXPECT_NEAR(title->Top(), 21 * vl01cm, 1e-8);
  EXPECT_NEAR(data->Top(), 42 * vl01cm + vl1cm, 1e-8);
  EXPECT_NEAR(footer->Top(), 62 * vl01cm + vl1cm, 1e-8);
  // Title before header swaps the two.
  Page->SetTitleBeforeHeader(true);
  Ws.AdjustBands(true);
  EXPECT_NEAR(title->Top(), 5 * vl01cm, 1e-8);
  EXPECT_GT(header->Top(), title->Top() + title->Height());
  // Without captions the first band starts at the top margin.
  Ws.SetShowBandCaptions(false);
  EXPECT_DOUBLE_EQ(Ws.BandHeader(), 0);
  EXPECT_DOUBLE_EQ(title->Top(), 0);
}

TEST_F(BandLayout, ChildBandsFollowTheirParentInItsZone)
{
  auto* header = Add<TvlxPageHeader>(Page, 0, 0, 700, 20);
  auto* headerChild = Add<TvlxChild>(Page, 0, 300, 700, 20);
  auto* dataChild = Add<TvlxChild>(Page, 0, 10, 700, 20);
  auto* data = Add<TvlxMasterData>(Page, 0, 100, 700, 20);
  header->SetChild(headerChild);
  data->SetChild(dataChild);
  Ws.SetFreeBandsPlacement(false);
  Ws.SetGridY(vl01cm);
  Ws.SetShowBandCaptions(false);
  EXPECT_DOUBLE_EQ(header->Top(), 0);
  // The header's child shares the top zone: the zone gap comes after it.
  EXPECT_NEAR(headerChild->Top(), 5 * vl01cm, 1e-8);
  EXPECT_NEAR(data->Top(), 10 * vl01cm + vl1cm, 1e-8);
  // Sorted before its parent by its place, the data band's child follows it.
  EXPECT_NEAR(dataChild->Top(), 25 * vl01cm, 1e-8);
}

TEST_F(BandLayout, ObjectsJoinTheBandUnderThem)
{
  struct Case {
    const char* What;
    Extended SecondBandTop;  // negative: no second band
    Extended MemoTop;
    int Owner;  // 0 the page, 1 the first band, 2 the second
  };
  // The first band spans 0 to 50; bands stay where they are.
  const Case cases[] = {
      {"inside", -1, 20, 1},
      {"on the bottom edge", -1, 50, 1},
      {"past the bottom edge", -1, 50.001, 0},
      {"on the edge where the next band starts", 50, 50, 2},
      {"under two overlapping bands: the later one", 30, 40, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto* first = Add<TvlxMasterData>(Page, 0, 0, 700, 50);
    TvlxBand* second =
        c.SecondBandTop >= 0 ? Add<TvlxMasterData>(Page, 0, c.SecondBandTop, 700, 50) : nullptr;
    auto* memo = Add<TvlxMemoView>(Page, 10, c.MemoTop, 50, 10);
    Ws.AdjustBands(true);
    TvlxComponent* owners[] = {Page, first, second};
    EXPECT_EQ(memo->Parent(), owners[c.Owner]);
    EXPECT_NEAR(memo->AbsTop(), c.MemoTop, 1e-9);
    EXPECT_EQ(first->Top(), 0);
    memo->Free();
    first->Free();
    if (second) second->Free();
    Reload();
  }
}

TEST_F(BandLayout, BandsWithEqualKeysKeepTheirListOrder)
{
  // Forty data bands at one place: their order is the list's on every run
  // (an unstable sort of equal keys shuffles them).
  std::vector<TvlxBand*> bands;
  for (int i = 0; i < 40; ++i)
    bands.push_back(Add<TvlxMasterData>(Page, 0, 100, 700, 20));
  Ws.SetFreeBandsPlacement(false);
  Ws.SetGridY(vl01cm);
  Ws.AdjustBands(true);
  for (size_t i = 1; i < bands.size(); ++i)
    EXPECT_GT(bands[i]->Top(), bands[i - 1]->Top()) << i;
  // Objects follow the bands in the list.
  auto* memo = Add<TvlxMemoView>(Page, 0, 0, 10, 10);
  Ws.AdjustBands(true);
  EXPECT_EQ(Ws.ObjectAt(Ws.Objects()->Count() - 1), memo);
  EXPECT_EQ(Ws.ObjectAt(0), bands.front());
}

TEST_F(BandLayout, FreePlacementKeepsBandsButAttachesObjects)
{
  auto* band = Add<TvlxMasterData>(Page, 0, 333, 700, 50);
  auto* memo = Add<TvlxMemoView>(Page, 0, 340, 10, 10);
  Ws.SetFreeBandsPlacement(true);
  Ws.AdjustBands(true);
  EXPECT_DOUBLE_EQ(band->Top(), 333);
  EXPECT_EQ(memo->Parent(), band);
  EXPECT_DOUBLE_EQ(memo->Top(), 7);
  // Without attaching, the band keeps its objects; released, they stay
  // where they are on the page.
  Ws.AdjustBands(false);
  EXPECT_EQ(memo->Parent(), band);
  Ws.ReleaseBandObjects(band);
  EXPECT_EQ(memo->Parent(), Page);
  EXPECT_DOUBLE_EQ(memo->Top(), 340);
}

TEST_F(BandLayout, BandsCarryTheirObjectsWhereverTheLayoutMovesThem)
{
  // A band grows: the bands below move down and take their objects along;
  // laying out without attaching (as loading does) moves them too.
  Ws.SetFreeBandsPlacement(false);
  Ws.SetGridY(vl01cm);
  Ws.SetShowBandCaptions(true);
  auto* data = Add<TvlxMasterData>(Page, 0, 0, 700, 40);
  auto* summary = Add<TvlxReportSummary>(Page, 0, 100, 700, 30);
  auto* footer = Add<TvlxPageFooter>(Page, 0, 200, 700, 25);
  auto* total = Add<TvlxMemoView>(summary, 300, 6, 100, 20);
  auto* number = Add<TvlxMemoView>(footer, 500, 4, 100, 18);
  auto* row = Add<TvlxMemoView>(data, 10, 1, 100, 18);
  for (bool attach : {false, true}) {
    SCOPED_TRACE(attach);
    data->SetHeight(data->Height() + 40);
    Ws.AdjustBands(attach);
    EXPECT_EQ(row->Parent(), data);
    EXPECT_EQ(total->Parent(), summary);
    EXPECT_EQ(number->Parent(), footer);
    EXPECT_DOUBLE_EQ(total->Top(), 6);
    EXPECT_DOUBLE_EQ(number->Top(), 4);
    EXPECT_GT(summary->Top(), data->Top() + data->Height());
  }
  // A child lying below its band, under no other band, stays in its band.
  number->SetTop(60);
  Ws.AdjustBands(true);
  EXPECT_EQ(number->Parent(), footer);
  EXPECT_DOUBLE_EQ(number->Top(), 60);
}

TEST_F(BandLayout, AnObjectOnACaptionStripGoesOntoThatBand)
{
  Ws.SetFreeBandsPlacement(false);
  Ws.SetGridY(vl01cm);
  Ws.SetShowBandCaptions(true);
  auto* title = Add<TvlxReportTitle>(Page, 0, 0, 700, 40);
  auto* footer = Add<TvlxPageFooter>(Page, 0, 200, 700, 25);
  Ws.AdjustBands(true);
  auto* memo = Add<TvlxMemoView>(Page, 20, footer->Top() - Ws.BandHeader() / 2, 100, 18);
  Ws.AdjustBands(true);
  EXPECT_EQ(memo->Parent(), footer);
  EXPECT_DOUBLE_EQ(memo->Top(), 0);
  EXPECT_EQ(title->Objects().size(), 0u);
}

}  // namespace
