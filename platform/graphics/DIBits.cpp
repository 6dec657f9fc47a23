/*
 * Turns a bitmap into packed pixel rows at its own colour depth. The pixel format picks a bit
 * count, the image is brought to one common 32-bit form, and one of three paths packs it: one bit,
 * palette indices, or direct colour. All three write into a single buffer that is zero-filled
 * beforehand, so row padding and bits left unwritten read as zero.
 */
#include "platform/graphics/DIBits.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <climits>

#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// The sixteen colours of a 4-bit device bitmap.
constexpr std::array<QRgb, 16> SixteenColours{
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFF808080,
    0xFFC0C0C0, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

// Compares squared RGB distances, at most 3 * 255 * 255 = 195075, so an int is enough. The strict
// comparison gives a tie to the lower index, and an empty palette yields 0.
int Nearest(QRgb Colour, const QList<QRgb>& Palette)
{
  int best = 0;
  int bestDistance = INT_MAX;
  for (int i = 0; i < int(Palette.size()); ++i) {
    const int dr = qRed(Colour) - qRed(Palette[i]), dg = qGreen(Colour) - qGreen(Palette[i]),
              db = qBlue(Colour) - qBlue(Palette[i]);
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// Zero marks a format without a bit count, which GetDIBits turns into an exception.
int BitsOf(TPixelFormat Format)
{
  switch (Format) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    case pfDevice:
    case pf32bit:
      return 32;
    case pfCustom:
      break;
  }
  return 0;
}

}  // namespace

TDIBits GetDIBits(TBitmap& Bitmap)
{
  const int bits = BitsOf(Bitmap.PixelFormat());
  if (bits == 0)
    throw EInvalidGraphicOperation(
        QStringLiteral("The bitmap's pixel format has no device-independent form"));
  if (Bitmap.Empty()) throw EInvalidGraphicOperation(QStringLiteral("The bitmap is empty"));
  // Format_RGB32 lets the loops below read each scan line as QRgb values whatever the source
  // format was.
  const QImage image = Bitmap.Image().convertToFormat(QImage::Format_RGB32);
  TDIBits dib;
  dib.Width = image.width();
  dib.Height = image.height();
  dib.BitsPerPixel = bits;
  // Rounds the row up to whole 32-bit words: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 =
  // 8 words, 32 bytes. The 64-bit product keeps wide rows from overflowing.
  dib.Stride = int((qint64(dib.Width) * bits + 31) / 32 * 4);
  dib.Rows = QByteArray(qsizetype(dib.Stride) * dib.Height, '\0');
  uchar* out = reinterpret_cast<uchar*>(dib.Rows.data());

  if (bits == 1) {
    const QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // Index 0 is black, as in a device's monochrome bitmap.
    const bool invert = mono.colorCount() >= 2 && qGray(mono.color(0)) > qGray(mono.color(1));
    dib.Palette = {0xFF000000, 0xFFFFFFFF};
    for (int y = 0; y < dib.Height; ++y) {
      const uchar* in = mono.constScanLine(y);
      uchar* row = out + qsizetype(y) * dib.Stride;
      for (int i = 0; i < (dib.Width + 7) / 8; ++i)
        row[i] = invert ? uchar(~in[i]) : in[i];
      // Inverting also flips the padding bits, so those past the width are cleared: width 10
      // leaves 2 spare pixels and masks the second byte with 0xC0.
      if (const int spare = dib.Width % 8) row[(dib.Width - 1) / 8] &= uchar(0xFF << (8 - spare));
    }
    return dib;
  }
  if (bits == 4 || bits == 8) {
    QList<QRgb> palette;
    QImage indexed;
    if (bits == 4) {
      palette = QList<QRgb>(SixteenColours.begin(), SixteenColours.end());
    } else {
      indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
      palette = indexed.colorTable();
      // Pads a shorter colour table with opaque black; existing indices stay valid.
      palette.resize(256, 0xFF000000);
    }
    dib.Palette = palette;
    for (int y = 0; y < dib.Height; ++y) {
      uchar* row = out + qsizetype(y) * dib.Stride;
      if (bits == 8) {
        std::copy_n(indexed.constScanLine(y), dib.Width, row);
        continue;
      }
      const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < dib.Width; ++x) {
        const int index = Nearest(in[x], palette);
        // The left pixel takes the high nibble: indices 5 and 9 give 0x59. The OR relies on the
        // zeroed buffer.
        row[x / 2] |= uchar(x % 2 ? index : index << 4);
      }
    }
    return dib;
  }
  for (int y = 0; y < dib.Height; ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* row = out + qsizetype(y) * dib.Stride;
    for (int x = 0; x < dib.Width; ++x) {
      const QRgb c = in[x];
      if (bits == 16) {
        // Keeps the top five bits of each channel, so pure red becomes 0x7C00, stored low byte
        // first as 00 7C.
        const quint16 v = quint16((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3);
        row[2 * x] = uchar(v & 0xFF);
        row[2 * x + 1] = uchar(v >> 8);
      } else {
        uchar* p = row + x * (bits / 8);
        p[0] = uchar(qBlue(c));
        p[1] = uchar(qGreen(c));
        p[2] = uchar(qRed(c));
      }
    }
  }
  return dib;
}

}  // namespace velmora
