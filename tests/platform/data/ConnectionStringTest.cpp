// The connection-string reader shared by the database families and the
// named connections: the same pairs with and without braces as quotes.
#include <gtest/gtest.h>

#include "platform/data/ConnectionString.h"

namespace velmora {
namespace {

TEST(ConnectionStringReader, BracesQuoteOnlyWhereAsked)
{
  struct Case {
    const char* Text;
    const char* Key;
    const char* WithBraces;
    const char* QuotesOnly;
  } cases[] = {
      {"Driver={SQL;Server};PWD=x", "Driver", "SQL;Server", "{SQL"},
      {"Driver={a}}b};PWD=x", "Driver", "a}b", "{a}}b}"},
      {"A=\"x;y\" ;B=2", "A", "x;y", "x;y"},
      {"A='it''s';B=2", "A", "it's", "it's"},
      // Any white space before a quote, a line break too, is skipped.
      {"A=\n\t'x;y';B=2", "A", "x;y", "x;y"},
      {" a = b ;;=c;NoValue", "A", "b", "b"},
      {" a = b ;;=c;NoValue", "novalue", "", ""},
      {"A=\"open;B=2", "A", "open;B=2", "open;B=2"},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromLatin1(c.Text);
    EXPECT_EQ(TConnectionString(text).Values(QLatin1String(c.Key)), QLatin1String(c.WithBraces)) << c.Text;
    EXPECT_EQ(TConnectionString(text, TConnectionString::cqQuotes).Values(QLatin1String(c.Key)),
              QLatin1String(c.QuotesOnly))
        << c.Text;
  }
  // Parts without a key are skipped; a part without "=" is a key.
  const TConnectionString pairs(QStringLiteral(" a = b ;;=c;NoValue"), TConnectionString::cqQuotes);
  ASSERT_EQ(pairs.Count(), 2);
  EXPECT_EQ(pairs.Key(0), QStringLiteral("a"));
  EXPECT_EQ(pairs.Key(1), QStringLiteral("NoValue"));
  EXPECT_TRUE(pairs.Contains(QStringLiteral("NOVALUE")));
}

}  // namespace
}  // namespace velmora
