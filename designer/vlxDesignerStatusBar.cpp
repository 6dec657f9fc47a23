/*
 * Draws the coordinate panel over what the base class has painted. SetCoordinates only stores the
 * texts and asks for a repaint, so the drawing itself happens in Paint. Paint clears the panel's
 * rectangle, clips to it and sets out up to three texts at fixed offsets from its left edge.
 */
#include "designer/vlxDesignerStatusBar.h"

#include "core/vlxResources.h"
#include "platform/graphics/Canvas.h"

namespace velmora {

namespace {

// Where the texts and images of the coordinate panel stand, from its left.
constexpr int PositionText = 20, PositionImage = 2, PositionImageIndex = 62;
constexpr int SizeText = 130, SizeImage = 110, SizeImageIndex = 63;
// Starts where the size image would stand: vlxCoordinateTexts leaves the size empty when it gives
// scale factors, so the two do not meet.
constexpr int ScaleText = 110;

}  // namespace

TvlxDesignerStatusBar::TvlxDesignerStatusBar(TComponent* AOwner) : TStatusBar(AOwner) {}

void TvlxDesignerStatusBar::SetCoordinates(const QStringList& Value)
{
  FCoordinates = Value;
  Invalidate();
}

TRect TvlxDesignerStatusBar::CoordinatePanelRect()
{
  if (PanelCount() < 2) return {};
  const int left = Panels(0)->Width();
  // Panels 100 and 200 wide give a rectangle from 101 to 297, inside the panel's edges.
  return {left + 1, 3, left + Panels(1)->Width() - 3, ClientHeight() - 1};
}

void TvlxDesignerStatusBar::Paint()
{
  TStatusBar::Paint();
  if (PanelCount() < 2) return;
  const TRect r = CoordinatePanelRect();
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(r);
  canvas->SaveState();
  canvas->IntersectClipRect(r);
  const TvlxImageList& images = vlxGlobalResources().MainButtonImages();
  const auto image = [&](int Index, int X) {
    if (Index >= images.Count()) return;
    const QImage& picture = images.Image(Index);
    canvas->DrawImage(
        TRect{r.Left + X, r.Top - 1, r.Left + X + picture.width(), r.Top - 1 + picture.height()}, picture,
        picture.rect(), false);
  };
  const auto text = [&](int Index, int X) {
    if (Index >= FCoordinates.size() || FCoordinates[Index].isEmpty()) return false;
    // A clear brush keeps the text from filling a box behind itself.
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(r.Left + X, r.Top + 1, FCoordinates[Index]);
    return true;
  };
  // An image is drawn only when its text was.
  if (text(0, PositionText)) image(PositionImageIndex, PositionImage);
  if (text(1, SizeText)) image(SizeImageIndex, SizeImage);
  text(2, ScaleText);
  canvas->RestoreState();
}

}  // namespace velmora
