#include "export/vlxNumberText.h"

#include <QVarLengthArray>
#include <array>
#include <charconv>
#include <cmath>

#include "core/vlxView.h"
#include "platform/base/DateUtils.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

// A number reads at most this many significant digits without change.
constexpr int NumberTextMaxDigits = 15;
// Date patterns may name other patterns (the short date format, ...) that
// name others: as deep as the formatter goes.
constexpr int NumberTextMaxPatternLevel = 2;

bool NumberTextIsDigit(QChar c)
{
  return c >= u'0' && c <= u'9';
}

bool NumberTextIsBlank(QChar c)
{
  return vlxBlankGroupSeparators.contains(c);
}

// Reads the sign, parentheses, currency string, percent sign and blanks
// that may stand on one side of the digits; false for anything else.
struct TNumberMarks {
  bool Minus = false, Open = false, Close = false, Currency = false, Percent = false;

  bool Read(QStringView Text, bool Before)
  {
    const QString& currency = FormatSettings().CurrencyString;
    for (qsizetype i = 0; i < Text.size();) {
      const QChar c = Text[i];
      if (!currency.isEmpty() && !Currency && Text.mid(i).startsWith(currency)) {
        Currency = true;
        i += currency.size();
        continue;
      }
      if (c == u'-' && !Minus) {
        Minus = true;
      } else if (c == u'(' && Before && !Open) {
        Open = true;
      } else if (c == u')' && !Before && !Close) {
        Close = true;
      } else if (c == u'%' && !Before && !Percent) {
        Percent = true;
      } else if (!NumberTextIsBlank(c)) {
        return false;
      }
      ++i;
    }
    return true;
  }
};

QString NumberTextWithoutSign(QString Text)
{
  Text.remove(u'-');
  Text.remove(u'(');
  Text.remove(u')');
  return Text;
}

std::optional<TvlxCellValue> NumberValue(const QString& Text, const TvlxFormat* Format)
{
  const TFormatSettings& settings = FormatSettings();
  const QChar decimal = Format && !Format->DecimalSeparator().isEmpty() ? Format->DecimalSeparator()[0]
                                                                        : settings.DecimalSeparator;
  const qsizetype n = Text.size();
  qsizetype start = 0;
  while (start < n && !NumberTextIsDigit(Text[start]) &&
         !(Text[start] == decimal && start + 1 < n && NumberTextIsDigit(Text[start + 1])))
    ++start;
  if (start == n) return std::nullopt;
  // Most texts that are no number fail here, before anything is built.
  TNumberMarks marks;
  const QStringView prefix = QStringView(Text).left(start);
  if (!marks.Read(prefix, true)) return std::nullopt;

  // A group separator: a blank, the settings' or the format's thousands
  // separator, never the decimal one.
  const bool formatGroups = Format && !Format->ThousandSeparator().isEmpty();
  const auto isGroup = [&](QChar c) {
    return c != decimal && (NumberTextIsBlank(c) || c == settings.ThousandSeparator ||
                            (formatGroups && c == Format->ThousandSeparator()[0]));
  };

  TvlxCellValue value;
  qsizetype i = start;
  QString whole;
  whole.reserve(n - start);
  while (i < n && NumberTextIsDigit(Text[i]))
    whole += Text[i++];
  const qsizetype firstGroup = whole.size();
  // Groups of three digits after the first, each after one separator.
  const auto digitAt = [&Text, n](qsizetype k) { return k < n && NumberTextIsDigit(Text[k]); };
  while (!whole.isEmpty() && i < n && isGroup(Text[i]) && digitAt(i + 1) && digitAt(i + 2) &&
         digitAt(i + 3) && !digitAt(i + 4)) {
    whole += Text.mid(i + 1, 3);
    value.Grouping = true;
    i += 4;
  }
  if (value.Grouping && firstGroup > 3) return std::nullopt;
  QString fraction;
  if (i < n && Text[i] == decimal && digitAt(i + 1)) {
    ++i;
    fraction.reserve(n - i);
    while (i < n && NumberTextIsDigit(Text[i]))
      fraction += Text[i++];
  }

  const QString suffix = Text.mid(i);
  if (!marks.Read(suffix, false)) return std::nullopt;
  if (marks.Open != marks.Close || (marks.Open && marks.Minus) || (marks.Percent && marks.Currency))
    return std::nullopt;

  // Leading zeros are shown on purpose only by a number format; elsewhere
  // they belong to a code ("00123").
  const bool numeric = Format && Format->Kind() == fkNumeric;
  if (whole.size() > 1 && whole[0] == u'0' && (!numeric || value.Grouping)) return std::nullopt;
  // The digits after the leading zeros of whole and fraction together.
  qsizetype zeros = 0;
  while (zeros < whole.size() + fraction.size() &&
         (zeros < whole.size() ? whole[zeros] : fraction[zeros - whole.size()]) == u'0')
    ++zeros;
  if (whole.size() + fraction.size() - zeros > NumberTextMaxDigits) return std::nullopt;

  // Only ASCII digits and one point: read as bytes, rounded correctly.
  QVarLengthArray<char, 64> digits;
  digits.append('0');
  for (QChar c : whole)
    digits.append(char(c.unicode()));
  if (!fraction.isEmpty()) digits.append('.');
  for (QChar c : fraction)
    digits.append(char(c.unicode()));
  double number = 0;
  const auto read = std::from_chars(digits.cbegin(), digits.cend(), number);
  if (read.ec != std::errc() || read.ptr != digits.cend() || !std::isfinite(number)) return std::nullopt;
  if (marks.Minus || marks.Open) number = -number;
  value.MinIntegerDigits = whole.isEmpty() ? 0 : whole[0] == u'0' ? int(whole.size()) : 1;
  // A number format that groups thousands groups them in every cell, also
  // where a value below a thousand shows no separator.
  if (numeric && value.MinIntegerDigits == 1 && whole.size() <= 3) {
    int decimals = 0;
    bool grouping = false;
    vlxFormatStrDigits(Format->FormatStr(), decimals, grouping);
    value.Grouping = value.Grouping || grouping;
  }
  value.Kind = marks.Percent ? TvlxValueKind::Percent : TvlxValueKind::Number;
  value.Value = marks.Percent ? number / 100 : number;
  value.Decimals = int(fraction.size());
  value.Prefix = NumberTextWithoutSign(prefix.toString());
  value.Suffix = NumberTextWithoutSign(suffix);
  if (marks.Minus || marks.Open) {
    value.NegativePrefix = prefix.toString();
    value.NegativeSuffix = suffix;
  } else {
    value.NegativePrefix = u'-' + prefix.toString();
    value.NegativeSuffix = suffix;
  }
  if (marks.Percent) {
    value.ValueText = QString::number(value.Value, 'g', NumberTextMaxDigits);
  } else {
    while (whole.size() > 1 && whole[0] == u'0')
      whole.remove(0, 1);
    value.ValueText = (number < 0 ? QStringLiteral("-") : QString()) +
                      (whole.isEmpty() ? QStringLiteral("0") : whole) +
                      (fraction.isEmpty() ? QString() : u'.' + fraction);
  }
  return value;
}

// ---------------------------------------------------------------- dates

// One piece of a date pattern, as the date formatter reads it.
struct TDateToken {
  TvlxDatePart Part;
  int Digits = 0;  // numbers: the fewest digits shown; 0 for names and texts
  QString Am, Pm;  // AmPm: the two texts shown
};

// The pieces of a date pattern, read as the formatter reads it. With
// TimeAfterShortDate "c" is the short date and the long time, else the
// short date alone (the formatter leaves the time out at midnight).
class TDatePattern {
 public:
  explicit TDatePattern(bool TimeAfterShortDate) : FTimeAfterShortDate(TimeAfterShortDate) {}

  std::vector<TDateToken> Read(const QString& Pattern)
  {
    Append(Pattern.isEmpty() ? QStringLiteral("c") : Pattern, 0);
    return std::move(FTokens);
  }

 private:
  void Text(const QString& Literal)
  {
    if (Literal.isEmpty()) return;
    if (!FTokens.empty() && FTokens.back().Part.Kind == TvlxDatePart::Text) {
      FTokens.back().Part.Literal += Literal;
      return;
    }
    TDateToken token;
    token.Part.Literal = Literal;
    FTokens.push_back(token);
  }

  void Part(TvlxDatePart::TKind Kind, int Width, int Digits)
  {
    TDateToken token;
    token.Part.Kind = Kind;
    token.Part.Width = Width;
    token.Digits = Digits;
    FTokens.push_back(token);
  }

  void AmPm(const QString& Am, const QString& Pm, int Width)
  {
    TDateToken token;
    token.Part.Kind = TvlxDatePart::AmPm;
    token.Part.Width = Width;
    token.Am = Am;
    token.Pm = Pm;
    FTokens.push_back(token);
  }

  static bool StartsWithNoCase(const QString& F, qsizetype I, QLatin1String What)
  {
    return QStringView(F).mid(I).startsWith(What, Qt::CaseInsensitive);
  }

  void Append(const QString& F, int Level)
  {
    if (Level > NumberTextMaxPatternLevel) return;
    const TFormatSettings& fs = FormatSettings();
    const qsizetype n = F.size();
    for (qsizetype i = 0; i < n;) {
      const QChar starter = F[i];
      char16_t token = starter.toUpper().unicode();
      if (token >= u'A' && token <= u'Z') {
        if (token == u'M' && FLastToken == u'H') token = u'N';
        FLastToken = token;
      }
      qsizetype count = 1;
      while (QStringLiteral("YMDHNSZTC").contains(QChar(token)) && i + count < n && F[i + count] == starter)
        ++count;
      const int two = count >= 2 ? 2 : 1;
      switch (token) {
        case u'Y':
          Part(TvlxDatePart::Year, count <= 2 ? 2 : 4, count <= 2 ? 2 : 4);
          break;
        case u'M':
          if (count <= 2)
            Part(TvlxDatePart::Month, int(count), int(count));
          else
            Part(TvlxDatePart::MonthName, count == 3 ? 1 : 2, 0);
          break;
        case u'D':
          if (count <= 2)
            Part(TvlxDatePart::Day, int(count), int(count));
          else if (count <= 4)
            Part(TvlxDatePart::DayName, count == 3 ? 1 : 2, 0);
          else
            Append(count == 5 ? fs.ShortDateFormat : fs.LongDateFormat, Level + 1);
          break;
        case u'H':
          Part(TvlxDatePart::Hour, two, two);
          break;
        case u'N':
          Part(TvlxDatePart::Minute, two, two);
          break;
        case u'S':
          Part(TvlxDatePart::Second, two, two);
          break;
        case u'Z':
          // Milliseconds have no shown form in the spreadsheet formats
          // that reads back the same: such a date stays text.
          FUnsupported = true;
          break;
        case u'T':
          Append(count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, Level + 1);
          break;
        case u'C':
          Append(fs.ShortDateFormat, Level + 1);
          if (FTimeAfterShortDate) {
            Text(QStringLiteral(" "));
            Append(fs.LongTimeFormat, Level + 1);
          }
          break;
        case u'A':
          if (StartsWithNoCase(F, i, QLatin1String("am/pm"))) {
            AmPm(F.mid(i, 2), F.mid(i + 3, 2), 2);
            count = 5;
          } else if (StartsWithNoCase(F, i, QLatin1String("a/p"))) {
            AmPm(F.mid(i, 1), F.mid(i + 2, 1), 1);
            count = 3;
          } else if (StartsWithNoCase(F, i, QLatin1String("ampm"))) {
            AmPm(fs.TimeAMString, fs.TimePMString, 2);
            count = 4;
          } else {
            Text(QString(starter));
          }
          break;
        case u'/':
          if (!fs.DateSeparator.isNull()) Text(QString(fs.DateSeparator));
          break;
        case u':':
          if (!fs.TimeSeparator.isNull()) Text(QString(fs.TimeSeparator));
          break;
        case u'\'':
        case u'"': {
          qsizetype j = i + 1;
          while (j < n && F[j] != starter)
            ++j;
          Text(F.mid(i + 1, j - i - 1));
          count = (j < n ? j + 1 : n) - i;
          break;
        }
        default:
          Text(QString(starter));
          break;
      }
      i += count;
    }
  }

 public:
  bool FUnsupported = false;

 private:
  bool FTimeAfterShortDate;
  char16_t FLastToken = u' ';
  std::vector<TDateToken> FTokens;
};

// The numbers a date text gave, by the kind of the part that read them
// (-1 where none did); a month name gives the month, the AM or PM text Pm.
struct TDateFields {
  std::array<int, TvlxDatePart::AmPm + 1> Part;
  TDateFields() { Part.fill(-1); }
  int operator[](TvlxDatePart::TKind Kind) const { return Part[size_t(Kind)]; }
};

// Matches the tokens from K on against the text from At on, trying the
// ways a number of one or two digits and a name may be read.
bool MatchDate(const std::vector<TDateToken>& Tokens, size_t K, QStringView Text, qsizetype At,
               TDateFields& Fields)
{
  if (K == Tokens.size()) return At == Text.size();
  const TDateToken& token = Tokens[K];
  const QStringView rest = Text.mid(At);
  switch (token.Part.Kind) {
    case TvlxDatePart::Text:
      return rest.startsWith(token.Part.Literal) &&
             MatchDate(Tokens, K + 1, Text, At + token.Part.Literal.size(), Fields);
    case TvlxDatePart::MonthName:
    case TvlxDatePart::DayName: {
      const TFormatSettings& fs = FormatSettings();
      const bool month = token.Part.Kind == TvlxDatePart::MonthName;
      const int count = month ? 12 : 7;
      for (int i = 0; i < count; ++i) {
        const QString& name =
            month ? (token.Part.Width == 1 ? fs.ShortMonthNames[size_t(i)] : fs.LongMonthNames[size_t(i)])
                  : (token.Part.Width == 1 ? fs.ShortDayNames[size_t(i)] : fs.LongDayNames[size_t(i)]);
        if (name.isEmpty() || !rest.startsWith(name)) continue;
        TDateFields next = Fields;
        if (month) next.Part[TvlxDatePart::Month] = i + 1;
        if (MatchDate(Tokens, K + 1, Text, At + name.size(), next)) {
          Fields = next;
          return true;
        }
      }
      return false;
    }
    case TvlxDatePart::AmPm:
      for (int pm = 0; pm < 2; ++pm) {
        const QString& shown = pm ? token.Pm : token.Am;
        if (shown.isEmpty() || !rest.startsWith(shown)) continue;
        TDateFields next = Fields;
        next.Part[TvlxDatePart::AmPm] = pm;
        if (MatchDate(Tokens, K + 1, Text, At + shown.size(), next)) {
          Fields = next;
          return true;
        }
      }
      return false;
    default: {
      // A number of exactly Digits digits, or for one digit one or two.
      const int most = token.Digits == 1 ? 2 : token.Digits;
      for (int digits = most; digits >= token.Digits; --digits) {
        if (rest.size() < digits) continue;
        bool all = true;
        for (int d = 0; d < digits; ++d)
          all = all && NumberTextIsDigit(rest[d]);
        if (!all) continue;
        const int number = rest.left(digits).toInt();
        TDateFields next = Fields;
        int* field = &next.Part[size_t(token.Part.Kind)];
        if (*field >= 0 && *field != number) continue;
        *field = number;
        if (MatchDate(Tokens, K + 1, Text, At + digits, next)) {
          Fields = next;
          return true;
        }
      }
      return false;
    }
  }
}

// A year of two digits in the century window the platform reads them in.
int NumberTextFullYear(int TwoDigits)
{
  int year = 0, month = 0, day = 0;
  DecodeDate(Date(), year, month, day);
  const int first = year - FormatSettings().TwoDigitYearCenturyWindow;
  int full = first / 100 * 100 + TwoDigits;
  if (full < first) full += 100;
  return full;
}

std::optional<TvlxCellValue> DateValue(const QString& Text, const TvlxFormat& Format)
{
  for (const bool withTime : {true, false}) {
    TDatePattern pattern(withTime);
    const std::vector<TDateToken> tokens = pattern.Read(Format.FormatStr());
    if (pattern.FUnsupported) return std::nullopt;
    TDateFields fields;
    if (!MatchDate(tokens, 0, Text, 0, fields)) continue;

    TvlxCellValue value;
    bool date = false, time = false, dayName = false;
    for (const TDateToken& token : tokens) {
      value.DateParts.push_back(token.Part);
      switch (token.Part.Kind) {
        case TvlxDatePart::Day:
        case TvlxDatePart::Month:
        case TvlxDatePart::MonthName:
        case TvlxDatePart::Year:
          date = true;
          break;
        case TvlxDatePart::DayName:
          dayName = true;
          break;
        case TvlxDatePart::Hour:
        case TvlxDatePart::Minute:
        case TvlxDatePart::Second:
          time = true;
          break;
        case TvlxDatePart::AmPm:
          // Readers show their own AM and PM texts, and no single letters.
          if (token.Am != QLatin1String("AM") || token.Pm != QLatin1String("PM")) return std::nullopt;
          break;
        default:
          break;
      }
    }
    // Minutes read as minutes in a number format code only right after the
    // hour or before the seconds; elsewhere they would read as a month.
    const auto nextPart = [&tokens](qsizetype From, int Step) {
      for (qsizetype j = From; j >= 0 && j < qsizetype(tokens.size()); j += Step)
        if (tokens[size_t(j)].Part.Kind != TvlxDatePart::Text) return tokens[size_t(j)].Part.Kind;
      return TvlxDatePart::Text;
    };
    for (qsizetype k = 0; k < qsizetype(tokens.size()); ++k)
      if (tokens[size_t(k)].Part.Kind == TvlxDatePart::Minute && nextPart(k - 1, -1) != TvlxDatePart::Hour &&
          nextPart(k + 1, 1) != TvlxDatePart::Second)
        return std::nullopt;
    // A date needs its day, month and year; a time its hour.
    const int year = fields[TvlxDatePart::Year], month = fields[TvlxDatePart::Month],
              day = fields[TvlxDatePart::Day], hour = fields[TvlxDatePart::Hour],
              pm = fields[TvlxDatePart::AmPm];
    if (date && (year < 0 || month < 0 || day < 0)) return std::nullopt;
    if ((dayName && !date) || (time && hour < 0) || (!date && !time)) return std::nullopt;
    double number = 0;
    if (date) {
      bool twoDigits = false;
      for (const TDateToken& token : tokens)
        twoDigits = twoDigits || (token.Part.Kind == TvlxDatePart::Year && token.Part.Width == 2);
      if (!TryEncodeDate(twoDigits ? NumberTextFullYear(year) : year, month, day, number))
        return std::nullopt;
    }
    if (time) {
      if (pm >= 0 && (hour < 1 || hour > 12)) return std::nullopt;
      TDateTime clock = 0;
      if (!TryEncodeTime(pm >= 0 ? hour % 12 + pm * 12 : hour, std::max(0, fields[TvlxDatePart::Minute]),
                         std::max(0, fields[TvlxDatePart::Second]), 0, clock))
        return std::nullopt;
      number += clock;
    }
    // The value shown again must be the text: what the pattern does not
    // read back (day names that do not fit the date, say) stays text.
    if (FormatDateTime(Format.FormatStr(), number) != Text) return std::nullopt;
    value.Kind = date && time ? TvlxValueKind::DateTime : date ? TvlxValueKind::Date : TvlxValueKind::Time;
    value.Value = number;
    return value;
  }
  return std::nullopt;
}

// Literal text in a number format code.
QString NumberTextLiteral(const QString& Text)
{
  if (Text.isEmpty()) return QString();
  QString out = QStringLiteral("\"");
  for (const QChar c : Text)
    out += c == u'"' ? QStringLiteral("\"\\\"\"") : QString(c);
  return out + u'"';
}

// One section of a number format code: the digits between the texts; a
// percent sign stays the percent sign.
QString NumberTextSection(const TvlxCellValue& V, const QString& Before, const QString& After)
{
  QString digits;
  if (V.Grouping)
    digits = QStringLiteral("#,##0");
  else if (V.MinIntegerDigits == 0)
    digits = QStringLiteral("#");
  else
    digits = QString(V.MinIntegerDigits, u'0');
  if (V.Decimals > 0) digits += u'.' + QString(V.Decimals, u'0');
  QString after;
  QString literal;
  for (const QChar c : After) {
    if (c == u'%') {
      after += NumberTextLiteral(literal) + u'%';
      literal.clear();
    } else {
      literal += c;
    }
  }
  after += NumberTextLiteral(literal);
  return NumberTextLiteral(Before) + digits + after;
}

}  // namespace

bool TvlxCellValue::NegativeSection() const
{
  return NegativePrefix != u'-' + Prefix || NegativeSuffix != Suffix;
}

std::optional<TvlxCellValue> vlxCellValue(const QString& Text, const TvlxFormat* Format)
{
  QString text = Text;
  if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  if (Format && Format->Kind() == fkDateTime)
    if (std::optional<TvlxCellValue> date = DateValue(text, *Format)) return date;
  if (Format && Format->Kind() == fkBoolean) return std::nullopt;
  return NumberValue(text, Format);
}

QString vlxNumberFormatCode(const TvlxCellValue& Value)
{
  if (!Value.IsDate()) {
    const QString positive = NumberTextSection(Value, Value.Prefix, Value.Suffix);
    if (!Value.NegativeSection()) return positive;
    return positive + u';' + NumberTextSection(Value, Value.NegativePrefix, Value.NegativeSuffix);
  }
  QString code;
  for (const TvlxDatePart& part : Value.DateParts) {
    const int w = part.Width;
    switch (part.Kind) {
      case TvlxDatePart::Text:
        code += NumberTextLiteral(part.Literal);
        break;
      case TvlxDatePart::Day:
      case TvlxDatePart::Minute:
        code += QString(w, part.Kind == TvlxDatePart::Day ? u'd' : u'm');
        break;
      case TvlxDatePart::DayName:
        code += QString(w + 2, u'd');
        break;
      case TvlxDatePart::Month:
        code += QString(w, u'm');
        break;
      case TvlxDatePart::MonthName:
        code += QString(w + 2, u'm');
        break;
      case TvlxDatePart::Year:
        code += QString(w, u'y');
        break;
      case TvlxDatePart::Hour:
        code += QString(w, u'h');
        break;
      case TvlxDatePart::Second:
        code += QString(w, u's');
        break;
      case TvlxDatePart::AmPm:
        code += QStringLiteral("AM/PM");
        break;
    }
  }
  return code;
}

int TvlxValueFormats::Add(int Style, const TvlxCellValue& Value)
{
  const QString code = vlxNumberFormatCode(Value);
  auto found = FIndex.constFind(code);
  if (found == FIndex.cend()) {
    found = FIndex.insert(code, int(FFormats.size()));
    FFormats.push_back(Value);
  }
  FUses.insert({Style, *found});
  return *found;
}

std::optional<int> vlxFormatStrDecimals(const QString& FormatStr)
{
  const qsizetype point = FormatStr.indexOf(u'.');
  if (point < 0) return 0;
  bool ok = false;
  const int decimals = FormatStr.mid(point + 1, FormatStr.size() - point - 2).toInt(&ok);
  if (!ok || decimals < 0) return std::nullopt;
  return decimals;
}

void vlxFormatStrDigits(const QString& FormatStr, int& Decimals, bool& Grouping)
{
  Decimals = 0;
  Grouping = false;
  if (FormatStr.startsWith(u'%')) {
    Decimals = vlxFormatStrDecimals(FormatStr).value_or(0);
    Grouping = FormatStr.endsWith(u'n') || FormatStr.endsWith(u'm');
    return;
  }
  const QString section = FormatStr.section(u';', 0, 0);
  const qsizetype point = section.indexOf(u'.');
  Grouping = section.left(point < 0 ? section.size() : point).contains(u',');
  for (qsizetype i = point + 1;
       point >= 0 && i < section.size() && (section[i] == u'0' || section[i] == u'#'); ++i)
    ++Decimals;
}

QString vlxISODateTime(double Value)
{
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDateTime(Value, year, month, day, hour, minute, second, msec);
  return QStringLiteral("%1-%2-%3T%4:%5:%6")
      .arg(year, 4, 10, QLatin1Char('0'))
      .arg(month, 2, 10, QLatin1Char('0'))
      .arg(day, 2, 10, QLatin1Char('0'))
      .arg(hour, 2, 10, QLatin1Char('0'))
      .arg(minute, 2, 10, QLatin1Char('0'))
      .arg(second, 2, 10, QLatin1Char('0'));
}

}  // namespace velmora
