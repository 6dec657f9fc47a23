#include "export/vlxTextBytes.h"

#include <algorithm>

#include "core/vlxWideStrings.h"
#include "platform/base/CodePages.h"

namespace velmora {

QByteArray vlxAnsiToOEM(const QByteArray& Ansi)
{
  return vlxWideToAnsiCP(vlxAnsiToWideCP(Ansi, DEFAULT_CHARSET), OEM_CHARSET);
}

QByteArray vlxPrintableBytes(QByteArray Bytes)
{
  for (char& c : Bytes)
    if (uint8_t(c) < 32) c = ' ';
  return Bytes;
}

QByteArray vlxAlignInField(QByteArray Line, int Width, TvlxHAlign Align)
{
  const int length = int(Line.size());
  if (length >= Width) return Line;
  if (Align == haRight) {
    Line.prepend(QByteArray(Width - length, ' '));
  } else if (Align == haCenter) {
    Line.prepend(QByteArray(std::max(0, Width / 2 - length / 2), ' '));
    if (Line.size() < Width) Line.append(QByteArray(Width - Line.size(), ' '));
  } else {
    Line.append(QByteArray(Width - length, ' '));
  }
  return Line;
}

}  // namespace velmora
