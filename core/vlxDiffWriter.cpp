#include "core/vlxDiffWriter.h"

#include <cmath>

#include "core/vlxXML.h"

namespace velmora {

namespace {

// Whether escaping leaves the text as it is: no reference to write, no
// character to leave out, no tab or line break.
bool needsNoEscape(const QString& Text)
{
  for (const QChar c : Text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == u'&' || u == u'<' || u == u'>' || u == u'"' || u >= 0xD800) return false;
  }
  return true;
}

// The decimal digits of Value in Out (room for 20 units and a sign), from
// the end; the first unit written.
char16_t* intText(qint64 Value, char16_t* End)
{
  char16_t* at = End;
  // The magnitude as unsigned: the smallest qint64 has no positive partner.
  quint64 magnitude = Value < 0 ? 0 - quint64(Value) : quint64(Value);
  do {
    *--at = char16_t(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (Value < 0) *--at = u'-';
  return at;
}

}  // namespace

TvlxDiffWriter::~TvlxDiffWriter() = default;

void TvlxDiffWriter::AddText(QLatin1String Name, const QString& Value)
{
  // Most values (field values, names) need no reference: written as they are.
  if (needsNoEscape(Value))
    Add(Name, Value);
  else
    Add(Name, vlxEscapeXMLText(Value));
}

void TvlxDiffWriter::AddInt(QLatin1String Name, qint64 Value)
{
  char16_t digits[24];
  char16_t* end = digits + 24;
  const char16_t* first = intText(Value, end);
  Add(Name, QStringView(first, end));
}

void TvlxDiffWriter::AddFloat(QLatin1String Name, Extended Value)
{
  // A whole number of at most 15 digits is what FloatToStr writes for it,
  // without a decimal separator (and a negative zero as "0").
  if (std::fabs(Value) < 1e15 && Value == std::trunc(Value))
    AddInt(Name, qint64(Value));
  else
    Add(Name, FloatToStr(Value));
}

void TvlxDiffWriter::AddBool(QLatin1String Name, bool Value)
{
  Add(Name, Value ? QStringView(u"1") : QStringView(u"0"));
}

void TvlxDiffText::Add(QLatin1String Name, QStringView Value)
{
  FText += QLatin1Char(' ');
  FText += Name;
  FText += QLatin1String("=\"");
  FText += Value;
  FText += QLatin1Char('"');
}

}  // namespace velmora
