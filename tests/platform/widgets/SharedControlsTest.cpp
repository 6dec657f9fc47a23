/*
 * Checks the shared widget helpers without showing a window: colour blending, scroll position
 * limits and hooks, and the table of numbered cursors. The scroll tests give a bare TvlxScrollWin
 * a range and a page, then read back what a requested position became. Steps inside a scroll test
 * start from the position the step before left, so their order matters.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Colors.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/vlxCtrls.h"

using namespace velmora;

TEST(SharedControls, BlendColors)
{
  struct Case {
    TColor c1, c2;
    // Weight of c1. In the third case red is (255 * 100 + 500) / 1000 = 26 (0x1A) and green (255 *
    // 900 + 500) / 1000 = 230 (0xE6).
    int a;
    TColor expected;
  } cases[] = {
      // Blue over white at 30: red and green (255 * 70 + 50) / 100 = 179.
      {TColor(0xFF0000), TColor(0xFFFFFF), 30, TColor(0xFFB3B3)},
      {TColor(0x000000), TColor(0xFFFFFF), 50, TColor(0x808080)},
      {TColor(0x0000FF), TColor(0x00FF00), 100, TColor(0x00E61A)},  // divisor 1000 from 100 on
      {TColor(0x123456), TColor(0x654321), 0, TColor(0x654321)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vlxBlendColors(c.c1, c.c2, c.a), c.expected) << c.a;
  // System colours are resolved first.
  EXPECT_EQ(vlxBlendColors(clWindow, clWindow, 30), ColorToRGB(clWindow));
}

TEST(SharedControls, ScrollRangeRules)
{
  TvlxScrollWin win(nullptr);
  EXPECT_EQ(win.SmallChange(), 1);
  EXPECT_EQ(win.LargeChange(), 10);
  win.SetVertRange(100);
  win.SetVertPage(30);
  // The highest position is range less page, 100 - 30 = 70, so 80 is cut to 70 and -5 raised to 0.
  struct Case {
    int set, expected;
  } cases[] = {{0, 0}, {70, 70}, {80, 70}, {-5, 0}, {35, 35}};
  for (const Case& c : cases) {
    win.SetVertPosition(c.set);
    EXPECT_EQ(win.VertPosition(), c.expected) << c.set;
    EXPECT_EQ(win.VertScrollInfo().Pos, c.expected);
  }
  EXPECT_EQ(win.VertScrollInfo().Max, 100);
  // A page larger than the range: every position becomes 0, the bar's maximum 0.
  win.SetVertPage(120);
  win.SetVertPosition(50);
  EXPECT_EQ(win.VertPosition(), 0);
  EXPECT_EQ(win.VertScrollInfo().Max, 0);

  // Scroll-bar actions.
  win.SetVertPage(30);
  win.SetSmallChange(8);
  win.SetLargeChange(25);
  // Starts from 0, where the oversized page left it: the small step gives 8, the page step 8 + 25
  // = 33.
  win.ScrollAction(false, sbLineDown);
  EXPECT_EQ(win.VertPosition(), 8);
  win.ScrollAction(false, sbPageDown);
  EXPECT_EQ(win.VertPosition(), 33);
  win.ScrollAction(false, sbBottom);
  EXPECT_EQ(win.VertPosition(), 70);
  win.ScrollAction(false, sbThumbTrack, 12);
  EXPECT_EQ(win.VertPosition(), 12);
  win.ScrollAction(false, sbTop);
  EXPECT_EQ(win.VertPosition(), 0);
}

TEST(SharedControls, ScrollHooksRunOnChangeOnly)
{
  struct Win : TvlxScrollWin {
    using TvlxScrollWin::TvlxScrollWin;
    int h = 0, v = 0;
    void OnHScrollChange() override { ++h; }
    void OnVScrollChange() override { ++v; }
  } win(nullptr);
  win.SetHorzRange(500);
  win.SetHorzPage(100);
  win.SetHorzPosition(50);
  win.SetHorzPosition(50);
  win.SetHorzPosition(1000);
  EXPECT_EQ(win.HorzPosition(), 400);
  // Two changes, 0 to 50 and 50 to 400; the repeated 50 is none.
  EXPECT_EQ(win.h, 2);
  EXPECT_EQ(win.v, 0);
}

TEST(SharedControls, CursorTable)
{
  EXPECT_FALSE(ScreenCursor(4711).has_value());
  static const char* const art[] = {"#.", ".#"};
  SetScreenCursor(4711, CursorFromArt(art, 2, 0, 0));
  ASSERT_TRUE(ScreenCursor(4711).has_value());
  EXPECT_EQ(CursorOf(4711).shape(), Qt::BitmapCursor);
  // The table outlives the test, and the first check above needs 4711 unregistered.
  RemoveScreenCursor(4711);
  EXPECT_FALSE(ScreenCursor(4711).has_value());
  EXPECT_EQ(CursorOf(crHandPoint).shape(), Qt::PointingHandCursor);
}
