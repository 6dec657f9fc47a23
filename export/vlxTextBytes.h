// Small pieces the character-grid exports (plain text, CSV, dot-matrix)
// share: text as 8-bit bytes in the ANSI or the OEM code page, control
// bytes kept out of the structure, a line aligned in a field, and text as
// the display cells of a character grid.
#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <string>
#include <vector>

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
// stays as it is. Line is bytes (QByteArray) or display cells.
template <class Line>
Line vlxAlignInField(Line Text, int Width, TvlxHAlign Align)
{
  const int length = int(Text.size());
  if (length >= Width) return Text;
  if (Align == haRight) {
    Text.insert(0, Width - length, ' ');
  } else if (Align == haCenter) {
    Text.insert(0, std::max(0, Width / 2 - length / 2), ' ');
    if (int(Text.size()) < Width) Text.append(Width - int(Text.size()), ' ');
  } else {
    Text.append(Width - length, ' ');
  }
  return Text;
}

// One row of a character grid: one cell per display column. A cell holds a
// character's code point; the second column of an East Asian wide
// character holds vlxCellContinued; a character of several code points (a
// letter with combining marks) is kept in a cluster list and its cell
// holds vlxCellCluster plus its index there.
using TvlxTextCells = std::u32string;
inline constexpr char32_t vlxCellContinued = 0x110000;
inline constexpr char32_t vlxCellCluster = 0x110001;

// The display cells of a line; control characters become blanks.
TvlxTextCells vlxDisplayCells(const QString& Text, std::vector<QString>& Clusters);
// The text of the first Count cells of a row.
QString vlxCellsText(const TvlxTextCells& Cells, std::size_t Count, const std::vector<QString>& Clusters);

}  // namespace velmora
