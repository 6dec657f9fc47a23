// A list of same-sized images with transparency, as the tool buttons, the
// object icons and the wizards use them.
#pragma once

#include <QImage>
#include <vector>

#include "platform/base/Types.h"
#include "platform/graphics/Colors.h"

namespace velmora {

class TBitmap;
class TCanvas;

class TvlxImageList {
 public:
  TvlxImageList(int Width, int Height);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Count() const { return int(FImages.size()); }

  // Appends the bitmap (cut or filled with transparency to the list's size)
  // with every pixel of MaskColor left transparent; returns its index.
  int AddMasked(TBitmap& Bitmap, TColor MaskColor);
  void Clear() { FImages.clear(); }
  // The image as ARGB pixels; raises EListError for an index out of bounds.
  const QImage& Image(int Index) const;
  // Draws the image unscaled with its top left at (X, Y).
  void Draw(TCanvas& Canvas, int X, int Y, int Index) const;

 private:
  int FWidth;
  int FHeight;
  std::vector<QImage> FImages;
};

// The image with every pixel of Color made fully transparent (ARGB).
QImage vlxMaskColor(const QImage& Image, TColor Color);

}  // namespace velmora
