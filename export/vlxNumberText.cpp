#include "export/vlxNumberText.h"

namespace velmora {

std::optional<QString> vlxPlainNumberText(const QString& Text, QChar DecimalSeparator,
                                          const QString& GroupSeparators)
{
  const QString text = Text.trimmed();
  QString plain;
  plain.reserve(text.size());
  bool digits = false, decimals = false, point = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'-' && i == 0) {
      plain += c;
    } else if (c >= u'0' && c <= u'9') {
      plain += c;
      (point ? decimals : digits) = true;
    } else if (c == DecimalSeparator && !point) {
      point = true;
      plain += u'.';
    } else if (GroupSeparators.contains(c) && !point && digits) {
      // Grouping only between digits of the whole part.
      if (i + 1 >= text.size() || !(text[i + 1] >= u'0' && text[i + 1] <= u'9')) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!digits && !decimals) return std::nullopt;
  return plain;
}

}  // namespace velmora
