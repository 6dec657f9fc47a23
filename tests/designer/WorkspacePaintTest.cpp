// What the page workspace paints, read back pixel by pixel from the bitmap
// the painter fills: the grids of an empty page, a painted area away from
// the origin, the selection handles at each zoom and a data band's caption.
#include <gtest/gtest.h>

#include <algorithm>

#include "WorkspaceFixture.h"
#include "designer/vlxWorkspacePainter.h"
#include "platform/graphics/Pictures.h"

using namespace velmora;
using namespace velmora::test;

namespace {

using W = TvlxWorkspaceController;

class WorkspacePaint : public WorkspaceFixture {
 protected:
  void SetUp() override
  {
    WorkspaceFixture::SetUp();
    Attach(Ws);
  }

  // Paints Area of a 300 × 200 workspace.
  TBitmap& Paint(TRect Area = {0, 0, 300, 200})
  {
    TvlxWorkspacePainter painter(&Ws);
    painter.Paint(Image, Area, {300, 200});
    return Image;
  }
  TColor At(int X, int Y) { return Image.Canvas()->Pixels(X, Y); }

  W Ws;
  TBitmap Image;
};

TEST_F(WorkspacePaint, GridsOfAnEmptyPage)
{
  struct Probe {
    int X, Y;
    TColor Color;
  };
  struct Case {
    const char* What;
    W::TvlxGridType Grid;
    bool LCD;
    Extended Step;  // dot grids
    std::vector<Probe> Probes;
  };
  const Case cases[] = {
      {"centimetre lines with 5 mm lines between",
       W::gt1cm,
       false,
       0,
       {{0, 50, 0xE8E8E8},
        {19, 50, 0xF8F8F8},
        {38, 50, 0xE8E8E8},
        {4, 50, clWhite},
        {30, 30, clWhite},
        {50, 38, 0xE8E8E8},
        {50, 19, 0xF8F8F8}}},
      {"darker for flat screens", W::gt1cm, true, 0, {{38, 50, 0xE2E2E2}, {19, 50, 0xF2F2F2}}},
      {"inch lines with tenth lines between",
       W::gt1in,
       false,
       0,
       {{10, 55, 0xF8F8F8}, {96, 55, 0xE8E8E8}, {5, 55, clWhite}, {55, 10, 0xF8F8F8}}},
      {"dialog dots are black", W::gtDialog, false, 8, {{8, 8, clBlack}, {16, 0, clBlack}, {4, 4, clWhite}}},
      {"point dots are grey", W::gt1pt, false, 8, {{8, 8, 0x808080}, {4, 8, clWhite}}},
      {"dots closer than 3 pixels are not drawn", W::gt1pt, false, 2, {{8, 8, clWhite}, {2, 2, clWhite}}},
      {"no grid", W::gtNone, false, 0, {{0, 0, clWhite}, {38, 38, clWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Ws.SetGridType(c.Grid);
    Ws.SetGridLCD(c.LCD);
    if (c.Step > 0) {
      Ws.SetGridX(c.Step);
      Ws.SetGridY(c.Step);
    }
    Paint();
    for (const Probe& p : c.Probes)
      EXPECT_EQ(At(p.X, p.Y), p.Color) << p.X << "," << p.Y;
  }
  // Without ShowGrid only the page colour.
  Ws.SetGridType(W::gt1cm);
  Ws.SetShowGrid(false);
  Ws.SetColor(0xF0E0D0);
  Paint();
  EXPECT_EQ(At(0, 0), TColor(0xF0E0D0));
  EXPECT_EQ(At(38, 50), TColor(0xF0E0D0));
}

TEST_F(WorkspacePaint, AnAreaIsPaintedInWorkspaceCoordinates)
{
  Ws.SetGridType(W::gt1cm);
  Paint({30, 30, 90, 90});
  EXPECT_EQ(Image.Width(), 60);
  EXPECT_EQ(Image.Height(), 60);
  // The bitmap's (8, 20) is the workspace's (38, 50): on the 1 cm line.
  EXPECT_EQ(At(8, 20), TColor(0xE8E8E8));
  EXPECT_EQ(At(20, 8), TColor(0xE8E8E8));
  EXPECT_EQ(At(0, 0), clWhite);
  EXPECT_EQ(At(27, 40), TColor(0xF8F8F8));  // the 15 mm line at 57
}

TEST_F(WorkspacePaint, HandlesGrowWithTheZoom)
{
  struct Case {
    Extended Scale;
    int Size;
  };
  auto* memo = Add<TvlxMemoView>(Page, 100, 60, 100, 40);
  Ws.SetShowGrid(false);
  Ws.SetShowEdges(false);
  Select({memo});
  for (const Case& c : {Case{0.5, 3}, Case{1, 5}, Case{1.7, 5}, Case{2, 7}}) {
    SCOPED_TRACE(c.Scale);
    Ws.SetScale(c.Scale);
    Paint({0, 0, 500, 300});
    const int x = int(std::lround(100 * c.Scale)), y = int(std::lround(60 * c.Scale)), half = c.Size / 2;
    // Inverted white: black squares centred on the corners.
    EXPECT_EQ(At(x - half, y - half), clBlack);
    EXPECT_EQ(At(x + half, y + half), clBlack);
    EXPECT_EQ(At(x - half - 1, y - half - 1), clWhite);
    EXPECT_EQ(At(x + half + 1, y - half - 1), clWhite);
    // The middle of the right edge (one object selected).
    const int right = int(std::lround(200 * c.Scale)), middle = int(std::lround(80 * c.Scale));
    EXPECT_EQ(At(right, middle), clBlack);
  }
  // Two selected: corners only, the scale anchor's bottom-right in teal.
  auto* other = Add<TvlxMemoView>(Page, 300, 60, 100, 40);
  Select({memo, other});
  Ws.SetScale(1);
  Paint({0, 0, 500, 300});
  EXPECT_EQ(At(400, 100), clTeal);
  EXPECT_EQ(At(200, 100), clBlack);
  EXPECT_EQ(At(200, 80), clWhite);
}

TEST_F(WorkspacePaint, DataBandCaptionStrip)
{
  auto* band = Add<TvlxMasterData>(Page, 0, 40, 300, 50);
  Ws.SetShowGrid(false);
  Ws.SetShowBandCaptions(true);
  Ws.AdjustBands(true);
  ASSERT_DOUBLE_EQ(band->Top(), 40);
  Paint();
  // The strip lies above the band, from (Top − BandHeader) to Top.
  EXPECT_EQ(At(200, 40 - 3), TColor(0x30A7E0));
  EXPECT_EQ(At(150, 60), clWhite);
  // Outline in grey around strip and band.
  EXPECT_EQ(At(0, 70), At(0, 60));
  EXPECT_NE(At(0, 70), clWhite);
}

// A vertical data band's strip lies left of the band, the height of the
// page, and its title and name are written from bottom to top, starting at
// the band's foot.
TEST_F(WorkspacePaint, VerticalBandCaptionIsWrittenUpwards)
{
  auto* band = Add<TvlxMasterData>(Page, 150, 0, 80, 190);
  band->SetVertical(true);
  Ws.SetShowGrid(false);
  Ws.SetShowBandCaptions(true);
  Paint();  // lays the vertical band out over the page's height
  const int foot = int(band->Height());
  ASSERT_GT(foot, 300);
  // The lowest 200 pixels of the strip and the band.
  TvlxWorkspacePainter painter(&Ws);
  painter.Paint(Image, {100, foot - 199, 300, foot + 1}, {300, foot + 1});
  const int stripLeft = int(150 - Ws.BandHeader()) + 1 - 100;
  int caption = 0, top = 200, bottom = -1, left = 200, right = -1;
  for (int y = 0; y < 199; ++y)
    for (int x = stripLeft; x < 50; ++x) {
      if (At(x, y) == TColor(0xEEBB00)) {
        ++caption;
      } else {
        top = std::min(top, y), bottom = std::max(bottom, y);
        left = std::min(left, x), right = std::max(right, x);
      }
    }
  EXPECT_GT(caption, (50 - stripLeft) * 199 / 2);
  ASSERT_GE(bottom, 0) << "no text in the strip";
  // The text runs along the band: far taller than wide, from near its foot.
  EXPECT_GT(bottom - top, 4 * (right - left + 1));
  EXPECT_GT(bottom, 180);
  // Right of the band the page stays white.
  EXPECT_EQ(At(160, 100), clWhite);
}

}  // namespace
