// The page workspace's keys and object commands: Tab, the arrows with their
// modifiers, deleting and grouping.
#include <gtest/gtest.h>

#include "WorkspaceFixture.h"
#include "core/vlxDotMatrix.h"
#include "platform/base/Exceptions.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Tests what keys and object commands do to the selection and the page, with a controller and no
// widget. Most tests place memos, select some and call Key, which sends a press and its release;
// both are needed, since a change is reported at the release. Deleting with a refusal and grouping
// call the controller's commands directly. The grid step is 1 mm here instead of the fixture's 1
// cm.
class WorkspaceKeys : public WorkspaceFixture {
 protected:
  void SetUp() override
  {
    WorkspaceFixture::SetUp();
    Attach(Ws, vl01cm);
  }
  // Destroyed before the base fixture's Report, so the page outlives the controller that points to
  // it.
  TvlxWorkspaceController Ws;
};

TEST_F(WorkspaceKeys, ArrowsWithModifiersMoveAndResize)
{
  struct Case {
    const char* What;
    quint16 Key;
    TShiftState Shift;
    bool CharGrid;
    TvlxRect Expected;  // Left, Top, Width, Height
  };
  // The memo starts at (100, 100), 50 × 20; grid steps of 1 mm.
  const Case cases[] = {
      {"Ctrl+Right: one pixel", VK_RIGHT, {ssCtrl}, false, {101, 100, 50, 20}},
      {"Ctrl+Shift+Right: one grid step", VK_RIGHT, {ssCtrl, ssShift}, false, {100 + vl01cm, 100, 50, 20}},
      {"Ctrl+Up on a character grid: one cell", VK_UP, {ssCtrl}, true, {100, 100 - vl1CharY, 50, 20}},
      {"Ctrl+Shift+Left on a character grid: one cell",
       VK_LEFT,
       {ssCtrl, ssShift},
       true,
       {100 - vl1CharX, 100, 50, 20}},
      {"Shift+Right: one grid step wider", VK_RIGHT, {ssShift}, false, {100, 100, 50 + vl01cm, 20}},
      {"Shift+Up: one grid step lower", VK_UP, {ssShift}, false, {100, 100, 50, 20 - vl01cm}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto* memo = Add<TvlxMemoView>(Page, 100, 100, 50, 20);
    Select({memo});
    // One controller serves all the cases, so the grid type and both steps are set anew each time.
    Ws.SetGridType(c.CharGrid ? TvlxWorkspaceController::gtChar : TvlxWorkspaceController::gt1cm);
    Ws.SetGridX(c.CharGrid ? vl1CharX : vl01cm);
    Ws.SetGridY(c.CharGrid ? vl1CharY : vl01cm);
    Modified = 0;
    Key(c.Key, c.Shift);
    EXPECT_NEAR(memo->Left(), c.Expected.Left, 1e-9);
    EXPECT_NEAR(memo->Top(), c.Expected.Top, 1e-9);
    EXPECT_NEAR(memo->Width(), c.Expected.Right, 1e-9);
    EXPECT_NEAR(memo->Height(), c.Expected.Bottom, 1e-9);
    // One notification, at the key's release.
    EXPECT_EQ(Modified, 1);
    // Reload leaves a selection that is not empty as it is, so the memo must leave the selection
    // before it is freed; Reload then drops it from the object list.
    Select({Page});
    memo->Free();
    Reload();
  }
}

TEST_F(WorkspaceKeys, ShrinkingBelowZeroKeepsTheSize)
{
  auto* memo = Add<TvlxMemoView>(Page, 100, 100, 2, 20);
  Select({memo});
  // A step of 1 mm is nearly 3.8 pixels, more than the width of 2. The result would be negative,
  // so the key changes nothing rather than cutting the width to zero.
  Key(VK_LEFT, {ssShift});
  EXPECT_DOUBLE_EQ(memo->Width(), 2);
}

TEST_F(WorkspaceKeys, AltArrowPlacesAgainstTheNeighbour)
{
  auto* a = Add<TvlxMemoView>(Page, 100, 100, 50, 20);
  Add<TvlxMemoView>(Page, 320, 105, 50, 20);
  auto* c = Add<TvlxMemoView>(Page, 500, 100, 50, 20);
  Select({a});
  Key(VK_RIGHT, {ssAlt});
  // The neighbour need only share some rows with the memo: 105 to 125 meets 100 to 120. The right
  // edge comes to its left edge, 320 - 50 = 270.
  EXPECT_DOUBLE_EQ(a->Left(), 270);
  Key(VK_LEFT, {ssAlt});  // nothing to the left: stays
  EXPECT_DOUBLE_EQ(a->Left(), 270);
  // The nearest of two in the way.
  Select({c});
  Key(VK_LEFT, {ssAlt});
  // The middle memo ends at 320 + 50 = 370. The first one, moved to 270 above, ends at 320 and is
  // farther away.
  EXPECT_DOUBLE_EQ(c->Left(), 370);
}

TEST_F(WorkspaceKeys, DotMatrixMemosKeepACellBetweenFramedSides)
{
  struct Case {
    const char* What;
    TvlxFrameTypes MovingFrame, NeighbourFrame;
    // The space left between the two memos: one character cell if a side that faces the other memo
    // has a frame line, otherwise none.
    Extended Gap;
  };
  const Case cases[] = {
      {"no frames meet", {}, {}, 0},
      {"the moving memo's right side", {ftRight}, {}, vl1CharX},
      {"the neighbour's left side", {}, {ftLeft}, vl1CharX},
      {"sides that do not face", {ftLeft}, {ftRight}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto* a = Add<TvlxDMPMemoView>(Page, 96, 102, 48, 17);
    auto* b = Add<TvlxDMPMemoView>(Page, 480, 102, 48, 17);
    a->Frame()->SetTyp(c.MovingFrame);
    b->Frame()->SetTyp(c.NeighbourFrame);
    Select({a});
    Key(VK_RIGHT, {ssAlt});
    EXPECT_NEAR(a->Left(), 480 - 48 - c.Gap, 1e-9);
    Select({Page});
    a->Free();
    b->Free();
    Reload();
  }
}

TEST_F(WorkspaceKeys, PlainArrowSelectsTheNearestObjectPreferringTheStrip)
{
  auto* start = Add<TvlxMemoView>(Page, 100, 100, 50, 20);
  auto* farRight = Add<TvlxMemoView>(Page, 600, 110, 50, 20);  // straight to the right, far
  auto* diagonal = Add<TvlxMemoView>(Page, 170, 140, 30, 20);  // near, below to the right
  auto* steep = Add<TvlxMemoView>(Page, 155, 300, 30, 20);     // outside the 45-degree cone
  Select({start});
  // The far memo's rows, 110 to 130, overlap the start's 100 to 120, so it wins although the
  // diagonal one begins only 20 pixels to the right.
  Key(VK_RIGHT);
  EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{farRight});
  Select({start});
  // Nothing lies below within the start's columns, 100 to 150, so the nearer one wins: the
  // diagonal memo begins 20 pixels below, the steep one 180.
  Key(VK_DOWN);
  EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{diagonal});
  // From the diagonal one down: the steep one is straight below it.
  Key(VK_DOWN);
  EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{steep});
  // The steep memo's columns, 155 to 185, meet the diagonal one's 170 to 200 but not the start's,
  // which end at 150.
  Key(VK_UP);
  EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{diagonal});
}

TEST_F(WorkspaceKeys, TabWalksTheBandsObjectsAndWraps)
{
  auto* band = Add<TvlxMasterData>(Page, 0, 0, 700, 100);
  auto* first = Add<TvlxMemoView>(Page, 10, 10, 50, 20);
  auto* second = Add<TvlxMemoView>(Page, 100, 10, 50, 20);
  // Makes both memos children of the band; until then they belong to the page.
  Ws.AdjustBands(true);
  Select({band});
  Key(VK_TAB);
  EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{first});
  Key(VK_TAB);
  EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{second});
  // The walk wraps to the first object, not to the band it started from.
  Key(VK_TAB);
  EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{first});
  Key(VK_RETURN);
  EXPECT_EQ(Edits, 1);
}

TEST_F(WorkspaceKeys, DeletingABandDeletesItsObjects)
{
  auto* band = Add<TvlxMasterData>(Page, 0, 0, 700, 100);
  Add<TvlxMemoView>(Page, 10, 10, 50, 20);
  auto* outside = Add<TvlxMemoView>(Page, 10, 200, 50, 20);
  // The first memo joins the band; the other, at 200, lies below the band's bottom edge of 100 and
  // stays on the page.
  Ws.AdjustBands(true);
  Select({band});
  Key(VK_DELETE);
  EXPECT_EQ(Page->Objects(), std::vector<TvlxComponent*>{outside});
  // No Reload comes before this, so the controller itself must have taken the band and its memo
  // off the list.
  EXPECT_EQ(Ws.Objects()->Count(), 1);
  EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{Page});
  EXPECT_EQ(Modified, 1);
}

TEST_F(WorkspaceKeys, DeletingStopsAtAnInheritedObject)
{
  auto* plain = Add<TvlxMemoView>(Page, 10, 10, 50, 20);
  auto* inherited = Add<TvlxMemoView>(Page, 10, 100, 50, 20);
  auto* kept = Add<TvlxMemoView>(Page, 10, 200, 50, 20);
  inherited->SetAncestorFlag(true);
  kept->SetRestrictions(TvlxRestrictions{rfDontDelete});
  // The deletable memo comes before the inherited one, so deleting while still checking would
  // already have removed it when the refusal comes.
  Select({kept, plain, inherited});
  try {
    Ws.DeleteObjects();
    ADD_FAILURE() << "deleted an inherited object";
  } catch (const Exception& e) {
    // The message names the object, which is why the exception is caught here and not just
    // expected.
    EXPECT_EQ(e.Message(), QStringLiteral("Could not delete ") + inherited->Name() +
                               QStringLiteral(", it was introduced in the ancestor report"));
  }
  // The refusal deletes nothing, so the command is no undo step at all.
  EXPECT_EQ(Page->Objects(), (std::vector<TvlxComponent*>{plain, inherited, kept}));
  EXPECT_EQ(Selection(), (std::vector<TvlxComponent*>{kept, plain, inherited}));
  EXPECT_EQ(Modified, 0);
}

TEST_F(WorkspaceKeys, GroupingTakesTheFirstFreeNumberAndSelectsTheGroup)
{
  auto* one = Add<TvlxMemoView>(Page, 10, 10, 50, 20);
  auto* three = Add<TvlxMemoView>(Page, 10, 50, 50, 20);
  auto* a = Add<TvlxMemoView>(Page, 100, 100, 50, 20);
  auto* b = Add<TvlxMemoView>(Page, 200, 100, 50, 20);
  one->SetGroupIndex(1);
  three->SetGroupIndex(3);
  Select({a, b});
  Ws.GroupObjects();
  // Groups 1 and 3 are taken, so the gap at 2 is filled before 4 is used.
  EXPECT_EQ(a->GroupIndex(), 2);
  EXPECT_EQ(b->GroupIndex(), 2);
  Select({Page});
  // The click hits only the first memo, yet its whole group is selected; ungrouping then works on
  // that selection.
  Click({110, 110});
  EXPECT_EQ(Selection(), (std::vector<TvlxComponent*>{a, b}));
  Ws.UngroupObjects();
  EXPECT_EQ(a->GroupIndex(), 0);
  EXPECT_EQ(b->GroupIndex(), 0);
}

}  // namespace
