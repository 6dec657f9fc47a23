// Number formatting and parsing: the platform's own forms (where they differ
// from Free Pascal, which the oracle test covers), errors, rounding and the
// process-wide settings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/base/Exceptions.h"
#include "platform/base/MaskUtils.h"
#include "platform/base/Rounding.h"
#include "platform/base/SysUtils.h"

using namespace velmora;

namespace {

// Keeps a copy of the shared settings and writes it back in the destructor, so a failed assertion
// or an exception cannot carry changes into later tests. Declare it before the first change.
class FormatSettingsGuard {
 public:
  FormatSettingsGuard() : FSaved(FormatSettings()) {}
  ~FormatSettingsGuard() { FormatSettings() = FSaved; }

 private:
  TFormatSettings FSaved;
};

// Turns the outcome of a call into text, so one comparison checks both that it raised and what it
// said. A call that succeeds gives "no error"; exceptions of other types pass through and fail the
// test.
std::string ConvertMessage(const std::function<void()>& f)
{
  try {
    f();
  } catch (const EConvertError& e) {
    return e.Message().toStdString();
  }
  return "no error";
}

}  // namespace

TEST(Format, DefaultsAreEnglish)
{
  const TFormatSettings fs = TFormatSettings::Defaults();
  EXPECT_EQ(fs.DecimalSeparator, u'.');
  EXPECT_EQ(fs.ThousandSeparator, u',');
  // Both name lists start at index 0: January and Sunday come first, so December is 11 and
  // Saturday is 6.
  EXPECT_EQ(fs.LongMonthNames[0], "January");
  EXPECT_EQ(fs.ShortMonthNames[11], "Dec");
  EXPECT_EQ(fs.LongDayNames[0], "Sunday");
  EXPECT_EQ(fs.ShortDayNames[6], "Sat");
  EXPECT_EQ(fs.ShortDateFormat, "m/d/yyyy");
  EXPECT_EQ(fs.TwoDigitYearCenturyWindow, 50);
}

TEST(Format, GeneralFormOfReals)
{
  // Plain digits are used from 0.0001 up to, but not including, 1E15; outside that range the
  // exponent form takes over. The choice follows rounding to 15 digits: 999999999999999.9 has 16,
  // rounds up to 1E15 and so gets an exponent. Negative zero loses its sign.
  const struct {
    double Value;
    const char* Text;
  } cases[] = {
      {0.00001, "1E-5"},
      {1.5e20, "1.5E20"},
      {1e15, "1E15"},
      {1e14, "100000000000000"},
      {-1.5e-7, "-1.5E-7"},
      {0.0001, "0.0001"},
      {123.456, "123.456"},
      {-0.0, "0"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {999999999999999.9, "1E15"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStr(c.Value).toStdString(), c.Text) << c.Value;
  // A value this large ignores the picture and comes out in general form, as does a value
  // formatted with an empty picture below.
  EXPECT_EQ(FormatFloat("#,##0.00", 1e25), "1E25");
  EXPECT_EQ(FormatFloat("0.00", std::nan("")), "NAN");
  EXPECT_EQ(FormatFloat("", 1234.5), "1234.5");
  EXPECT_EQ(FormatFloat(";;", 0), "0");
  // The exponent form writes at least two digits, even when a precision of 1 is asked for.
  EXPECT_EQ(FloatToStrF(2.5, ffExponent, 1, 0), "2.5E+0");
  // The number of decimals is capped: far fewer than the requested 40 are written.
  EXPECT_EQ(FloatToStrF(1.5, ffFixed, 15, 40), "1.500000000000000000");
}

TEST(Format, ProcessWideSettingsApply)
{
  FormatSettingsGuard guard;
  FormatSettings().DecimalSeparator = u',';
  FormatSettings().ThousandSeparator = u'.';
  EXPECT_EQ(FloatToStr(1234.5), "1234,5");
  // In the picture, comma and point are fixed placeholders; only the output uses the current
  // separators.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
  // 2.25 is exact in binary, so this is a true half, and it goes up to 2,3. RoundHalfEven would
  // pick the even neighbour, 2.2.
  EXPECT_EQ(Format("%.1f", {2.25}), "2,3");
  EXPECT_EQ(StrToFloat("2,5"), 2.5);
  // The point is now the thousand separator, and parsing does not accept it in a number.
  EXPECT_THROW(StrToFloat("2.5"), EConvertError);
  // Settings passed as an argument replace the shared ones completely for that call.
  TFormatSettings point = TFormatSettings::Defaults();
  EXPECT_EQ(StrToFloat("2.5", point), 2.5);
  EXPECT_EQ(FloatToStr(1234.5, point), "1234.5");
}

TEST(Format, PrintfForms)
{
  EXPECT_EQ(Format("%s|%d|%x", {QString("a"), qint64(-5), 255u}), "a|-5|FF");
  EXPECT_EQ(Format("%p", {FormatArg::Pointer(0x1234)}), "0000000000001234");
  EXPECT_EQ(Format("%s%s", {'x', QChar(u'y')}), "xy");
  // The largest unsigned 32-bit value must not turn into -1 on its way through the argument list.
  EXPECT_EQ(Format("%u", {4294967295u}), "4294967295");
  // The smallest 64-bit integer has no positive counterpart, so code that negates first and then
  // prints the digits would overflow.
  EXPECT_EQ(Format("%d", {std::numeric_limits<qint64>::min()}), "-9223372036854775808");
  // Currency counts ten-thousandths: -12345 is -1.2345, shown with two decimals and with
  // parentheses for the sign.
  EXPECT_EQ(Format("%m", {Currency::FromScaled(-12345)}), "($1.23)");
  EXPECT_EQ(Format("%.2f", {Currency::FromScaled(922337203685477'5807)}), "922337203685477.58");
  EXPECT_EQ(Format("%g", {1234.5}), "1234.5");
  // A number before the colon selects the argument, counted from 0: 2 gives "c", 0 gives "a". The
  // unused "b" is no error.
  EXPECT_EQ(Format("%2:s%0:s", {"a", "b", "c"}), "ca");
  EXPECT_EQ(Format("no specifiers", {}), "no specifiers");
  // Text of the arguments is never scanned for specifiers.
  EXPECT_EQ(Format("%s", {"%d%s%n"}), "%d%s%n");
}

TEST(Format, BadSpecifiersAndArgumentsRaise)
{
  const std::string invalid = "Format '%d' invalid or incompatible with argument";
  EXPECT_EQ(ConvertMessage([] { Format("%d", {1.5}); }), invalid);
  EXPECT_EQ(ConvertMessage([] { Format("%d", {true}); }), invalid);
  EXPECT_EQ(ConvertMessage([] { Format("%d", {}); }), "No argument for format '%d'");
  // The message quotes the whole format string, not just the specifier that found no argument.
  EXPECT_EQ(ConvertMessage([] { Format("%s %s", {"one"}); }), "No argument for format '%s %s'");
  EXPECT_EQ(ConvertMessage([] { Format("%9:s", {"one"}); }), "No argument for format '%9:s'");
  EXPECT_EQ(ConvertMessage([] { Format("%*d", {}); }), "No argument for format '%*d'");
  EXPECT_EQ(ConvertMessage([] {
              // The star takes its width from the argument list, so "x" stands where an integer is
              // required.
              Format("%*d", {"x", 1});
            }),
            "Format '%*d' invalid or incompatible with argument");
  EXPECT_EQ(ConvertMessage([] { Format("%p", {1}); }), "Format '%p' invalid or incompatible with argument");
  // Here and in the next case the format ends before a type letter is reached.
  EXPECT_EQ(ConvertMessage([] { Format("%-", {1}); }), "Format '%-' invalid or incompatible with argument");
  EXPECT_EQ(ConvertMessage([] { Format("%5", {1}); }), "Format '%5' invalid or incompatible with argument");
  EXPECT_EQ(ConvertMessage([] { Format("%q", {1}); }), "Format '%q' invalid or incompatible with argument");
  // Widths that could only exhaust memory are refused.
  EXPECT_EQ(ConvertMessage([] { Format("%99999999999d", {1}); }),
            "Format '%99999999999d' invalid or incompatible with argument");
  EXPECT_EQ(ConvertMessage([] {
              // A width passed as an argument is held to a limit just like one written in the
              // format.
              Format("%*d", {2000000000, 1});
            }),
            "Format '%*d' invalid or incompatible with argument");
}

TEST(Format, IntegerText)
{
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The digit count is a minimum and does not cut: -1 is taken as 64 bits and gives sixteen
  // digits.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFFFFFFFFFF");
  // The sign comes before the hexadecimal prefix. "0x", a lone "X" and "$" all introduce such
  // digits.
  EXPECT_EQ(StrToInt("-0x10"), -16);
  EXPECT_EQ(StrToInt("X1f"), 31);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<qint64>::min());
  // Starts with a value none of the inputs stands for, to show that a failed attempt leaves the
  // variable alone. "$100000000" is 2^32 and does not fit an int; "$" and "-" have no digits.
  int i = 7;
  EXPECT_FALSE(TryStrToInt("", i));
  EXPECT_FALSE(TryStrToInt("$", i));
  EXPECT_FALSE(TryStrToInt("-", i));
  EXPECT_FALSE(TryStrToInt("$100000000", i));
  EXPECT_EQ(i, 7);
  EXPECT_EQ(StrToIntDef("x", 3), 3);
  EXPECT_EQ(StrToInt64Def("12", 3), 12);
  EXPECT_EQ(ConvertMessage([] { StrToInt("abc"); }), "'abc' is not a valid integer value");
  EXPECT_EQ(ConvertMessage([] { StrToInt64("99999999999999999999"); }),
            "'99999999999999999999' is not a valid integer value");
}

TEST(Format, RealText)
{
  // A number too small for a double becomes 0, while one too large is an error. The same holds for
  // exponents that would not fit an integer themselves, as in two of the cases below.
  EXPECT_EQ(StrToFloat("1E-400"), 0.0);
  EXPECT_EQ(StrToFloat("0.1"), 0.1);
  EXPECT_EQ(StrToFloat("1.7976931348623157e308"), std::numeric_limits<double>::max());
  EXPECT_EQ(StrToFloat("00012.50e1"), 125.0);
  EXPECT_EQ(StrToFloat("-1e-99999999999999999999"), 0.0);
  EXPECT_EQ(ConvertMessage([] { StrToFloat("1e99999999999999999999"); }),
            "'1e99999999999999999999' is not a valid floating point value");
  EXPECT_EQ(StrToFloatDef("1E400", -1), -1);
  EXPECT_EQ(ConvertMessage([] { StrToFloat("x"); }), "'x' is not a valid floating point value");
  EXPECT_EQ(ConvertMessage([] { StrToFloat("1E400"); }), "'1E400' is not a valid floating point value");
  // The word FloatToStr writes for infinity is not accepted back as input.
  EXPECT_EQ(ConvertMessage([] { StrToFloat("INF"); }), "'INF' is not a valid floating point value");
}

TEST(Format, Currency)
{
  Currency c;
  // Halves of the last place go to the even neighbour.
  ASSERT_TRUE(TryFloatToCurr(0.03125, c));
  // 0.03125 is 312.5 ten-thousandths, halfway between 312 and 313, so the even 312 wins. The next
  // case, -313.5, goes to -314 by the same rule.
  EXPECT_EQ(c.Scaled, 312);
  ASSERT_TRUE(TryFloatToCurr(-0.03135, c));
  EXPECT_EQ(c.Scaled, -314);
  ASSERT_TRUE(TryFloatToCurr(1.1, c));
  EXPECT_EQ(c.Scaled, 11000);
  // The scaled value must fit 64 bits, which puts the upper limit near 9.22E14.
  EXPECT_FALSE(TryFloatToCurr(1e15, c));
  EXPECT_FALSE(TryFloatToCurr(std::nan(""), c));
  EXPECT_EQ(ConvertMessage([] { FloatToCurr(1e20); }), "'1E20' is not a valid currency value");
  // Half of the last place goes to 0, and 1.5 in the next line goes to 2, both even.
  EXPECT_EQ(StrToCurr("0.00005").Scaled, 0);
  EXPECT_EQ(StrToCurr("0.00015").Scaled, 2);
  EXPECT_EQ(StrToCurr("0.000150001").Scaled, 2);
  EXPECT_EQ(StrToCurr("-922337203685477.5808").Scaled, std::numeric_limits<qint64>::min());
  EXPECT_EQ(StrToCurr("1e3").Scaled, 10000000);
  EXPECT_EQ(StrToCurr("1e-9").Scaled, 0);
  EXPECT_EQ(CurrToStr(Currency::FromScaled(std::numeric_limits<qint64>::min())), "-922337203685477.5808");
  // The sign has to survive although the whole part is 0.
  EXPECT_EQ(CurrToStr(Currency::FromScaled(-5)), "-0.0005");
  EXPECT_EQ(StrToCurrDef("x", Currency::FromScaled(1)).Scaled, 1);
  // Text too large for a currency gets the floating point message, unlike FloatToCurr above.
  EXPECT_EQ(ConvertMessage([] { StrToCurr("1e30"); }), "'1e30' is not a valid floating point value");
}

TEST(Format, RoundHalfEven)
{
  // Besides plain halves, the table probes values around 2^52 (4503599627370496). Just below it
  // halves still exist: ...495.5 lies between 495 and 496 and goes to the even 496. Above it
  // doubles are whole numbers, so ...497 must come back unchanged; adding 0.5 and cutting could
  // spoil it. The last case is exactly -2^63, the smallest result possible.
  const struct {
    double Value;
    qint64 Result;
  } cases[] = {{2.5, 2},
               {3.5, 4},
               {-2.5, -2},
               {-3.5, -4},
               {0.5, 0},
               {1.5, 2},
               {-0.5, 0},
               {2.4999, 2},
               {2.5000001, 3},
               {-7.49, -7},
               {1e15 + 0.5, 1000000000000000},
               {4503599627370497.0, 4503599627370497},
               {4503599627370495.5, 4503599627370496},
               {-4503599627370494.5, -4503599627370494},
               {-1e15 - 0.5, -1000000000000000},
               {-0.0, 0},
               {-0.7, -1},
               {-1.5, -2},
               {-9.2233720368547758e18, std::numeric_limits<qint64>::min()}};
  for (const auto& c : cases)
    EXPECT_EQ(RoundHalfEven(c.Value), c.Result) << c.Value;
  EXPECT_THROW(RoundHalfEven(std::nan("")), EInvalidOp);
  // 9.3e18 is above 2^63 - 1, about 9.22e18, so there is no 64-bit result to return.
  EXPECT_THROW(RoundHalfEven(9.3e18), EInvalidOp);
  qint64 r = 5;
  EXPECT_FALSE(TryRoundHalfEven(std::numeric_limits<double>::infinity(), r));
  EXPECT_EQ(r, 5);
  EXPECT_DOUBLE_EQ(RoundHalfEvenTo(2.345, 2), 2.35);  // 234.49999... scaled exactly to 234.5
  // 0.125 scales to exactly 12.5, which goes to the even 12.
  EXPECT_DOUBLE_EQ(RoundHalfEvenTo(0.125, 2), 0.12);
  EXPECT_DOUBLE_EQ(RoundHalfEvenTo(-1.5, 0), -2.0);
  // Scaled by 10^5 this value is far outside the 64-bit range, yet it comes back unchanged instead
  // of raising.
  EXPECT_DOUBLE_EQ(RoundHalfEvenTo(1e300, 5), 1e300);
}

TEST(Format, EditMasks)
{
  EXPECT_EQ(FormatMaskText("", "abc"), "");
  // Places without input become blanks, so the result keeps the length of the mask.
  EXPECT_EQ(FormatMaskText("000", ""), "   ");
  // An escape character at the end of the mask has nothing to escape and adds nothing.
  EXPECT_EQ(FormatMaskText("\\", "x"), "");
  // The "!" lets the text fill the mask from the right, so the missing digit leaves its blank in
  // front. The field "1" means that the text already contains the hyphen; with "0", as below, it
  // holds the digits alone.
  EXPECT_EQ(FormatMaskText("!000-000;1;_", "12-345"), " 12-345");
  FormatSettingsGuard guard;
  FormatSettings().DateSeparator = u'.';
  // The slash in a mask stands for the date separator of the current settings, so a point appears
  // here.
  EXPECT_EQ(FormatMaskText("00/00;0;_", "0102"), "01.02");
}
