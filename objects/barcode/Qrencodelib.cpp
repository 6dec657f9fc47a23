/*
 * Has libqrencode build a symbol and copies its module matrix into an RGB image.
 */
#include "objects/barcode/Qrencodelib.h"

#include <qrencode.h>

#include <memory>

namespace velmora {

QImage vlxQRSymbolImage(const QByteArray& Data, int MinVersion, int Level)
{
  // The level is cast to QRecLevel below, so it must first be within L to H.
  if (Level < QR_ECLEVEL_L || Level > QR_ECLEVEL_H) return QImage();
  const std::unique_ptr<QRcode, void (*)(QRcode*)> symbol(
      QRcode_encodeString(Data.constData(), MinVersion, QRecLevel(Level), QR_MODE_8, 1), QRcode_free);
  if (!symbol || symbol->width <= 0) return QImage();
  const int n = symbol->width;
  QImage image(n, n, QImage::Format_RGB32);
  for (int y = 0; y < n; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Modules lie row after row, n bytes each; only bit 0 tells dark from light.
    const unsigned char* modules = symbol->data + size_t(y) * size_t(n);
    for (int x = 0; x < n; ++x)
      line[x] = (modules[x] & 1) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
  }
  return image;
}

}  // namespace velmora
