// Small pieces the character-grid exports (plain text, CSV, dot-matrix)
// share: text as 8-bit bytes in the ANSI or the OEM code page, control
// bytes kept out of the structure, and a line aligned in a field.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/vlxClass.h"
#include "core/vlxDrawText.h"

namespace velmora {

// Bytes of the ANSI code page converted to the OEM code page ("?" where a
// character has no OEM form).
QByteArray vlxAnsiToOEM(const QByteArray& Ansi);

// Every byte below 32 becomes a blank.
QByteArray vlxPrintableBytes(QByteArray Bytes);

// Line padded with blanks to Width characters: haRight pads on the left,
// haCenter with Width / 2 - length / 2 blanks on the left and on the right
// up to Width, any other alignment on the right. A line at least Width long
// stays as it is.
QByteArray vlxAlignInField(QByteArray Line, int Width, TvlxHAlign Align);

}  // namespace velmora
