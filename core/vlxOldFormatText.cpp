// Kept apart from the serializer: platform/CodePages.h and platform/Graphics.h
// cannot be included together yet (both define the charset constants).
#include "core/vlxXMLSerializer.h"
#include "platform/CodePages.h"

namespace velmora {

QString vlxDecodeOldFormatText(const QString& Text)
{
  return QString::fromUtf8(TextToAnsi(Text));
}

}  // namespace velmora
