/*
 * Checks that the attribute text built by TvlxDiffText matches, character for character, what
 * IntToStr, FloatToStr and vlxEscapeXMLText give for the same value. Each number or text gets a
 * fresh TvlxDiffText, since the Add calls append to what is already there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/vlxDiffWriter.h"
#include "core/vlxXML.h"

using namespace velmora;

namespace {

// Builds the expected form, so "n" and 7 give a space followed by n="7". The value is inserted as
// it is; escaping is up to the caller.
QString attribute(const char* Name, const QString& Value)
{
  // Both values go into one arg call, so a percent sign in the first is not taken for a
  // placeholder.
  return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(Name), Value);
}

// Numbers are written as IntToStr and FloatToStr write them.
TEST(DiffWriter, NumbersAsTheConversionsWriteThem)
{
  // The minimum is listed because its magnitude does not fit in a qint64, so plain negation would
  // overflow.
  const std::vector<qint64> ints = {
      0, 7, -7, 1234567890123LL, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
  for (const qint64 value : ints) {
    TvlxDiffText text;
    text.AddInt(QLatin1String("n"), value);
    EXPECT_EQ(text.Text(), attribute("n", IntToStr(value))) << value;
  }
  const std::vector<Extended> floats = {0,
                                        -0.0,
                                        24,
                                        -3,
                                        70.5,
                                        0.1,
                                        1e-5,
                                        1e14,
                                        -1e14,
                                        999999999999999.0,
                                        1e15,
                                        123456789012345678.0,
                                        1e300,
                                        -1e-300,
                                        std::nan(""),
                                        std::numeric_limits<double>::infinity()};
  for (const Extended value : floats) {
    TvlxDiffText text;
    text.AddFloat(QLatin1String("f"), value);
    EXPECT_EQ(text.Text(), attribute("f", FloatToStr(value))) << value;
  }
  // One object takes both calls, which also shows that the second attribute follows the first.
  TvlxDiffText truth;
  truth.AddBool(QLatin1String("a"), true);
  truth.AddBool(QLatin1String("b"), false);
  EXPECT_EQ(truth.Text(), QStringLiteral(" a=\"1\" b=\"0\""));
}

// Texts are escaped as vlxEscapeXMLText escapes them.
TEST(DiffWriter, TextsEscapedAsForAnAttribute)
{
  const QStringList values = {
      QString(),
      QStringLiteral("Customer 12"),
      QStringLiteral("Évora, 東京"),
      QStringLiteral("a & b < c > \"d\""),
      QStringLiteral("&quot;x&quot;"),
      QStringLiteral("line\r\nnext\ttab"),
      QString(QChar(0x1)) + QStringLiteral("x") + QChar(0xFFFE),
      QStringLiteral("pair ") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral(" lone ") + QChar(0xD83D),
  };
  for (const QString& value : values) {
    TvlxDiffText text;
    text.AddText(QLatin1String("u"), value);
    EXPECT_EQ(text.Text(), attribute("u", vlxEscapeXMLText(value))) << value.toStdString();
  }
}

}  // namespace
