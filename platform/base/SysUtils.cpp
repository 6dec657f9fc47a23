/*
 * Converts integers, reals and four-decimal fixed-point currency values to and from text, and
 * expands number pictures and percent-style format strings. On the way out, a real or currency
 * value first becomes a FloatRec, a rounded string of decimal digits with an exponent, and the
 * layout functions work only on those digits. On the way in, text is scanned into a DecimalText,
 * which is then turned into a double or scaled by 10,000 into a currency. The Try functions report
 * bad input through their result, the Def functions return the caller's default, and the plain
 * ones throw EConvertError. Overloads without a settings parameter read the one shared
 * FormatSettings() object at the time of the call.
 */
#include "platform/base/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/base/Exceptions.h"

namespace velmora {

// ---------------------------------------------------------------------------
// Settings

TFormatSettings TFormatSettings::Defaults()
{
  // Separators, currency layouts and decimal counts are not assigned here, so they keep whatever
  // TFormatSettings gives them on construction.
  TFormatSettings s;
  s.ShortDateFormat = QStringLiteral("m/d/yyyy");
  s.LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
  s.ShortTimeFormat = QStringLiteral("h:mm AMPM");
  s.LongTimeFormat = QStringLiteral("h:mm:ss AMPM");
  s.TimeAMString = QStringLiteral("AM");
  s.TimePMString = QStringLiteral("PM");
  s.CurrencyString = QStringLiteral("$");
  const char* shortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* longMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};
  const char* shortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const char* longDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  for (int i = 0; i < 12; ++i) {
    s.ShortMonthNames[i] = QString::fromLatin1(shortMonths[i]);
    s.LongMonthNames[i] = QString::fromLatin1(longMonths[i]);
  }
  for (int i = 0; i < 7; ++i) {
    s.ShortDayNames[i] = QString::fromLatin1(shortDays[i]);
    s.LongDayNames[i] = QString::fromLatin1(longDays[i]);
  }
  return s;
}

// Returns a writable reference, so a change made through it affects later calls of each overload
// that takes no settings. The first call builds the object once, even with several threads, but
// later writes are not synchronised with conversions reading it.
TFormatSettings& FormatSettings()
{
  static TFormatSettings settings = TFormatSettings::Defaults();
  return settings;
}

// ---------------------------------------------------------------------------
// Decimal digits of a value

namespace {

// Extended values carry 18 significant decimal digits; reals are rounded to
// that many before any further rounding, as the platform does.
constexpr int MaxPrecision = 18;

// A value as significant decimal digits: value = 0.Digits * 10^Exponent.
// Digits has no trailing zeros; a zero has no digits.
struct FloatRec {
  // Places the decimal point relative to the start of Digits. 123.45 is "12345" with Exponent 3,
  // and 0.00123 is "123" with Exponent -2.
  int Exponent = 0;
  // Kept apart from the digits, so that rounding works on the magnitude alone.
  bool Negative = false;
  bool Nan = false;
  bool Inf = false;
  std::string Digits;
};

// Rounds the digit string to `keep` digits, halves away from zero.
void RoundDigits(std::string& digits, int& exponent, int keep)
{
  if (keep >= static_cast<int>(digits.size())) return;
  if (keep < 0) {
    digits.clear();
    return;
  }
  // Only the first dropped digit decides. With keep 0 the whole string may still round up to one
  // unit: 0.6 is "6" with exponent 0, which becomes "1" with exponent 1.
  const bool up = digits[keep] >= '5';
  digits.resize(keep);
  if (!up) return;
  int i = keep - 1;
  // The carry runs left through the nines: "1996" cut to three digits goes from "199" to "200".
  while (i >= 0 && digits[i] == '9') {
    digits[i] = '0';
    --i;
  }
  if (i >= 0) {
    ++digits[i];
  } else {
    // A carry out of the first digit adds a place, so the exponent must grow with it. 9.99 kept to
    // two digits goes from "99" to "100" with exponent 2, which is 10. The string is then one
    // longer than asked for, until Normalize strips the zeros.
    digits.insert(digits.begin(), '1');
    ++exponent;
  }
}

// Restores the FloatRec invariants after rounding. A value rounded away to nothing also loses its
// sign, so -0.001 at two decimals prints as 0.00 and not -0.00.
void Normalize(FloatRec& rec)
{
  while (!rec.Digits.empty() && rec.Digits.back() == '0')
    rec.Digits.pop_back();
  if (rec.Digits.empty()) {
    rec.Exponent = 0;
    rec.Negative = false;
  }
}

// Rounds to at most `precision` significant digits and at most `decimals`
// digits after the decimal point.
void RoundRec(FloatRec& rec, int precision, int decimals)
{
  // Turns a limit on decimals into a count of significant digits: 123.456 has Exponent 3, so two
  // decimals keep five digits. The sum is made in a wider type so that a large limit cannot
  // overflow.
  const long long byDecimals = static_cast<long long>(rec.Exponent) + decimals;
  const int keep = static_cast<int>(std::min<long long>(precision, byDecimals));
  // A negative count means the first significant digit lies more than one place beyond the last
  // decimal kept, so the value is below a tenth of that unit and becomes zero.
  if (keep < 0)
    rec.Digits.clear();
  else
    RoundDigits(rec.Digits, rec.Exponent, keep);
  Normalize(rec);
}

FloatRec FloatToDecimal(double value, int precision, int decimals)
{
  FloatRec rec;
  if (std::isnan(value)) {
    rec.Nan = true;
    return rec;
  }
  rec.Negative = std::signbit(value);
  if (std::isinf(value)) {
    rec.Inf = true;
    return rec;
  }
  // Catches negative zero too, and drops its sign.
  if (value == 0) {
    rec.Negative = false;
    return rec;
  }
  // 40 correctly rounded significant digits: far more than the 18 kept.
  char buf[96];
  // The 39 asks for digits after the point, which with the one before it makes 40. Even with a
  // three-digit exponent the text fits easily into the buffer, so the result code is not examined.
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 39);
  // The digits on either side of the point, taken in two pieces.
  const char* const begin = buf;
  const char* e = std::find(begin, static_cast<const char*>(res.ptr), 'e');
  const char* point = std::find(begin, e, '.');
  rec.Digits.reserve(e - begin);
  rec.Digits.append(begin, point);
  if (point != e) rec.Digits.append(point + 1, e);
  int exp10 = 0;
  // from_chars accepts a minus sign but not a plus sign, so a plus is stepped over and a minus is
  // left in place.
  std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exp10);
  // Scientific notation has one digit before the point and FloatRec has none, hence the extra one.
  rec.Exponent = exp10 + 1;
  // Rounding happens twice, first to 18 digits and then to the caller's limits. 0.3 is stored
  // slightly low and gives "299999999999999989" here; at precision 15 the next step carries that
  // to "3", so it prints as 0.3.
  RoundDigits(rec.Digits, rec.Exponent, MaxPrecision);
  RoundRec(rec, precision, decimals);
  return rec;
}

// Works from the scaled integer without passing through a double, so the digits are exact and the
// 18-digit rounding of reals does not apply.
FloatRec CurrToDecimal(Currency value, int precision, int decimals)
{
  FloatRec rec;
  rec.Negative = value.Scaled < 0;
  // Negating in unsigned arithmetic also works for the smallest qint64, whose magnitude has no
  // signed counterpart.
  const quint64 magnitude =
      value.Scaled < 0 ? quint64(0) - static_cast<quint64>(value.Scaled) : static_cast<quint64>(value.Scaled);
  if (magnitude == 0) {
    rec.Negative = false;
    return rec;
  }
  rec.Digits = std::to_string(magnitude);
  // The last four digits of the scaled integer are decimals. 1.2345 is stored as 12345 and gets
  // exponent 1, while 0.0005 is stored as 5 and gets exponent -3.
  rec.Exponent = static_cast<int>(rec.Digits.size()) - 4;
  RoundRec(rec, precision, decimals);
  return rec;
}

// A value to format: a real or an exact currency value.
struct Number {
  // Selects which of the two value fields counts; the other keeps its initial value and is not
  // read.
  bool IsCurrency = false;
  double Real = 0;
  Currency Curr;

  FloatRec ToDecimal(int precision, int decimals) const
  {
    return IsCurrency ? CurrToDecimal(Curr, precision, decimals) : FloatToDecimal(Real, precision, decimals);
  }
  // Currency values carry up to 19 digits.
  int MaxDigits() const { return IsCurrency ? 19 : MaxPrecision; }
};

// Call this only when Nan or Inf is set, because anything that is not Nan is reported as an
// infinity. The sign of a NaN is not shown.
QString SpecialText(const FloatRec& rec)
{
  if (rec.Nan) return QStringLiteral("NAN");
  return rec.Negative ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Pads with zeros up to minDigits but does not cut longer exponents: 5 with three digits and a
// forced sign gives "E+005", and with neither it gives "E5".
QString ExponentText(int exponent, int minDigits, bool alwaysSign)
{
  QString s(QLatin1Char('E'));
  if (exponent < 0)
    s += QLatin1Char('-');
  else if (alwaysSign)
    s += QLatin1Char('+');
  QString digits = QString::number(std::abs(exponent));
  if (digits.size() < minDigits) digits.prepend(QString(minDigits - digits.size(), QLatin1Char('0')));
  return s + digits;
}

// The digits of the integer part, "" when the value is below one.
QString IntegerDigits(const FloatRec& rec)
{
  QString s;
  // Places beyond the stored digits are the trailing zeros that Normalize removed, so "12" with
  // Exponent 4 reads back as "1200".
  for (int i = 0; i < rec.Exponent; ++i)
    s += QLatin1Char(i < static_cast<int>(rec.Digits.size()) ? rec.Digits[i] : '0');
  return s;
}

// The digits after the decimal point, exactly `count` of them.
QString FractionDigits(const FloatRec& rec, int count)
{
  QString s;
  for (int i = 0; i < count; ++i) {
    // The index is negative for zeros between the point and the first significant digit. 0.005 is
    // "5" with Exponent -2, so four decimals come out as "0050".
    const int index = rec.Exponent + i;
    s += QLatin1Char(index >= 0 && index < static_cast<int>(rec.Digits.size()) ? rec.Digits[index] : '0');
  }
  return s;
}

// Expects bare digits without a sign, since it counts places from the right end of the text:
// "1234567" becomes "1,234,567" with a comma. A null separator turns grouping off.
QString GroupThousands(const QString& digits, QChar separator)
{
  if (separator.isNull()) return digits;
  QString s;
  const auto n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) s += separator;
    s += digits[i];
  }
  return s;
}

// Here n is the finished number without its sign; the sign or the parentheses are added by the
// chosen layout. Layout numbers without a case of their own use the default branch, which is
// layout 0.
QString CurrencyText(const QString& n, bool negative, const TFormatSettings& fs)
{
  const QString& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 1:
        return n + c;
      case 2:
        return c + QLatin1Char(' ') + n;
      case 3:
        return n + QLatin1Char(' ') + c;
      default:
        return c + n;
    }
  }
  switch (fs.NegCurrFormat) {
    case 1:
      return QLatin1Char('-') + c + n;
    case 2:
      return c + QLatin1Char('-') + n;
    case 3:
      return c + n + QLatin1Char('-');
    case 4:
      return QLatin1Char('(') + n + c + QLatin1Char(')');
    case 5:
      return QLatin1Char('-') + n + c;
    case 6:
      return n + QLatin1Char('-') + c;
    case 7:
      return n + c + QLatin1Char('-');
    case 8:
      return QLatin1Char('-') + n + QLatin1Char(' ') + c;
    case 9:
      return QLatin1Char('-') + c + QLatin1Char(' ') + n;
    case 10:
      return n + QLatin1Char(' ') + c + QLatin1Char('-');
    case 11:
      return c + QLatin1Char(' ') + n + QLatin1Char('-');
    case 12:
      return c + QLatin1Char(' ') + QLatin1Char('-') + n;
    case 13:
      return n + QLatin1Char('-') + QLatin1Char(' ') + c;
    case 14:
      return QLatin1Char('(') + c + QLatin1Char(' ') + n + QLatin1Char(')');
    case 15:
      return QLatin1Char('(') + n + QLatin1Char(' ') + c + QLatin1Char(')');
    // Layout 0 puts the amount in parentheses, so 1.23 below zero reads "($1.23)" with a dollar
    // sign as the currency string.
    default:
      return QLatin1Char('(') + c + n + QLatin1Char(')');
  }
}

// Expects digits already rounded to the same precision, and shows just the significant ones,
// without trailing zeros after the point.
QString GeneralText(const FloatRec& rec, int precision, int expDigits, const TFormatSettings& fs)
{
  if (rec.Digits.empty()) return QStringLiteral("0");
  QString s;
  if (rec.Negative) s += QLatin1Char('-');
  const int count = static_cast<int>(rec.Digits.size());
  // Exponent form is used when the integer part needs more digits than the precision allows, or
  // for values below 0.0001. So 0.0001 has Exponent -3 and stays plain, while 0.00001 has -4 and
  // becomes "1E-5".
  if (rec.Exponent > precision || rec.Exponent < -3) {
    s += QLatin1Char(rec.Digits[0]);
    if (count > 1) {
      s += fs.DecimalSeparator;
      for (int i = 1; i < count; ++i)
        s += QLatin1Char(rec.Digits[i]);
    }
    return s + ExponentText(rec.Exponent - 1, expDigits, false);
  }
  s += rec.Exponent > 0 ? IntegerDigits(rec) : QStringLiteral("0");
  // Digits remain after the point only when there are more of them than integer places. For 0.05
  // the count is 1 and the Exponent -1, so two decimals are written, "05".
  if (count > rec.Exponent) {
    s += fs.DecimalSeparator;
    s += FractionDigits(rec, count - rec.Exponent);
  }
  return s;
}

// Common end of the real and currency conversions. What digits means depends on the format:
// decimals for the fixed, number and currency forms, and the least number of exponent digits for
// the exponent and general forms.
QString FloatToText(const Number& value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& fs)
{
  const int maxDigits = value.MaxDigits();
  // Out-of-range precisions are pulled into range and not refused, and a precision below two
  // counts as two.
  precision = std::clamp(precision, 2, maxDigits);
  switch (format) {
    case ffExponent: {
      // With 9999 decimals allowed, the limit on decimals has no effect for a double or a
      // currency, so precision alone decides the rounding.
      FloatRec rec = value.ToDecimal(precision, 9999);
      if (rec.Nan || rec.Inf) return SpecialText(rec);
      digits = std::clamp(digits, 0, 4);
      // A zero has Exponent 0 by convention; setting it to 1 makes the printed exponent zero and
      // not minus one.
      if (rec.Digits.empty()) rec.Exponent = 1;
      // Puts back the trailing zeros that rounding stripped, because this form shows exactly
      // precision digits. 1234.5 with precision 4 and two exponent digits gives "1.235E+03".
      rec.Digits.resize(precision, '0');
      QString s;
      if (rec.Negative) s += QLatin1Char('-');
      s += QLatin1Char(rec.Digits[0]);
      s += fs.DecimalSeparator;
      for (int i = 1; i < precision; ++i)
        s += QLatin1Char(rec.Digits[i]);
      return s + ExponentText(rec.Exponent - 1, digits, true);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      digits = std::clamp(digits, 0, maxDigits);
      // Rounds by decimals at the full digit count, not at precision, which only decides below
      // whether the integer part fits.
      const FloatRec rec = value.ToDecimal(maxDigits, digits);
      if (rec.Nan || rec.Inf) return SpecialText(rec);
      // An integer part longer than the precision switches to the general form, rounded afresh
      // from the value, without grouping or currency string. 12345.6 at precision 4 gives
      // "1.235E4".
      if (rec.Exponent > precision) return GeneralText(value.ToDecimal(precision, 9999), precision, 0, fs);
      QString integer = rec.Exponent > 0 ? IntegerDigits(rec) : QStringLiteral("0");
      if (format != ffFixed) integer = GroupThousands(integer, fs.ThousandSeparator);
      QString number = integer;
      if (digits > 0) number += fs.DecimalSeparator + FractionDigits(rec, digits);
      if (format == ffCurrency) return CurrencyText(number, rec.Negative, fs);
      // The sign goes on after grouping, so it does not count as a digit. An amount that rounded
      // to zero has already lost it.
      return rec.Negative ? QLatin1Char('-') + number : number;
    }
    case ffGeneral:
    default: {
      const FloatRec rec = value.ToDecimal(precision, 9999);
      if (rec.Nan || rec.Inf) return SpecialText(rec);
      return GeneralText(rec, precision, std::clamp(digits, 0, 4), fs);
    }
  }
}

Number RealNumber(double value)
{
  Number n;
  n.Real = value;
  return n;
}

Number CurrNumber(Currency value)
{
  Number n;
  n.IsCurrency = true;
  n.Curr = value;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Currency

namespace {

constexpr quint64 CurrencyMaxMagnitude = quint64(std::numeric_limits<qint64>::max());

// Scales decimal digits (mantissa digits with `pointPos` digits before the
// point) by 10,000 and rounds halves to even. False when out of range.
bool ScaleDecimalToCurrency(const std::string& digits, long long pointPos, bool negative, Currency& result)
{
  // Integer digits of the scaled value: the first pointPos + 4 digits.
  const long long wholeCount = pointPos + 4;
  // Digits wanted past the end of the string count as zeros, and a wholeCount of zero or less
  // leaves this at 0. 1.23456 arrives as "123456" with pointPos 1, so "12345" is collected here
  // and "6" is left for the rounding.
  quint64 whole = 0;
  const long long count = static_cast<long long>(digits.size());
  for (long long i = 0; i < wholeCount; ++i) {
    const int d = i < count ? digits[i] - '0' : 0;
    // The test must come before the multiplication, because unsigned arithmetic wraps without any
    // sign of it.
    if (whole > (std::numeric_limits<quint64>::max() - d) / 10) return false;
    whole = whole * 10 + d;
  }
  // The rest decides the rounding: above, below or exactly a half.
  int cmp = -1;
  const long long restStart = wholeCount;
  // A negative restStart means the value is below 0.00001, less than half of the smallest currency
  // unit, so it stays on the round-down side.
  if (restStart >= 0 && restStart < count) {
    const int first = digits[restStart] - '0';
    if (first > 5) {
      cmp = 1;
    } else if (first == 5) {
      cmp = 0;
      // A 5 is an exact half only if nothing but zeros follows it.
      for (long long i = restStart + 1; i < count; ++i)
        if (digits[i] != '0') {
          cmp = 1;
          break;
        }
    }
  }
  // An exact half goes to the even neighbour: 1.23445 stays at 12344 units, while 1.23455 moves
  // from 12345 to 12346.
  if (cmp > 0 || (cmp == 0 && (whole & 1) != 0)) ++whole;
  // Two's complement reaches one unit further below zero than above it.
  const quint64 limit = negative ? CurrencyMaxMagnitude + 1 : CurrencyMaxMagnitude;
  if (whole > limit) return false;
  result.Scaled = negative ? static_cast<qint64>(quint64(0) - whole) : static_cast<qint64>(whole);
  return true;
}

}  // namespace

bool TryFloatToCurr(Extended value, Currency& result)
{
  // Besides refusing NaN and infinities, this bounds the text below: at most 15 integer digits,
  // the point and 80 decimals fit the buffer. The largest currency value is about 9.2e14, so
  // nothing representable is lost.
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) return false;
  // The exact binary value in fixed notation: 80 decimals hold every digit
  // that can matter for rounding at four decimals.
  char buf[128];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, 80);
  std::string digits;
  long long pointPos = 0;
  // Removes the point and remembers where it stood. A value below one keeps its leading zero,
  // which counts in pointPos: 0.5 gives "05000..." with pointPos 1, so the first five digits make
  // 5000 units.
  for (const char* p = buf; p < res.ptr; ++p) {
    if (*p == '.')
      pointPos = static_cast<long long>(digits.size());
    else
      digits.push_back(*p);
  }
  return ScaleDecimalToCurrency(digits, pointPos, std::signbit(value), result);
}

Currency FloatToCurr(Extended value)
{
  Currency c;
  if (!TryFloatToCurr(value, c))
    throw EConvertError(QLatin1Char('\'') + FloatToStr(value) +
                        QStringLiteral("' is not a valid currency value"));
  return c;
}

// ---------------------------------------------------------------------------
// Integers

QString IntToStr(qint64 value)
{
  return QString::number(value);
}

// Negative values appear in 64-bit two's complement, so -1 gives sixteen F digits however few are
// asked for. The digits parameter is a minimum, capped at 32, and does not shorten the text.
QString IntToHex(qint64 value, int digits)
{
  QString s = QString::number(static_cast<quint64>(value), 16).toUpper();
  digits = std::min(digits, 32);
  if (s.size() < digits) s.prepend(QString(digits - s.size(), QLatin1Char('0')));
  return s;
}

namespace {

// Integer text: blanks, a sign, then decimal digits or "$"/"x"/"0x" and hex
// digits, nothing after. Hexadecimal texts may use the full unsigned range
// of `bits` (read as two's complement).
bool ParseInteger(const QString& text, int bits, qint64& result)
{
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == u' ' || text[i] == u'\t'))
    ++i;
  bool negative = false;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  // The sign has already been read, so it stands before a hexadecimal prefix: "-$10" is -16.
  int base = 10;
  if (i < n && text[i] == u'$') {
    base = 16;
    ++i;
  } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // Refuses empty or blank text, a lone sign and a prefix with no digits after it.
  if (i >= n) return false;
  const quint64 maxUnsigned = bits == 64 ? std::numeric_limits<quint64>::max() : 0xFFFFFFFFull;
  const quint64 maxPositive = bits == 64 ? quint64(std::numeric_limits<qint64>::max()) : 0x7FFFFFFFull;
  quint64 value = 0;
  for (; i < n; ++i) {
    const char16_t c = text[i].unicode();
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    // Checks against the full unsigned width before multiplying, so value cannot wrap. The
    // narrower signed limit for decimal texts is applied after the loop.
    if (value > (maxUnsigned - d) / base) return false;
    value = value * base + d;
  }
  if (base == 16) {
    // Two's complement of the full width.
    qint64 signedValue =
        bits == 64 ? static_cast<qint64>(value) : static_cast<qint32>(static_cast<quint32>(value));
    result = negative ? static_cast<qint64>(quint64(0) - static_cast<quint64>(signedValue)) : signedValue;
    // Negating the smallest 32-bit value gives 2147483648, which no longer fits; narrowing again
    // wraps it back, so "-$80000000" yields -2147483648.
    if (bits == 32) result = static_cast<qint32>(static_cast<quint32>(result));
    return true;
  }
  if (negative) {
    // One more than the positive limit is allowed, so that the smallest value can be written in
    // decimal.
    if (value > maxPositive + 1) return false;
    result = static_cast<qint64>(quint64(0) - value);
  } else {
    if (value > maxPositive) return false;
    result = static_cast<qint64>(value);
  }
  return true;
}

// Being marked noreturn, it lets callers go on to use their value without a further branch for the
// failed case.
[[noreturn]] void RaiseInvalid(const QString& text, const char* what)
{
  throw EConvertError(QLatin1Char('\'') + text + QStringLiteral("' is not a valid ") + QLatin1String(what));
}

}  // namespace

bool TryStrToInt(const QString& text, int& result)
{
  // The parser writes a 64-bit result, so a local takes it first. Asking for 32 bits guarantees
  // that the cast below loses nothing, and the caller's variable is left alone on failure.
  qint64 v = 0;
  if (!ParseInteger(text, 32, v)) return false;
  result = static_cast<int>(v);
  return true;
}

bool TryStrToInt64(const QString& text, qint64& result)
{
  return ParseInteger(text, 64, result);
}

int StrToInt(const QString& text)
{
  int v = 0;
  if (!TryStrToInt(text, v)) RaiseInvalid(text, "integer value");
  return v;
}

qint64 StrToInt64(const QString& text)
{
  qint64 v = 0;
  if (!TryStrToInt64(text, v)) RaiseInvalid(text, "integer value");
  return v;
}

// Malformed and out-of-range texts are treated alike: both give the default, with no exception.
int StrToIntDef(const QString& text, int defaultValue)
{
  int v = 0;
  return TryStrToInt(text, v) ? v : defaultValue;
}

qint64 StrToInt64Def(const QString& text, qint64 defaultValue)
{
  qint64 v = 0;
  return TryStrToInt64(text, v) ? v : defaultValue;
}

// ---------------------------------------------------------------------------
// Reals

namespace {

// A number text split into its parts: mantissa digits (leading zeros
// dropped), the position of the decimal point among them, and the sign.
struct DecimalText {
  bool Negative = false;
  // Read as a fraction 0.Digits times ten to the power PointPos. "12.5e3" becomes "125" with
  // PointPos 5, and "0.0012" becomes "12" with PointPos -2. Trailing zeros are kept, and a zero
  // leaves the string empty.
  std::string Digits;
  long long PointPos = 0;
};

// Blanks, sign, digits with at most one decimal separator, an optional
// exponent, blanks. At least one mantissa digit.
bool ScanDecimal(const QString& text, QChar decimalSeparator, DecimalText& out)
{
  // Expects a freshly constructed out, because digits are appended to it. On failure it may be
  // left partly filled. Only spaces are skipped here, not tabs as in ParseInteger.
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == u' ')
    ++i;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) {
    out.Negative = text[i] == u'-';
    ++i;
  }
  bool anyDigit = false;
  bool seenPoint = false;
  long long intDigits = 0;
  for (; i < n; ++i) {
    const QChar c = text[i];
    if (c >= u'0' && c <= u'9') {
      anyDigit = true;
      // Dropping leading zeros keeps the first stored digit nonzero, and the range tests on
      // PointPos in the callers depend on that.
      if (out.Digits.empty() && c == u'0') {
        if (seenPoint) --intDigits;  // leading zeros after the point shift the point
        continue;
      }
      out.Digits.push_back(static_cast<char>(c.unicode()));
      if (!seenPoint) ++intDigits;
    } else if (c == decimalSeparator && !seenPoint) {
      seenPoint = true;
    } else {
      // Stops at the first character that cannot belong to the mantissa. A second separator or a
      // thousands separator therefore ends up at the final check and makes the text invalid.
      break;
    }
  }
  if (!anyDigit) return false;
  long long exponent = 0;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    bool expNegative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
      expNegative = text[i] == u'-';
      ++i;
    }
    bool expDigit = false;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
      expDigit = true;
      // Once the exponent has reached 100000, further digits are read but ignored. It stays below
      // a million, enough to be recognised as out of range without overflowing.
      if (exponent < 100000) exponent = exponent * 10 + (text[i].unicode() - u'0');
    }
    if (!expDigit) return false;
    if (expNegative) exponent = -exponent;
  }
  while (i < n && text[i] == u' ')
    ++i;
  if (i != n) return false;
  out.PointPos = intDigits + exponent;
  return true;
}

// Overflow is reported as failure, while values too small for a double become a zero that keeps
// its sign.
bool DecimalToDouble(const DecimalText& d, double& result)
{
  if (d.Digits.empty()) {
    result = d.Negative ? -0.0 : 0.0;
    return true;
  }
  // With a nonzero first digit the value is at least 1e400 here, far above the largest double. The
  // matching test below catches values far under the smallest one.
  if (d.PointPos > 400) {
    return false;  // overflow
  }
  if (d.PointPos < -400) {
    result = d.Negative ? -0.0 : 0.0;
    return true;
  }
  // The text is rebuilt with a plain point because from_chars ignores locale and settings: "125"
  // with PointPos 5 becomes "0.125e5".
  std::string s = "0." + d.Digits + "e" + std::to_string(d.PointPos);
  double v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars uses the same error code for too large and too small and leaves v unchanged. The
  // sign of PointPos tells the two apart.
  if (res.ec == std::errc::result_out_of_range) {
    if (d.PointPos > 0) return false;
    v = 0;
  } else if (res.ec != std::errc()) {
    return false;
  }
  result = d.Negative ? -v : v;
  return true;
}

}  // namespace

// The result is written only on success, since scanning fills a local and DecimalToDouble stores
// just before it returns true.
bool TryStrToFloat(const QString& text, Extended& result, const TFormatSettings& settings)
{
  DecimalText d;
  return ScanDecimal(text, settings.DecimalSeparator, d) && DecimalToDouble(d, result);
}

bool TryStrToFloat(const QString& text, Extended& result)
{
  return TryStrToFloat(text, result, FormatSettings());
}

Extended StrToFloat(const QString& text, const TFormatSettings& settings)
{
  Extended v = 0;
  if (!TryStrToFloat(text, v, settings)) RaiseInvalid(text, "floating point value");
  return v;
}

Extended StrToFloat(const QString& text)
{
  return StrToFloat(text, FormatSettings());
}

// Reads the decimal separator from the shared settings, so the same text may parse or fall back to
// the default depending on them.
Extended StrToFloatDef(const QString& text, Extended defaultValue)
{
  Extended v = 0;
  return TryStrToFloat(text, v) ? v : defaultValue;
}

// Goes straight from the decimal digits to the scaled integer, so no binary rounding comes in
// between and halves are true decimal halves: "1.00005" gives 1.0000 and "1.00015" gives 1.0002.
bool TryStrToCurr(const QString& text, Currency& result, const TFormatSettings& settings)
{
  DecimalText d;
  if (!ScanDecimal(text, settings.DecimalSeparator, d)) return false;
  if (d.Digits.empty()) {
    result = Currency{};
    return true;
  }
  // Values from 1e20 upwards are far outside the currency range and are refused before any
  // scaling.
  if (d.PointPos > 20) return false;
  return ScaleDecimalToCurrency(d.Digits, d.PointPos, d.Negative, result);
}

bool TryStrToCurr(const QString& text, Currency& result)
{
  return TryStrToCurr(text, result, FormatSettings());
}

Currency StrToCurr(const QString& text, const TFormatSettings& settings)
{
  Currency c;
  if (!TryStrToCurr(text, c, settings)) RaiseInvalid(text, "floating point value");
  return c;
}

Currency StrToCurr(const QString& text)
{
  return StrToCurr(text, FormatSettings());
}

Currency StrToCurrDef(const QString& text, Currency defaultValue)
{
  Currency c;
  return TryStrToCurr(text, c) ? c : defaultValue;
}

// ---------------------------------------------------------------------------
// Real to text

QString FloatToStrF(Extended value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& settings)
{
  return FloatToText(RealNumber(value), format, precision, digits, settings);
}

QString FloatToStrF(Extended value, TFloatFormat format, int precision, int digits)
{
  return FloatToStrF(value, format, precision, digits, FormatSettings());
}

// Fifteen significant digits hide binary noise, so the sum of 0.1 and 0.2 prints as 0.3. The price
// is that doubles differing only beyond those digits print alike and may not read back unchanged.
QString FloatToStr(Extended value, const TFormatSettings& settings)
{
  return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

QString FloatToStr(Extended value)
{
  return FloatToStr(value, FormatSettings());
}

// Nineteen digits cover each possible scaled value, so nothing is rounded. The exponents lie
// between -3 and 15, so the general form stays in plain notation.
QString CurrToStr(Currency value, const TFormatSettings& settings)
{
  return FloatToText(CurrNumber(value), ffGeneral, 19, 0, settings);
}

QString CurrToStr(Currency value)
{
  return CurrToStr(value, FormatSettings());
}

// ---------------------------------------------------------------------------
// Number pictures

namespace {

// One section of a number picture, analysed.
struct PictureInfo {
  int DigitCount = 0;     // "0" and "#" placeholders, both sides
  int DecimalIndex = -1;  // placeholders before the decimal point
  int FirstZero = -1;     // index of the first "0" placeholder
  int LastZero = 0;       // one past the index of the last "0" placeholder
  bool Thousands = false;
  bool Scientific = false;
};

// The end of a quoted literal that starts at `i` (the quote), exclusive.
qsizetype SkipQuoted(const QString& s, qsizetype i, qsizetype end)
{
  // Only the same kind of quote closes the literal; the other kind inside it is ordinary text. An
  // unclosed literal runs to the end of the section.
  const QChar quote = s[i];
  ++i;
  while (i < end && s[i] != quote)
    ++i;
  return i < end ? i + 1 : end;
}

// Collects the placeholder counts that ApplyPicture needs before it can write its first digit.
// "#,##0.00" gives DigitCount 6, DecimalIndex 4, FirstZero 3 and LastZero 6.
PictureInfo AnalysePicture(const QString& s, qsizetype begin, qsizetype end)
{
  PictureInfo info;
  for (qsizetype i = begin; i < end;) {
    const QChar c = s[i];
    if (c == u'"' || c == u'\'') {
      i = SkipQuoted(s, i, end);
      continue;
    }
    if (c == u'#') {
      ++info.DigitCount;
    } else if (c == u'0') {
      if (info.FirstZero < 0) info.FirstZero = info.DigitCount;
      ++info.DigitCount;
      info.LastZero = info.DigitCount;
    } else if (c == u'.') {
      if (info.DecimalIndex < 0) info.DecimalIndex = info.DigitCount;
    } else if (c == u',') {
      info.Thousands = true;
    } else if ((c == u'E' || c == u'e') && i + 1 < end && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
      info.Scientific = true;
      // The zeros after the exponent sign set the width of the exponent, so they are skipped and
      // not counted as digit placeholders.
      i += 2;
      while (i < end && s[i] == u'0')
        ++i;
      continue;
    }
    ++i;
  }
  // Without a point, the placeholders all belong to the integer part. Without a "0", FirstZero
  // lies past the last placeholder, so no zeros are forced.
  if (info.DecimalIndex < 0) info.DecimalIndex = info.DigitCount;
  if (info.FirstZero < 0) info.FirstZero = info.DigitCount;
  return info;
}

// Writes one section with digits already rounded to suit it. The sign in the record is not looked
// at; the caller adds it where needed.
QString ApplyPicture(const QString& s, qsizetype begin, qsizetype end, const FloatRec& valueIn,
                     const PictureInfo& info, const TFormatSettings& fs)
{
  FloatRec rec = valueIn;
  QString integer;   // integer digits to place
  QString fraction;  // fraction digits available
  int exponent = 0;
  if (info.Scientific) {
    // The integer placeholders take the leading digits, and the exponent makes up the difference.
    // 1234.5 under "0.00E+00" has Exponent 4 and one integer placeholder, so it prints "1.23E+03".
    // A zero keeps exponent 0.
    if (!rec.Digits.empty()) exponent = rec.Exponent - info.DecimalIndex;
    std::string digits = rec.Digits;
    // Padding makes the loop below safe to index, as DecimalIndex is not larger than DigitCount.
    if (static_cast<int>(digits.size()) < info.DigitCount) digits.resize(info.DigitCount, '0');
    for (int i = 0; i < info.DecimalIndex; ++i)
      integer += QLatin1Char(digits[i]);
    // Leading zeros of the integer part print only where "0" stands.
    while (!integer.isEmpty() && integer[0] == u'0' && integer.size() > info.DecimalIndex - info.FirstZero)
      integer.remove(0, 1);
    // Takes the unpadded digits, so trailing zeros appear only where a "0" placeholder forces them
    // further down.
    for (size_t i = info.DecimalIndex; i < rec.Digits.size(); ++i)
      fraction += QLatin1Char(rec.Digits[i]);
  } else {
    integer = rec.Exponent > 0 ? IntegerDigits(rec) : QString();
    const int decimals = info.DigitCount - info.DecimalIndex;
    // Negative when the integer part ends in stripped zeros: 1200 is "12" with Exponent 4, which
    // gives -2 and leaves the fraction empty.
    const int available = static_cast<int>(rec.Digits.size()) - rec.Exponent;
    if (available > 0) fraction = FractionDigits(rec, std::min(available, decimals));
  }
  // Zeros are forced from the first "0" placeholder up to the point, and after it as far as the
  // last "0". Under "#,##0.00" that is one integer digit and two decimals, so 0.5 prints as
  // "0.50".
  const int forcedInteger = std::max(0, info.DecimalIndex - info.FirstZero);
  if (integer.size() < forcedInteger)
    integer.prepend(QString(forcedInteger - integer.size(), QLatin1Char('0')));
  const int forcedFraction = std::max(0, info.LastZero - info.DecimalIndex);
  if (fraction.size() < forcedFraction)
    fraction += QString(forcedFraction - fraction.size(), QLatin1Char('0'));

  QString out;
  // Room for the picture's text, the digits and their separators at once.
  out.reserve((end - begin) + 2 * integer.size() + fraction.size() + 8);
  int placeholder = 0;  // index of the next digit placeholder
  const int intCount = static_cast<int>(integer.size());
  int intEmitted = 0;  // integer digits written so far
  bool pointDone = false;
  // Writes the integer digits up to `last`, with thousands separators.
  auto emitIntegerDigits = [&](int last) {
    // intEmitted lives outside the lambda, so each call continues where the last one stopped and
    // no digit is written twice. If last is negative, nothing is written, which is how a "#"
    // without a digit stays blank.
    for (; intEmitted <= last && intEmitted < intCount; ++intEmitted) {
      out += integer[intEmitted];
      const int remaining = intCount - intEmitted - 1;
      if (info.Thousands && remaining > 0 && remaining % 3 == 0 && !fs.ThousandSeparator.isNull())
        out += fs.ThousandSeparator;
    }
  };
  // This walk must recognise quotes, placeholders and exponents just as AnalysePicture does, or
  // the placeholder index no longer matches the counts.
  for (qsizetype i = begin; i < end;) {
    const QChar c = s[i];
    if (c == u'"' || c == u'\'') {
      const qsizetype close = SkipQuoted(s, i, end);
      // The first condition keeps a lone opening quote at the very end from being taken for its
      // own closing quote.
      const bool closed = close - 1 > i && s[close - 1] == c;
      out += s.mid(i + 1, close - i - 1 - (closed ? 1 : 0));
      i = close;
      continue;
    }
    if (c == u'#' || c == u'0') {
      // Literals between placeholders stay in position: 5551234 under "000-0000" prints as
      // "555-1234".
      if (placeholder < info.DecimalIndex) {
        // Integer placeholder k shows integer digit k + (intCount - DecimalIndex);
        // the first one also shows every extra leading digit.
        emitIntegerDigits(placeholder + intCount - info.DecimalIndex);
      } else {
        emitIntegerDigits(intCount - 1);
        const int k = placeholder - info.DecimalIndex;
        if (k < fraction.size()) out += fraction[k];
      }
      ++placeholder;
    } else if (c == u'.') {
      if (!pointDone) {
        pointDone = true;
        // Integer digits that no placeholder has taken are written before the point, so 12.5 under
        // ".00" still prints as "12.50".
        emitIntegerDigits(intCount - 1);
        // With no decimals to show the separator is left out as well, so 5 under "0.##" prints as
        // "5".
        if (!fraction.isEmpty()) out += fs.DecimalSeparator;
      }
    } else if (c == u',') {
      // a flag, not printed
    } else if ((c == u'E' || c == u'e') && i + 1 < end && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
      int minDigits = 0;
      qsizetype j = i + 2;
      while (j < end && s[j] == u'0') {
        ++minDigits;
        ++j;
      }
      // The letter keeps the case used in the picture. A plus sign is shown only for "E+", while a
      // minus sign is shown with either form.
      out += c;
      if (exponent < 0)
        out += QLatin1Char('-');
      else if (s[i + 1] == u'+')
        out += QLatin1Char('+');
      QString e = QString::number(std::abs(exponent));
      // Zero padding stops at four digits, however many zeros the picture has.
      if (e.size() < std::min(minDigits, 4))
        e.prepend(QString(std::min(minDigits, 4) - e.size(), QLatin1Char('0')));
      out += e;
      i = j;
      continue;
    } else {
      out += c;
    }
    ++i;
  }
  return out;
}

}  // namespace

QString FormatFloat(const QString& format, Extended value, const TFormatSettings& settings)
{
  // Sections: positive;negative;zero. A ";" inside quotes does not count;
  // text after a third ";" is ignored.
  struct Section {
    qsizetype Begin = 0;
    qsizetype End = 0;
  };
  Section sections[3];
  int count = 0;
  for (qsizetype i = 0, start = 0;;) {
    if (i >= format.size() || format[i] == u';') {
      // Each section is a range of positions in format, so nothing is copied. The third semicolon
      // or the end of the text stops the scan, which keeps count within the array.
      sections[count++] = {start, i};
      if (i >= format.size() || count == 3) break;
      start = ++i;
    } else if (format[i] == u'"' || format[i] == u'\'') {
      i = SkipQuoted(format, i, format.size());
    } else {
      ++i;
    }
  }
  // Treats a section that was left out and one that is present but has no text alike.
  auto sectionEmpty = [&](int k) { return k >= count || sections[k].Begin == sections[k].End; };
  if (std::isnan(value) || std::isinf(value)) return FloatToStr(value, settings);

  // Expects the magnitude of the value. Each section is analysed for itself, because its number of
  // decimals decides the rounding.
  auto render = [&](int k, double v) {
    const qsizetype b = sections[k].Begin, e = sections[k].End;
    const PictureInfo info = AnalysePicture(format, b, e);
    if (info.Scientific) {
      // In exponent form the placeholders count significant digits, so they set the precision. A
      // picture without any still asks for one digit.
      const FloatRec rec = FloatToDecimal(v, std::clamp(info.DigitCount, 1, MaxPrecision), 9999);
      return ApplyPicture(format, b, e, rec, info, settings);
    }
    const FloatRec rec = FloatToDecimal(v, MaxPrecision, info.DigitCount - info.DecimalIndex);
    // From 18 integer digits upwards the picture is abandoned for the general form, so 1e17 prints
    // as "1E17".
    if (rec.Exponent >= MaxPrecision) return FloatToStr(v, settings);
    return ApplyPicture(format, b, e, rec, info, settings);
  };

  // The section follows the sign of the value; an empty negative or zero
  // section falls back to the first one, and an empty first one to the
  // general form.
  int section = value > 0 ? 0 : value < 0 ? 1 : 2;
  if (sectionEmpty(section)) section = 0;
  if (sectionEmpty(section)) return FloatToStr(value, settings);
  // A negative value in the first section gets its minus sign in front of the whole output,
  // literals included.
  if (section == 0 && value < 0) return QLatin1Char('-') + render(0, std::fabs(value));
  // A negative section receives no automatic sign and must show it itself: -5 under "0;(0)" prints
  // as "(5)".
  return render(section, std::fabs(value));
}

QString FormatFloat(const QString& format, Extended value)
{
  return FormatFloat(format, value, FormatSettings());
}

// ---------------------------------------------------------------------------
// Format

namespace {

// Widths and precisions above this are refused: they can only come from
// broken or hostile format texts.
constexpr int MaxFormatWidth = 1 << 20;

// Expands one format text, reading specifiers of the form %index:-width.precision type, where only
// the type letter is required. Arguments are consumed in order through ArgIndex, so an object
// serves for a single Run.
class Formatter {
 public:
  Formatter(const QString& format, const std::vector<FormatArg>& args, const TFormatSettings& fs)
      : F(format), Args(args), Fs(fs)
  {
  }

  QString Run()
  {
    QString out;
    const qsizetype n = F.size();
    qsizetype i = 0;
    while (i < n) {
      const qsizetype percent = F.indexOf(QLatin1Char('%'), i);
      if (percent < 0) {
        out += QStringView(F).mid(i);
        break;
      }
      out += QStringView(F).mid(i, percent - i);
      i = percent + 1;
      // A percent sign at the end of the text has no type letter and is an error. A literal
      // percent sign must be doubled.
      if (i >= n) Invalid();
      if (F[i] == u'%') {
        out += QLatin1Char('%');
        ++i;
        continue;
      }
      // The position is passed by reference and comes back just past the type letter.
      out += Specifier(i);
    }
    return out;
  }

 private:
  [[noreturn]] void Invalid() const
  {
    throw EConvertError(QStringLiteral("Format '") + F +
                        QStringLiteral("' invalid or incompatible with argument"));
  }
  [[noreturn]] void Missing() const
  {
    throw EConvertError(QStringLiteral("No argument for format '") + F + QLatin1Char('\''));
  }

  const FormatArg& NextArg()
  {
    if (ArgIndex < 0 || static_cast<size_t>(ArgIndex) >= Args.size()) Missing();
    // Moves on after each use, so a width, a precision and the value itself draw from the same
    // sequence.
    return Args[ArgIndex++];
  }

  // A number or "*" at `i`; -1 when there is none.
  int ReadNumber(qsizetype& i)
  {
    const qsizetype n = F.size();
    // A star takes its number from the arguments, so "%*.*f" uses three: width, precision and
    // value, in that order. Only the Integer kind is accepted for it.
    if (i < n && F[i] == u'*') {
      ++i;
      const FormatArg& arg = NextArg();
      if (arg.ArgKind() != FormatArg::Kind::Integer) Invalid();
      // A negative width or precision taken from the arguments counts by
      // its absolute value.
      const qint64 v = std::abs(arg.IntValue());
      if (v > MaxFormatWidth) Invalid();
      return static_cast<int>(v);
    }
    if (i >= n || F[i] < u'0' || F[i] > u'9') return -1;
    qint64 v = 0;
    while (i < n && F[i] >= u'0' && F[i] <= u'9') {
      v = v * 10 + (F[i].unicode() - u'0');
      // Checking after each digit keeps v small, so a long run of digits cannot overflow it.
      if (v > MaxFormatWidth) Invalid();
      ++i;
    }
    return static_cast<int>(v);
  }

  QString Specifier(qsizetype& i)
  {
    const qsizetype n = F.size();
    // This number may be an argument index or already the width; only a colon after it tells
    // which.
    int number = ReadNumber(i);
    if (number >= 0 && i < n && F[i] == u':') {
      // The index counts from zero and also moves the sequence for what follows: "%1:s %s" prints
      // arguments 1 and 2.
      ArgIndex = number;
      ++i;
      number = -1;
    }
    bool left = false;
    if (number < 0 && i < n && F[i] == u'-') {
      left = true;
      ++i;
    }
    int width = number >= 0 ? number : ReadNumber(i);
    int precision = -1;
    if (i < n && F[i] == u'.') {
      ++i;
      precision = ReadNumber(i);
      // A point with no number after it means precision zero, which differs from -1, the mark for
      // no precision at all.
      if (precision < 0) precision = 0;
    }
    if (i >= n) Invalid();
    const char16_t type = F[i].toUpper().unicode();
    ++i;
    // Must come after width and precision have been read, because star arguments stand before the
    // value in the list.
    QString text = Convert(type, precision);
    // Width only pads; longer text is kept whole. A missing width is -1 and adds nothing.
    if (width > text.size()) {
      const QString pad(width - text.size(), QLatin1Char(' '));
      text = left ? text + pad : pad + text;
    }
    return text;
  }

  QString Convert(char16_t type, int precision)
  {
    switch (type) {
      case u'D':
      case u'U':
      case u'X': {
        const FormatArg& arg = NextArg();
        if (arg.ArgKind() != FormatArg::Kind::Integer && arg.ArgKind() != FormatArg::Kind::Int64) Invalid();
        // Remembers the width of the argument, so that -1 as a 32-bit value prints with X as
        // FFFFFFFF and not as sixteen digits.
        const bool is32 = arg.ArgKind() == FormatArg::Kind::Integer;
        const qint64 v = arg.IntValue();
        QString digits;
        bool negative = false;
        if (type == u'D') {
          negative = v < 0;
          // The magnitude is taken in unsigned arithmetic so that the smallest 64-bit value prints
          // correctly.
          digits = QString::number(negative ? quint64(0) - static_cast<quint64>(v) : static_cast<quint64>(v));
        } else {
          const quint64 u = is32 ? quint64(static_cast<quint32>(v)) : static_cast<quint64>(v);
          digits = type == u'U' ? QString::number(u) : QString::number(u, 16).toUpper();
        }
        // For integers the precision is a minimum number of digits, not counting the sign: "%.5d"
        // with -42 gives "-00042".
        if (precision > digits.size()) digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
        return negative ? QLatin1Char('-') + digits : digits;
      }
      case u'E':
      case u'F':
      case u'G':
      case u'N':
      case u'M': {
        const FormatArg& arg = NextArg();
        Number value;
        // Integer arguments are refused for the real formats; there is no silent conversion.
        if (arg.ArgKind() == FormatArg::Kind::Extended)
          value = RealNumber(arg.RealValue());
        else if (arg.ArgKind() == FormatArg::Kind::Currency)
          value = CurrNumber(Currency::FromScaled(arg.IntValue()));
        else
          Invalid();
        switch (type) {
          case u'E':
            // Without a precision this shows 15 significant digits and at least three exponent
            // digits, so 1234.5 becomes "1.23450000000000E+003".
            return FloatToText(value, ffExponent, precision < 0 ? 15 : precision, 3, Fs);
          case u'F':
            // Here the precision of the specifier means decimals, two by default, while 18 limits
            // the integer digits before the exponent form takes over.
            return FloatToText(value, ffFixed, 18, precision < 0 ? 2 : precision, Fs);
          case u'G':
            return FloatToText(value, ffGeneral, precision < 0 ? 15 : precision, 3, Fs);
          case u'N':
            return FloatToText(value, ffNumber, 18, precision < 0 ? 2 : precision, Fs);
          default:
            return FloatToText(value, ffCurrency, 18, precision < 0 ? Fs.CurrencyDecimals : precision, Fs);
        }
      }
      case u'P': {
        const FormatArg& arg = NextArg();
        if (arg.ArgKind() != FormatArg::Kind::Pointer) Invalid();
        return IntToHex(arg.IntValue(), 16);
      }
      case u'S': {
        const FormatArg& arg = NextArg();
        if (arg.ArgKind() != FormatArg::Kind::String) Invalid();
        const QString& s = arg.StringValue();
        // For strings the precision is a maximum length, and longer text is cut on the right.
        return precision >= 0 && precision < s.size() ? s.left(precision) : s;
      }
      default:
        Invalid();
    }
  }

  // These are references, not copies, so the text, arguments and settings must outlive the object.
  // Format meets this by using a temporary within a single expression.
  const QString& F;
  const std::vector<FormatArg>& Args;
  const TFormatSettings& Fs;
  qint64 ArgIndex = 0;
};

}  // namespace

QString Format(const QString& format, const std::vector<FormatArg>& args, const TFormatSettings& settings)
{
  return Formatter(format, args, settings).Run();
}

QString Format(const QString& format, const std::vector<FormatArg>& args)
{
  return Format(format, args, FormatSettings());
}

}  // namespace velmora
