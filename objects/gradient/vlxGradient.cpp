#include "objects/gradient/vlxGradient.h"

#include <algorithm>

#include "core/vlxRegistries.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "objects/gradient/vlxGradientRTTI.h"
#include "platform/graphics/Canvas.h"

namespace velmora {

TColor vlxGradientColor(TColor Begin, TColor End, int I, int N)
{
  TColor result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int c0 = (Begin >> shift) & 0xFF;
    const int dc = ((End >> shift) & 0xFF) - c0;
    const int step = N > 0 ? MulDiv(I, dc, N) : 0;
    result |= ((c0 + step) & 0xFF) << shift;
  }
  return result;
}

TvlxGradientView::TvlxGradientView(TComponent* AOwner) : TvlxView(AOwner) {}

QString TvlxGradientView::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obGrad"), QStringLiteral("Gradient object"));
}

TColor TvlxGradientView::Color() const
{
  return StepColor(127, 255);
}

void TvlxGradientView::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                            Extended OffsetY)
{
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  if (FDX > 0 && FDY > 0) {
    TPen* pen = FCanvas->Pen();
    const TPenStyle penStyle = pen->Style();
    pen->SetStyle(psClear);
    FCanvas->Brush()->SetStyle(bsSolid);
    switch (FStyle) {
      case gsHorizontal:
        DrawBands(true);
        break;
      case gsVertical:
        DrawBands(false);
        break;
      case gsElliptic:
        DrawEllipses();
        break;
      case gsRectangle:
        DrawRectangles();
        break;
      case gsVertCenter:
        DrawCentred(false);
        break;
      case gsHorizCenter:
        DrawCentred(true);
        break;
    }
    pen->SetStyle(penStyle);
  }
  DrawFrame();
}

void TvlxGradientView::Fill(const TRect& R, TColor Color)
{
  FCanvas->Brush()->SetColor(Color);
  FCanvas->FillRect(R);
}

// 256 bands across the width (Horizontal) or down the height.
void TvlxGradientView::DrawBands(bool Horizontal)
{
  const int X = FX, Y = FY, W = FDX, H = FDY;
  for (int i = 0; i <= 255; ++i) {
    const TColor color = StepColor(i, 255);
    if (Horizontal)
      Fill(TRect{X + MulDiv(i, W, 256), Y, X + MulDiv(i + 1, W, 256), Y + H}, color);
    else
      Fill(TRect{X, Y + MulDiv(i, H, 256), X + W, Y + MulDiv(i + 1, H, 256)}, color);
  }
}

// One-pixel bands from both edges in to the centre line, across the width
// (Horizontal: vertical bands) or down the height.
void TvlxGradientView::DrawCentred(bool Horizontal)
{
  const int X = FX, Y = FY, W = FDX, H = FDY;
  const int n = (Horizontal ? W : H) / 2;
  for (int i = 0; i <= n; ++i) {
    const TColor color = StepColor(i, n);
    if (Horizontal) {
      Fill(TRect{X + i, Y, X + i + 1, Y + H}, color);
      Fill(TRect{X + W - i - 1, Y, X + W - i, Y + H}, color);
    } else {
      Fill(TRect{X, Y + i, X + W, Y + i + 1}, color);
      Fill(TRect{X, Y + H - i - 1, X + W, Y + H - i}, color);
    }
  }
}

// 256 rectangles, each moved in from the last by 1/255 of half the size.
// The first is moved in too: on objects wider or higher than about 128
// pixels that leaves a ring, which takes the begin colour of the border.
void TvlxGradientView::DrawRectangles()
{
  Fill(TRect{FX, FY, FX1, FY1}, StepColor(0, 255));
  const Extended dx = FDX / 2.0 / 255, dy = FDY / 2.0 / 255;
  Extended left = FX, top = FY, right = FX + FDX, bottom = FY + FDY;
  for (int i = 0; i <= 255; ++i) {
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
    // The last box has crossed over: its corners swap places.
    Fill(TRect{vlxRound(std::min(left, right)), vlxRound(std::min(top, bottom)),
               vlxRound(std::max(left, right)), vlxRound(std::max(top, bottom))},
         StepColor(i, 255));
  }
}

// 156 ellipses from a box a quarter larger than the rectangle on every side
// in to its centre, clipped to the rectangle.
void TvlxGradientView::DrawEllipses()
{
  const Extended W = FDX, H = FDY;
  const Extended dx = (W / 4 + W / 2) / 155, dy = (H / 4 + H / 2) / 155;
  Extended left = -W / 4, top = -H / 4, right = W + W / 4, bottom = H + H / 4;
  FCanvas->SaveState();
  FCanvas->IntersectClipRect(TRect{FX, FY, FX1, FY1});
  TBrush* brush = FCanvas->Brush();
  for (int i = 0; i <= 155; ++i) {
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
    // The last box has crossed over: its corners swap places.
    const int x1 = vlxRound(std::min(left, right)), x2 = vlxRound(std::max(left, right));
    const int y1 = vlxRound(std::min(top, bottom)), y2 = vlxRound(std::max(top, bottom));
    brush->SetColor(StepColor(i, 155));
    FCanvas->Ellipse(FX + x1, FY + y1, FX + x2, FY + y2);
  }
  FCanvas->RestoreState();
}

// ---------------------------------------------------------------- start-up

void vlxGradientStartup()
{
  vlxObjectRegistry()->RegisterObject1(TvlxGradientView::StaticClass(), nullptr, QString(), QString(), 0, 50,
                                       TvlxObjectCategories());
  vlxRegisterGradientBindings();
}

void vlxGradientShutdown()
{
  vlxUnregisterGradientBindings();
  vlxObjectRegistry()->Unregister(TvlxGradientView::StaticClass());
}

}  // namespace velmora
