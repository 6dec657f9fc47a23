// Helpers of the chart tests: the extent of a colour in a picture (bars,
// slices, lines), tolerant of the anti-aliasing and JPEG noise of pictures
// that went through a PDF reader.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cmath>

#include "platform/graphics/Colors.h"

namespace velmora::test {

// A pixel near a colour: each channel within Tolerance.
inline bool NearColor(QRgb Pixel, TColor Color, int Tolerance = 60)
{
  return std::abs(qRed(Pixel) - int(Color & 0xFF)) <= Tolerance &&
         std::abs(qGreen(Pixel) - int((Color >> 8) & 0xFF)) <= Tolerance &&
         std::abs(qBlue(Pixel) - int((Color >> 16) & 0xFF)) <= Tolerance;
}

// The bounding box of the pixels of a colour inside Area (empty: none).
inline QRect ColorBounds(const QImage& Image, TColor Color, QRect Area = QRect(), int Tolerance = 60)
{
  if (Area.isNull()) Area = Image.rect();
  Area = Area.intersected(Image.rect());
  int left = Area.right() + 1, top = Area.bottom() + 1, right = Area.left() - 1, bottom = Area.top() - 1;
  for (int y = Area.top(); y <= Area.bottom(); ++y)
    for (int x = Area.left(); x <= Area.right(); ++x)
      if (NearColor(Image.pixel(x, y), Color, Tolerance)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return right < left ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The pixels of a colour inside Area.
inline int ColorCount(const QImage& Image, TColor Color, QRect Area = QRect(), int Tolerance = 60)
{
  if (Area.isNull()) Area = Image.rect();
  int n = 0;
  for (int y = Area.top(); y <= Area.bottom(); ++y)
    for (int x = Area.left(); x <= Area.right(); ++x)
      if (Image.rect().contains(x, y) && NearColor(Image.pixel(x, y), Color, Tolerance)) ++n;
  return n;
}

// The colour bars of the given colours, left to right: their heights.
inline std::vector<int> BarHeights(const QImage& Image, const std::vector<TColor>& Colors)
{
  std::vector<int> heights;
  for (TColor c : Colors)
    heights.push_back(ColorBounds(Image, c).height());
  return heights;
}

// The share of a full turn (0 .. 1) that a colour covers on the circle of
// radius R round (CX, CY), sampled every half degree.
inline double AngleShare(const QImage& Image, double CX, double CY, double R, TColor Color)
{
  int hits = 0;
  for (int i = 0; i < 720; ++i) {
    const double a = i * M_PI / 360;
    const int x = int(std::lround(CX + R * std::cos(a))), y = int(std::lround(CY - R * std::sin(a)));
    if (Image.rect().contains(x, y) && NearColor(Image.pixel(x, y), Color)) ++hits;
  }
  return hits / 720.0;
}

// The angle (degrees, counter-clockwise from three o'clock) at which the
// colour starts on that circle, going round counter-clockwise; -1 when absent.
inline double AngleStart(const QImage& Image, double CX, double CY, double R, TColor Color)
{
  auto at = [&](int i) {
    const double a = (i % 720) * M_PI / 360;
    const int x = int(std::lround(CX + R * std::cos(a))), y = int(std::lround(CY - R * std::sin(a)));
    return Image.rect().contains(x, y) && NearColor(Image.pixel(x, y), Color);
  };
  for (int i = 0; i < 720; ++i)
    if (at(i) && !at(i + 719)) return i / 2.0;
  return -1;
}

}  // namespace velmora::test
