/*
 * Turns bitmaps into equal-sized ARGB cells and draws them by index. AddMasked clears the key
 * colour and appends a fresh transparent cell holding the copied pixels. Draw fetches the cell
 * through Image, so a bad index raises before the canvas is touched.
 */
#include "core/vlxImageList.h"

#include "platform/base/Exceptions.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

QImage vlxMaskColor(const QImage& Image, TColor Color)
{
  QImage result = Image.convertToFormat(QImage::Format_ARGB32);
  // Alpha is masked off here and in the comparison, so a pixel matches on its colour alone, and a
  // match becomes 0, which is transparent black.
  const QRgb key = ColorToQColor(ColorToRGB(Color)).rgb() & 0xFFFFFF;
  for (int y = 0; y < result.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
  return result;
}

TvlxImageList::TvlxImageList(int Width, int Height) : FWidth(Width), FHeight(Height) {}

int TvlxImageList::AddMasked(TBitmap& Bitmap, TColor MaskColor)
{
  QImage cell(FWidth, FHeight, QImage::Format_ARGB32);
  cell.fill(Qt::transparent);
  const QImage masked = vlxMaskColor(Bitmap.Image(), MaskColor);
  for (int y = 0; y < qMin(FHeight, masked.height()); ++y)
    for (int x = 0; x < qMin(FWidth, masked.width()); ++x)
      cell.setPixel(x, y, masked.pixel(x, y));
  FImages.push_back(std::move(cell));
  return Count() - 1;
}

const QImage& TvlxImageList::Image(int Index) const
{
  if (Index < 0 || Index >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FImages[size_t(Index)];
}

void TvlxImageList::Draw(TCanvas& Canvas, int X, int Y, int Index) const
{
  const QImage& image = Image(Index);
  Canvas.DrawImage(Bounds(X, Y, FWidth, FHeight), image, image.rect(), false);
}

}  // namespace velmora
