/*
 * Pins the exact text that the number, currency and date conversions give, and the parsing back,
 * using fixed sample values.
 */
#include <gtest/gtest.h>

#include "platform/DateUtils.h"
#include "platform/Exceptions.h"
#include "platform/Rounding.h"
#include "platform/SysUtils.h"

using namespace velmora;

TEST(FormatBasics, Smoke)
{
  EXPECT_EQ(FloatToStr(0.00001), "1E-5");
  EXPECT_EQ(FloatToStr(1.5e20), "1.5E20");
  // The double sum is 0.30000000000000004; the text must drop that binary noise.
  EXPECT_EQ(FloatToStr(0.1 + 0.2), "0.3");
  EXPECT_EQ(FloatToStr(1234.5), "1234.5");
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1,234.50");
  EXPECT_EQ(Format("%5.2f|%-4d|%s", {3.14159, 42, "x"}), " 3.14|42  |x");
  // Ties go to the even neighbour: 2.5 to 2, 3.5 to 4.
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(StrToInt("  42"), 42);
  EXPECT_THROW(StrToInt("abc"), EConvertError);
  // The scaled integer counts ten-thousandths, so 12345 is 1.2345.
  EXPECT_EQ(CurrToStr(Currency::FromScaled(12345)), "1.2345");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 7, 0)), "2/29/2024 1:05:07 PM");
  TDateTime d = 0;
  EXPECT_TRUE(TryStrToDateTime("2/29/2024 1:05:07 PM", d));
  EXPECT_EQ(DateTimeToStr(d), "2/29/2024 1:05:07 PM");
}
