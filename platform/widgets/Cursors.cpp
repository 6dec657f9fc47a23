#include "platform/widgets/Cursors.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>
#include <cstring>
#include <map>

namespace velmora {

namespace {

std::map<TCursor, QCursor>& Table()
{
  // Process-wide like the platform's screen object, and never freed: its
  // cursors may hold pixmaps that must not outlive the application object.
  static auto* table = new std::map<TCursor, QCursor>;
  return *table;
}

}  // namespace

void SetScreenCursor(TCursor Id, const QCursor& Cursor)
{
  Table()[Id] = Cursor;
}

std::optional<QCursor> ScreenCursor(TCursor Id)
{
  const auto it = Table().find(Id);
  if (it == Table().end()) return std::nullopt;
  return it->second;
}

void RemoveScreenCursor(TCursor Id)
{
  Table().erase(Id);
}

QCursor CursorFromArt(const char* const* Rows, int RowCount, int HotX, int HotY)
{
  const int width = RowCount > 0 ? int(std::strlen(Rows[0])) : 0;
  QImage image(std::max(width, 1), std::max(RowCount, 1), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < RowCount; ++y)
    for (int x = 0; x < width && Rows[y][x]; ++x) {
      if (Rows[y][x] == '#') image.setPixel(x, y, qRgba(0, 0, 0, 255));
      if (Rows[y][x] == '.') image.setPixel(x, y, qRgba(255, 255, 255, 255));
    }
  return QCursor(QPixmap::fromImage(image), HotX, HotY);
}

}  // namespace velmora
