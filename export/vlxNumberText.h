// The one rule by which the spreadsheet exports (the workbook, OpenDocument
// and Excel XML) turn a memo's text into a cell value: a memo whose text is
// a number, an amount of money, a percentage, a date or a time becomes a
// number or date cell whose number format shows the same text as the
// report; any other text stays text.
#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace velmora {

class TvlxFormat;

// Blanks that group the digits of a number as a thousand separator does:
// the space, the no-break space and the narrow no-break space.
inline const QString vlxBlankGroupSeparators = QStringLiteral(" \u00A0\u202F");

enum class TvlxValueKind { Number, Percent, Date, Time, DateTime };

// One piece of a shown date or time, in the order shown.
struct TvlxDatePart {
  enum TKind { Text, Day, DayName, Month, MonthName, Year, Hour, Minute, Second, AmPm };
  TKind Kind = Text;
  // Digits shown (1 means "as many as needed"; a year has 2 or 4); for
  // names 1 is the short name and 2 the long one.
  int Width = 1;
  QString Literal;  // Text only
};

// A cell value and how it is shown.
struct TvlxCellValue {
  TvlxValueKind Kind = TvlxValueKind::Number;
  // The number (a percentage as its fraction: 12.5% is 0.125), or a date
  // and time as days since 30 December 1899.
  double Value = 0;
  // The value as a number text with "." for decimals ("-1234.50": a
  // number's digits as shown).
  QString ValueText;

  // Numbers and percentages: the digits shown, and the texts around them.
  int Decimals = 0;
  int MinIntegerDigits = 1;  // 0 for ".5"
  bool Grouping = false;
  // The texts before and after the digits of a positive value (a currency
  // sign, blanks), and, when the value is negative, as shown with its sign
  // ("-", "($", ")"). A percentage's suffix ends in "%".
  QString Prefix, Suffix;
  QString NegativePrefix, NegativeSuffix;
  // Whether the negative value is shown otherwise than "-" and the
  // positive form.
  bool NegativeSection() const;

  // Dates and times.
  std::vector<TvlxDatePart> DateParts;
  bool IsDate() const { return Kind >= TvlxValueKind::Date; }
};

// The cell value of a memo's text (its lines joined, one trailing line
// break ignored) shown in Format (none: a text memo). A number is read in
// the report's locale (the format's own separators first): an optional
// sign or parentheses, the currency string before or after, digits grouped
// in threes by the thousand separator or a blank, decimals, and a
// percent sign. Leading zeros ("00123") are a number only in a numeric
// format; exponents ("1E5"), units ("12 kg"), more than 15 significant
// digits and anything else are text. A date or time is read only in a date
// format, by its pattern, and only when formatting the value again gives
// the same text.
std::optional<TvlxCellValue> vlxCellValue(const QString& Text, const TvlxFormat* Format);

// The number format code (the syntax the workbook and Excel XML formats
// share) that shows the value as the report does.
QString vlxNumberFormatCode(const TvlxCellValue& Value);

// The number formats an export declares for its value cells: one for each
// distinct format code (its first value describes it), and the matrix
// styles whose cells show values in each.
class TvlxValueFormats {
 public:
  // The position of Value's format, added when new; cells of matrix style
  // Style show values in it.
  int Add(int Style, const TvlxCellValue& Value);
  // A value of each format, in the order added.
  const std::vector<TvlxCellValue>& Formats() const { return FFormats; }
  // Every (matrix style, format position) that cells use.
  const std::set<std::pair<int, int>>& Uses() const { return FUses; }

 private:
  QHash<QString, int> FIndex;
  std::vector<TvlxCellValue> FFormats;
  std::set<std::pair<int, int>> FUses;
};

// The decimals a display format string of the form "%8.2f" asks for: the
// whole number between its first "." and its last character; 0 without a
// "."; none when that is not a number of 0 or more.
std::optional<int> vlxFormatStrDecimals(const QString& FormatStr);

// The decimals and grouping a numeric display format string shows:
// "%2.3n" three decimals grouped, "#,##0.00" two grouped, "%g" none.
void vlxFormatStrDigits(const QString& FormatStr, int& Decimals, bool& Grouping);

// The value as a date and time text: "2024-03-05T14:07:09".
QString vlxISODateTime(double Value);

}  // namespace velmora
