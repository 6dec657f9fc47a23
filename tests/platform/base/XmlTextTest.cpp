// The one escaper of the XML the library writes: what XML 1.0 cannot hold
// is left out, markup characters become references, and line breaks and
// tabs stay or become references as the writer asks.
#include <gtest/gtest.h>

#include "platform/base/XmlText.h"

using namespace velmora;

TEST(XmlText, EscapeTable)
{
  const TXmlEscaping named;
  const TXmlEscaping numeric{.NumericReferences = true, .LineFeedReference = true, .ReturnReference = true};
  const TXmlEscaping breaks{.TabReference = true, .LineFeedReference = true, .ReturnReference = true};
  const QString pair = QStringLiteral("\U0001F600");
  struct Case {
    QString Text;
    TXmlEscaping How;
    QString Escaped;
  };
  const Case cases[] = {
      {QStringLiteral("plain text"), named, QStringLiteral("plain text")},
      {QStringLiteral("a & b < c > d \"e\" 'f'"), named,
       QStringLiteral("a &amp; b &lt; c &gt; d &quot;e&quot; 'f'")},
      {QStringLiteral("a&<>\""), numeric, QStringLiteral("a&#38;&#60;&#62;&#34;")},
      {QStringLiteral("1\t2\n3\r4"), named, QStringLiteral("1\t2\n3\r4")},
      {QStringLiteral("1\t2\n3\r4"), numeric, QStringLiteral("1\t2&#10;3&#13;4")},
      {QStringLiteral("1\t2\n3\r4"), breaks, QStringLiteral("1&#9;2&#10;3&#13;4")},
      // Never in an XML 1.0 document: dropped wherever they stand.
      {QStringLiteral("a") + QChar(0xFFFE) + QStringLiteral("b") + QChar(0xFFFF), named,
       QStringLiteral("ab")},
      {QStringLiteral("\x01x\x1f\x7f"), breaks, QStringLiteral("x\x7f")},
      {QChar(0xDC00) + pair + QChar(0xD800), named, pair},
      {QStringLiteral("\u00e9\u0416") + QChar(0xFFFD), named, QStringLiteral("\u00e9\u0416") + QChar(0xFFFD)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(XmlEscapeText(c.Text, c.How), c.Escaped) << c.Text.toStdString();
}

TEST(XmlText, CharactersOfXml10)
{
  for (char32_t c :
       {U'\t', U'\n', U'\r', U' ', U'\uD7FF', U'\uE000', U'\uFFFD', U'\U00010000', U'\U0010FFFF'})
    EXPECT_TRUE(IsXmlChar(c)) << int(c);
  for (char32_t c : {char32_t(0), char32_t(8), char32_t(0x1F), char32_t(0xD800), char32_t(0xDFFF),
                     char32_t(0xFFFE), char32_t(0xFFFF), char32_t(0x110000)})
    EXPECT_FALSE(IsXmlChar(c)) << int(c);
}
