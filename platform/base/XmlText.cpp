#include "platform/base/XmlText.h"

namespace velmora {

bool IsXmlChar(char32_t c)
{
  if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r';
  return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

namespace {

// Whether a UTF-16 unit is written unchanged wherever it stands (a
// surrogate only as part of a pair, which is looked at then).
bool XmlTextPlainUnit(char16_t c)
{
  return c >= 0x20 && c != u'&' && c != u'<' && c != u'>' && c != u'"' && (c < 0xD800 || c > 0xDFFF) &&
         c < 0xFFFE;
}

}  // namespace

QString XmlEscapeText(const QString& Text, TXmlEscaping How)
{
  const char16_t* data = reinterpret_cast<const char16_t*>(Text.constData());
  const qsizetype length = Text.size();
  const auto kept = [&How](char16_t c) {
    return (c == u'\t' && !How.TabReference) || (c == u'\n' && !How.LineFeedReference) ||
           (c == u'\r' && !How.ReturnReference);
  };
  qsizetype first = 0;
  while (first < length && (XmlTextPlainUnit(data[first]) || kept(data[first])))
    ++first;
  if (first == length) return Text;

  QString out;
  out.reserve(length + 16);
  out.append(Text.constData(), first);
  const auto reference = [&out, &How](char16_t c, QLatin1String Name) {
    if (How.NumericReferences || Name.isEmpty())
      out += QLatin1String("&#") + QString::number(int(c)) + QLatin1Char(';');
    else
      out += Name;
  };
  for (qsizetype i = first; i < length; ++i) {
    const char16_t c = data[i];
    if (XmlTextPlainUnit(c) || kept(c)) {
      out += QChar(c);
      continue;
    }
    switch (c) {
      case u'&':
        reference(c, QLatin1String("&amp;"));
        break;
      case u'<':
        reference(c, QLatin1String("&lt;"));
        break;
      case u'>':
        reference(c, QLatin1String("&gt;"));
        break;
      case u'"':
        reference(c, QLatin1String("&quot;"));
        break;
      case u'\t':
      case u'\n':
      case u'\r':
        reference(c, QLatin1String());
        break;
      default:
        // A pair of surrogates is one character beyond U+FFFF; anything
        // else left here cannot stand in the document.
        if (QChar::isHighSurrogate(c) && i + 1 < length && QChar::isLowSurrogate(data[i + 1])) {
          out += QChar(c);
          out += QChar(data[++i]);
        }
    }
  }
  return out;
}

}  // namespace velmora
