// Byte blocks as hexadecimal text, as templates store them (PropData):
// written straight into the text and read straight into a memory stream, so
// a large block (an embedded document) is not copied on the way.
#pragma once

#include <QString>
#include <QStringView>

#include "platform/base/Streams.h"

namespace velmora {

// Size bytes as two upper-case hexadecimal digits each, appended to Out.
void vlxAppendHex(QString& Out, const char* Data, qsizetype Size);
// Pairs of hexadecimal digits (either case) as the whole content of the
// stream, its position 0; false (and the stream empty) for a text of odd
// length or with anything but hexadecimal digits.
bool vlxHexToMemory(QStringView Text, TMemoryStream& Stream);

}  // namespace velmora
