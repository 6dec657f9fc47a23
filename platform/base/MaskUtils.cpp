#include "platform/base/MaskUtils.h"

#include <vector>

#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

// One position of a mask: a literal character, or a place (null character)
// for an entered one.
using MaskCell = QChar;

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
  qsizetype i = 0;
  const qsizetype n = mask.size();
  for (; i < n && mask[i] != u';'; ++i) {
    const QChar c = mask[i];
    if (c == u'\\') {
      if (i + 1 < n) parsed.Cells.push_back(mask[++i]);
    } else if (c == u'!') {
      parsed.Reverse = true;
    } else if (c == u'>' || c == u'<') {
      // Case directives act while text is typed; laying out a value keeps it.
    } else if (IsInputChar(c)) {
      parsed.Cells.push_back(QChar());
    } else if (c == u':') {
      parsed.Cells.push_back(fs.TimeSeparator);
    } else if (c == u'/') {
      parsed.Cells.push_back(fs.DateSeparator);
    } else {
      parsed.Cells.push_back(c);
    }
  }
  // Second field: "0" means the value holds only the entered characters.
  if (i + 1 < n && mask[i + 1] == u'0') parsed.SaveLiterals = false;
  return parsed;
}

}  // namespace

QString FormatMaskText(const QString& editMask, const QString& value)
{
  const ParsedMask mask = ParseMask(editMask);
  const QChar blank = u' ';
  const auto count = static_cast<qsizetype>(mask.Cells.size());
  QString out(count, blank);
  // Left to right, or right to left with "!" (blanks then gather at the
  // start); characters beyond the mask are dropped.
  const int step = mask.Reverse ? -1 : 1;
  qsizetype j = mask.Reverse ? value.size() - 1 : 0;
  auto haveValue = [&]() { return j >= 0 && j < value.size(); };
  for (qsizetype k = mask.Reverse ? count - 1 : 0; k >= 0 && k < count; k += step) {
    const MaskCell cell = mask.Cells[k];
    if (!cell.isNull()) {
      if (mask.SaveLiterals && haveValue() && value[j] == cell) j += step;
      out[k] = cell;
    } else if (haveValue()) {
      out[k] = value[j];
      j += step;
    }
  }
  return out;
}

}  // namespace velmora
