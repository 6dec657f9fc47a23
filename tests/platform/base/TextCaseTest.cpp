// Case conversion keeps the length of a text; comparisons follow the one
// fixed collation (accents and case after the base letters).
#include <gtest/gtest.h>

#include "platform/base/StringList.h"
#include "platform/base/TextCase.h"

using namespace velmora;

namespace {

// fromUtf16 gets no length here, so it reads up to the terminating zero; a literal with a zero
// inside would be cut at that point.
QString U(const char16_t* s)
{
  return QString::fromUtf16(s);
}

// Reduces a comparison result to -1, 0 or 1, so the checks depend on the order alone and not on
// how large a number the comparison returns.
int Sign(int c)
{
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

TEST(TextCase, ConversionKeepsTheLength)
{
  // Sharp s stays as it is in the upper column, because its usual capital form "SS" would make the
  // text one character longer.
  struct Case {
    const char16_t* text;
    const char16_t* upper;
    const char16_t* lower;
  };
  const Case cases[] = {
      {u"stra\u00dfe", u"STRA\u00dfE", u"stra\u00dfe"},
      {u"\ufb01x", u"\ufb01X", u"\ufb01x"},  // a ligature stays one character
      {u"\u0130i", u"\u0130I", u"ii"},       // dotted capital I lowers to one "i"
      {u"\u00e4\u00f6\u00fc \u00c4", u"\u00c4\u00d6\u00dc \u00c4", u"\u00e4\u00f6\u00fc \u00e4"},
      {u"\u0444\u042f", u"\u0424\u042f", u"\u0444\u044f"},
      {u"\u1f80\u1fb3", u"\u1f88\u1fbc", u"\u1f80\u1fb3"},  // Greek with ypogegrammeni
      {u"\U00010428\U00010400", u"\U00010400\U00010400", u"\U00010428\U00010428"},  // outside the BMP
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    const QString text = U(c.text);
    EXPECT_EQ(AnsiUpperCase(text), U(c.upper)) << text.toStdString();
    EXPECT_EQ(UpperCase(text), U(c.upper)) << text.toStdString();
    EXPECT_EQ(AnsiLowerCase(text), U(c.lower)) << text.toStdString();
    // size() counts UTF-16 units, so each letter outside the BMP counts as two and must still be
    // two after the conversion.
    EXPECT_EQ(LowerCase(text).size(), text.size());
  }
}

TEST(TextCase, CollationOrder)
{
  // Both numbers are signs for a against b. For "a" and "A" the text comparison gives 0, while the
  // other gives -1 because lower case comes first.
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int text;  // AnsiCompareText
    int str;   // AnsiCompareStr
  };
  const Case cases[] = {
      {u"\u00e4", u"b", -1, -1},
      {u"\u00c4rger", u"Bach", -1, -1},
      {u"a", u"A", 0, -1},
      {u"A", u"\u00e4", -1, -1},
      {u"\u00e4", u"\u00c4", 0, -1},
      {u"a\u0308", u"\u00e4", 0, -1},        // canonically equivalent; the code units differ
      {u"stra\u00dfe", u"strasse", -1, -1},  // "\u00df" sorts as "ss"
      {u"stra\u00dfe", u"strasser", -1, -1},
      {u"_x", u"a", -1, -1},
      {u"9", u"a", -1, -1},
      {u"10", u"9", -1, -1},
      {u"abc", u"ABD", -1, -1},
      {u"", u"a", -1, -1},
      {u"same", u"same", 0, 0},
      {u"\u00e9t\u00e9", u"ete", 1, 1},
      {u"\u00e9t\u00e9", u"etf", -1, -1},
  };
  for (const Case& c : cases) {
    const QString a = U(c.a), b = U(c.b);
    EXPECT_EQ(Sign(AnsiCompareText(a, b)), c.text) << a.toStdString() << " / " << b.toStdString();
    // Swapping the arguments must flip the sign, or a sort could depend on which of two items it
    // looks at first. A 0 stays 0.
    EXPECT_EQ(Sign(AnsiCompareText(b, a)), -c.text) << a.toStdString() << " / " << b.toStdString();
    EXPECT_EQ(Sign(CompareText(a, b)), c.text);
    EXPECT_EQ(Sign(AnsiCompareStr(a, b)), c.str) << a.toStdString() << " / " << b.toStdString();
    EXPECT_EQ(Sign(AnsiCompareStr(b, a)), -c.str) << a.toStdString() << " / " << b.toStdString();
    EXPECT_EQ(AnsiSameText(a, b), c.text == 0);
  }
}

TEST(TextCase, AsciiTextsOrderAsTheGeneralCollation)
{
  // A non-ASCII head equal on both sides takes the general path.
  const QString head = U(u"\u00e9");
  // Every text is paired with every other and with itself, 20 x 20 = 400 pairs, so both argument
  // orders and equal texts are covered.
  const char* texts[] = {"",   " ",  "!",  "_", "~", "0", "9", "10",  "a",   "A",
                         "ab", "aB", "Ab", "b", "B", "z", "Z", "a b", "a_b", "a1"};
  for (const char* x : texts)
    for (const char* y : texts) {
      const QString a = QString::fromLatin1(x), b = QString::fromLatin1(y);
      EXPECT_EQ(Sign(AnsiCompareText(a, b)), Sign(AnsiCompareText(head + a, head + b))) << x << " / " << y;
      EXPECT_EQ(Sign(AnsiCompareStr(a, b)), Sign(AnsiCompareStr(head + a, head + b))) << x << " / " << y;
    }
}

TEST(TextCase, SortedListsUseTheCollation)
{
  TStringList list;
  list.SetText(U(u"b\r\n\u00c4\r\na\r\nZ\r\n\u00e4\r\nA\r\n_\r\n"));
  list.SetCaseSensitive(true);
  list.Sort();
  EXPECT_EQ(list.Text(), U(u"_\r\na\r\nA\r\n\u00e4\r\n\u00c4\r\nb\r\nZ\r\n"));
  list.SetCaseSensitive(false);
  list.SetSorted(true);
  int index = -1;
  // Without case the two umlaut entries compare equal, so the search may stop at either one; only
  // its success is checked.
  EXPECT_TRUE(list.Find(U(u"\u00c4"), index));
  // "z" matches the entry "Z", the last of the seven lines, hence index 6.
  EXPECT_EQ(list.IndexOf(QStringLiteral("z")), 6);
}
