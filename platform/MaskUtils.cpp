/*
 * Lays the characters of a value into the cells of an edit mask. FormatMaskText has ParseMask turn
 * the mask text into a list of literal and input cells plus two flags, then walks the cells with
 * an index into the value. The walk runs from the left, or from the right when the mask has an
 * unescaped "!".
 */
#include "platform/MaskUtils.h"

#include <vector>

#include "platform/SysUtils.h"

namespace velmora {

namespace {

enum class CaseMode { None, Upper, Lower };

// One position of a mask: a literal or a place for an entered character.
struct MaskCell {
  bool Literal = false;
  QChar Char;  // the literal
  CaseMode Case = CaseMode::None;
};

struct ParsedMask {
  std::vector<MaskCell> Cells;
  bool SaveLiterals = true;
  bool Reverse = false;
};

bool IsInputChar(QChar c)
{
  switch (c.unicode()) {
    case u'0':
    case u'9':
    case u'#':
    case u'L':
    case u'l':
    case u'A':
    case u'a':
    case u'C':
    case u'c':
      return true;
    default:
      return false;
  }
}

ParsedMask ParseMask(const QString& mask)
{
  ParsedMask parsed;
  const TFormatSettings& fs = FormatSettings();
  CaseMode mode = CaseMode::None;
  qsizetype i = 0;
  const qsizetype n = mask.size();
  for (; i < n; ++i) {
    const QChar c = mask[i];
    // The first unescaped ";" ends the cells and leaves i on it for the flag test after the loop.
    if (c == u';') break;
    // An escaped character becomes a literal even if it is ";" or "!"; a lone "\" at the end of
    // the mask adds no cell.
    if (c == u'\\') {
      if (i + 1 < n) {
        ++i;
        parsed.Cells.push_back({true, mask[i], CaseMode::None});
      }
      continue;
    }
    if (c == u'!') {
      parsed.Reverse = true;
      continue;
    }
    // Must come before the tests for a single ">" or "<", or "<>" would switch to lower case and
    // then to upper.
    if (c == u'<' && i + 1 < n && mask[i + 1] == u'>') {
      mode = CaseMode::None;
      ++i;
      continue;
    }
    if (c == u'>') {
      mode = CaseMode::Upper;
      continue;
    }
    if (c == u'<') {
      mode = CaseMode::Lower;
      continue;
    }
    if (IsInputChar(c)) {
      parsed.Cells.push_back({false, QChar(), mode});
      continue;
    }
    QChar literal = c;
    if (c == u'_')
      literal = u' ';
    else if (c == u':')
      literal = fs.TimeSeparator;
    else if (c == u'/')
      literal = fs.DateSeparator;
    parsed.Cells.push_back({true, literal, CaseMode::None});
  }
  // Second field: "0" means the value carries no literals.
  if (i < n && mask[i] == u';' && i + 1 < n && mask[i + 1] == u'0') parsed.SaveLiterals = false;
  return parsed;
}

QChar ApplyCase(QChar c, CaseMode mode)
{
  switch (mode) {
    case CaseMode::Upper:
      return c.toUpper();
    case CaseMode::Lower:
      return c.toLower();
    default:
      return c;
  }
}

}  // namespace

QString FormatMaskText(const QString& editMask, const QString& value)
{
  const ParsedMask mask = ParseMask(editMask);
  const QChar blank = u' ';
  const auto cellCount = static_cast<qsizetype>(mask.Cells.size());
  if (!mask.Reverse) {
    QString out;
    qsizetype j = 0;
    for (const MaskCell& cell : mask.Cells) {
      if (cell.Literal) {
        // A literal the value already carries is stepped over, so it does not appear twice; one it
        // lacks is still written from the mask.
        if (mask.SaveLiterals && j < value.size() && value[j] == cell.Char) ++j;
        out += cell.Char;
      } else {
        out += j < value.size() ? ApplyCase(value[j++], cell.Case) : blank;
      }
    }
    // Characters beyond the last cell are kept: "1234567" in "000-000;0" gives "123-4567".
    return out + value.mid(j);
  }
  // Right-aligned: fill from the end, blanks at the start.
  QString out;
  qsizetype j = value.size() - 1;
  // With "!000-000;0" the value "3456" fills 6, 5, 4, the "-" and 3, then two blanks go in front.
  for (qsizetype k = cellCount - 1; k >= 0; --k) {
    const MaskCell& cell = mask.Cells[k];
    if (cell.Literal) {
      if (mask.SaveLiterals && j >= 0 && value[j] == cell.Char) --j;
      out.prepend(cell.Char);
    } else {
      out.prepend(j >= 0 ? ApplyCase(value[j--], cell.Case) : blank);
    }
  }
  return value.left(j + 1) + out;
}

}  // namespace velmora
