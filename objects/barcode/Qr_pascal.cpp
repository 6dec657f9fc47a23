#include "objects/barcode/Qr_pascal.h"

#include <cmath>

#include "objects/barcode/Qrencodelib.h"
#include "platform/base/Exceptions.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// A quarter turn counter-clockwise: the pixel at (x, y) moves to (y, n - 1 - x).
QImage QuarterTurn(const QImage& Image)
{
  const int n = Image.width();
  QImage turned(n, n, Image.format());
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      turned.setPixel(y, n - 1 - x, Image.pixel(x, y));
  return turned;
}

}  // namespace

int vlxQRMinimumVersion(TvlxBarcodeType Typ)
{
  switch (Typ) {
    case bcCodeQR_8:
      return 8;
    case bcCodeQR_16:
      return 16;
    case bcCodeQR_32:
      return 32;
    default:
      return 4;
  }
}

void ImagenQR(const QString& Text, TvlxBarcodeType Typ, int Level, Extended Angle, TBitmap& Bitmap)
{
  const QString failure = QStringLiteral("Error en la codificación QR");
  try {
    QImage symbol = vlxQRSymbolImage(Text.toUtf8(), vlxQRMinimumVersion(Typ), Level);
    if (symbol.isNull()) throw Exception(failure);
    // While the angle is above 0 a quarter turn and 90 less: four turns
    // are none.
    const double angle = std::isfinite(Angle) ? std::trunc(std::fmod(Angle, 360.0)) : 0;
    for (int turns = angle > 0 ? int(std::ceil(angle / 90)) % 4 : 0; turns > 0; --turns)
      symbol = QuarterTurn(symbol);
    Bitmap.SetPixelFormat(pf1bit);
    Bitmap.SetImage(symbol);
  } catch (const std::exception&) {
    throw Exception(failure);
  }
}

}  // namespace velmora
