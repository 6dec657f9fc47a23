// The one rule of cell values: which memo texts become number or date cells
// of the spreadsheet exports, and the number format that shows them as the
// report does. The readers' own view of the cells is checked by the
// exports' tests; here the rule's cases.
#include <gtest/gtest.h>

#include <optional>

#include "core/vlxView.h"
#include "export/vlxNumberText.h"
#include "platform/base/DateUtils.h"

using namespace velmora;

namespace {

struct NumberTextCase {
  const char* Text;
  TvlxFormatKind Kind = fkText;
  const char* Pattern = "";
  std::optional<double> Value;  // none: text
  const char* Code = "";
  TvlxValueKind ValueKind = TvlxValueKind::Number;
  const char* Decimal = "";
  const char* Thousand = "";
};

void ExpectCases(const std::vector<NumberTextCase>& Cases)
{
  for (const NumberTextCase& c : Cases) {
    TvlxFormat format;
    format.SetKind(c.Kind);
    format.SetFormatStr(QString::fromUtf8(c.Pattern));
    format.SetDecimalSeparator(QString::fromUtf8(c.Decimal));
    format.SetThousandSeparator(QString::fromUtf8(c.Thousand));
    const std::optional<TvlxCellValue> value = vlxCellValue(QString::fromUtf8(c.Text), &format);
    ASSERT_EQ(value.has_value(), c.Value.has_value()) << c.Text;
    if (!value) continue;
    EXPECT_EQ(int(value->Kind), int(c.ValueKind)) << c.Text;
    EXPECT_NEAR(value->Value, *c.Value, 1e-9) << c.Text;
    EXPECT_EQ(vlxNumberFormatCode(*value), QString::fromUtf8(c.Code)) << c.Text;
  }
}

}  // namespace

// Numbers as the report's locale writes them (the default settings: "."
// decimals, "," thousands, "$" and negative money in parentheses).
TEST(NumberText, NumbersMoneyAndPercentages)
{
  ExpectCases({
      {"3", fkText, "", 3, "0"},
      {" 42 \r\n", fkText, "", 42, "0"},
      {"-7", fkText, "", -7, "0"},
      {"1,234.50", fkText, "", 1234.5, "#,##0.00"},
      {"$1,234.50", fkNumeric, "%2.2m", 1234.5, "\"$\"#,##0.00"},
      {"($9,876.50)", fkNumeric, "%2.2m", -9876.5, "\"$\"#,##0.00;\"($\"#,##0.00\")\""},
      {"-$5.00", fkText, "", -5, "\"$\"0.00"},
      {"12.5%", fkText, "", 0.125, "0.0%", TvlxValueKind::Percent},
      {"-3 %", fkNumeric, "0 %", -0.03, "0\" \"%", TvlxValueKind::Percent},
      {".5", fkText, "", 0.5, "#.0"},
      {"1\u00A0234,5", fkNumeric, "", 1234.5, "#,##0.0", TvlxValueKind::Number, ","},
      {"-1.234,5", fkNumeric, "", -1234.5, "#,##0.0", TvlxValueKind::Number, ",", "."},
      {"007", fkNumeric, "000", 7, "000"},
      // Grouped as the format groups, also below a thousand.
      {"855.25", fkNumeric, "#,##0.00", 855.25, "#,##0.00"},
      {"$0.50", fkNumeric, "%2.2m", 0.5, "\"$\"#,##0.00"},
      {"0.5", fkNumeric, "%2.1f", 0.5, "0.0"},
      {"999999999999999", fkText, "", 999999999999999.0, "0"},
  });
  // The value as written for the formats that store it as text.
  for (const auto& [text, written] :
       {std::pair{"($9,876.50)", "-9876.50"}, {"1,000", "1000"}, {"12.5%", "0.125"}})
    EXPECT_EQ(vlxCellValue(QString::fromUtf8(text), nullptr)->ValueText, QString::fromUtf8(written)) << text;
}

// Texts that only look like numbers stay text.
TEST(NumberText, TextsThatOnlyLookLikeNumbers)
{
  for (const char* text :
       {"", "-", "00123", "12 kg", "1E5", "1,5,5", "1,23", "1234,567", "1.2.3", "(12", "12)", "-(12)", "$12%",
        "1,", "1234567890123456", "\u0660\u0661", "two\r\n3", "+5", "12 345 678 kg"})
    EXPECT_EQ(vlxCellValue(QString::fromUtf8(text), nullptr).has_value(), false) << text;
  TvlxFormat yesNo;
  yesNo.SetKind(fkBoolean);
  yesNo.SetFormatStr(QStringLiteral("0,1"));
  EXPECT_FALSE(vlxCellValue(QStringLiteral("1"), &yesNo).has_value());
}

// Dates and times are values only in a date format, read by its pattern.
TEST(NumberText, DatesAndTimesByTheirPattern)
{
  const double march5 = EncodeDate(2024, 3, 5);
  const double time = EncodeTime(14, 7, 9, 0);
  ExpectCases({
      {"05 Mar 2024", fkDateTime, "dd mmm yyyy", march5, "dd\" \"mmm\" \"yyyy", TvlxValueKind::Date},
      {"2024-03-05 14:07:09", fkDateTime, "yyyy-mm-dd hh:nn:ss", march5 + time,
       "yyyy\"-\"mm\"-\"dd\" \"hh\":\"mm\":\"ss", TvlxValueKind::DateTime},
      {"14:07", fkDateTime, "hh:nn", EncodeTime(14, 7, 0, 0), "hh\":\"mm", TvlxValueKind::Time},
      {"2:07 PM", fkDateTime, "h:nn AM/PM", EncodeTime(14, 7, 0, 0), "h\":\"mm\" \"AM/PM",
       TvlxValueKind::Time},
      {"Tuesday, March 5, 2024", fkDateTime, "dddddd", march5, "dddd\", \"mmmm\" \"d\", \"yyyy",
       TvlxValueKind::Date},
      // The short date without a time at midnight, with the long time else.
      {"3/5/2024", fkDateTime, "", march5, "m\"/\"d\"/\"yyyy", TvlxValueKind::Date},
      {"3/5/2024 2:07:09 PM", fkDateTime, "", march5 + time, "m\"/\"d\"/\"yyyy\" \"h\":\"mm\":\"ss\" \"AM/PM",
       TvlxValueKind::DateTime},
      // A year alone reads as a number; parts of a date do not.
      {"2024", fkDateTime, "yyyy", 2024, "0"},
      {"05 Mar", fkDateTime, "dd mmm", std::nullopt, ""},
      {"31.02.2024", fkDateTime, "dd.mm.yyyy", std::nullopt, ""},
      {"Printed 2024-03-05", fkDateTime, "yyyy-mm-dd", std::nullopt, ""},
      {"Monday, March 5, 2024", fkDateTime, "dddddd", std::nullopt, ""},
      {"07", fkDateTime, "nn", std::nullopt, ""},
      {"14:07:09.250", fkDateTime, "hh:nn:ss.zzz", std::nullopt, ""},
  });
}

TEST(NumberText, DecimalsOfFormatStrings)
{
  EXPECT_EQ(vlxFormatStrDecimals(QStringLiteral("%2.3n")), 3);
  EXPECT_EQ(vlxFormatStrDecimals(QStringLiteral("%g")), 0);
  EXPECT_EQ(vlxFormatStrDecimals(QStringLiteral("%8.2f")), 2);
  EXPECT_EQ(vlxFormatStrDecimals(QStringLiteral("%2.xn")), std::nullopt);
  EXPECT_EQ(vlxISODateTime(EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0)),
            QStringLiteral("2024-03-05T14:07:09"));
}
