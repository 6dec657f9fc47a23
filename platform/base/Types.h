// Integer geometry of the platform's drawing calls: rectangles are
// left/top inclusive and right/bottom exclusive.
#pragma once

#include <QPoint>
#include <QRect>

namespace velmora {

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // The covered pixels as a Qt rectangle (right/bottom exclusive -> size).
  QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
  static TRect FromQRect(const QRect& r)
  {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  }
  bool operator==(const TRect&) const = default;
};

inline TPoint Point(int X, int Y)
{
  return {X, Y};
}
inline TRect Rect(int Left, int Top, int Right, int Bottom)
{
  return {Left, Top, Right, Bottom};
}
inline TRect Bounds(int Left, int Top, int Width, int Height)
{
  return {Left, Top, Left + Width, Top + Height};
}

}  // namespace velmora
