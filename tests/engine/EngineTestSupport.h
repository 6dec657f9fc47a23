// Helpers shared by the engine tests.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace velmora::test {

// A filled image of that size encoded in the given format ("PNG", "JPEG").
inline QByteArray encodedImage(int w, int h, const char* format)
{
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

}  // namespace velmora::test
