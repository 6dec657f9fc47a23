// The pixels of a bitmap read as a device-independent bitmap in the
// bitmap's own colour depth (what the platform's GetDIBits gives): 1, 4 or
// 8 bits with a palette, 16 bits as 5-5-5, 24 bits as blue, green, red, or
// 32 bits as blue, green, red and an unused byte. Rows are padded to four
// bytes and come top row first.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRgb>

namespace velmora {

class TBitmap;

struct TDIBits {
  int Width = 0;
  int Height = 0;
  int BitsPerPixel = 0;
  // 2^BitsPerPixel colours for 1, 4 and 8 bits, else empty. A one-bit
  // bitmap's palette is black, white.
  QList<QRgb> Palette;
  int Stride = 0;
  QByteArray Rows;

  const uchar* Row(int Y) const
  {
    return reinterpret_cast<const uchar*>(Rows.constData()) + qsizetype(Y) * Stride;
  }
};

// Raises EInvalidGraphicOperation for an empty bitmap or one whose pixel
// format has no device-independent form (pfCustom).
TDIBits GetDIBits(TBitmap& Bitmap);

}  // namespace velmora
