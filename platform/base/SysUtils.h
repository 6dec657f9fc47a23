// Process-wide format settings and the number formatting and parsing
// routines that scripts, memos and exports share: Format, FormatFloat,
// FloatToStr(F), CurrToStr, IntToStr, IntToHex and the StrTo* family.
// Nothing here uses the C locale; every routine reads the settings it is
// given, or the process-wide FormatSettings().
#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>
#include <array>
#include <concepts>
#include <vector>

namespace velmora {

using Extended = double;

// The process-wide format record: separators, date and time formats,
// currency form and the English month and day names by default.
struct TFormatSettings {
  QChar DecimalSeparator = u'.';
  QChar ThousandSeparator = u',';
  QChar DateSeparator = u'/';
  QChar TimeSeparator = u':';
  QChar ListSeparator = u',';
  QString ShortDateFormat;
  QString LongDateFormat;
  QString ShortTimeFormat;
  QString LongTimeFormat;
  QString TimeAMString;
  QString TimePMString;
  QString CurrencyString;
  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  quint8 CurrencyFormat = 0;
  // 0 "($1)" up to 15 "(1 $)", the sixteen negative currency forms.
  quint8 NegCurrFormat = 0;
  quint8 CurrencyDecimals = 2;
  std::array<QString, 12> ShortMonthNames;  // January first
  std::array<QString, 12> LongMonthNames;
  std::array<QString, 7> ShortDayNames;  // Sunday first
  std::array<QString, 7> LongDayNames;
  quint16 TwoDigitYearCenturyWindow = 50;

  // The settings a fresh process starts with (English names, "." decimal
  // separator, month/day/year short dates, 12-hour times).
  static TFormatSettings Defaults();
};

// The process-wide settings every routine without a settings argument uses.
TFormatSettings& FormatSettings();

// A fixed-point currency value: a 64-bit integer scaled by 10,000.
struct Currency {
  qint64 Scaled = 0;

  static constexpr Currency FromScaled(qint64 scaled) { return Currency{scaled}; }
  double ToDouble() const { return static_cast<double>(Scaled) / 10000.0; }
  friend bool operator==(Currency, Currency) = default;
};

// Real to currency, rounding to four decimals with halves to even; false
// (or EConvertError "'x' is not a valid currency value") when out of range.
bool TryFloatToCurr(Extended value, Currency& result);
Currency FloatToCurr(Extended value);

// One argument of Format: an integer, 64-bit integer, real, currency, text,
// Boolean or pointer value.
class FormatArg {
 public:
  enum class Kind { Integer, Int64, Extended, Currency, String, Boolean, Pointer };

  template <std::integral T>
  FormatArg(T value)
  {
    if constexpr (std::same_as<T, bool>) {
      FKind = Kind::Boolean;
      FInt = value ? 1 : 0;
    } else if constexpr (std::same_as<T, char>) {
      FKind = Kind::String;
      FString = QString(QChar::fromLatin1(value));
    } else if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>)) {
      FKind = Kind::Integer;
      FInt = value;
    } else {
      FKind = Kind::Int64;
      FInt = static_cast<qint64>(value);
    }
  }
  template <std::floating_point T>
  FormatArg(T value) : FKind(Kind::Extended), FReal(static_cast<double>(value))
  {
  }
  FormatArg(Currency value) : FKind(Kind::Currency), FInt(value.Scaled) {}
  FormatArg(const QString& value) : FKind(Kind::String), FString(value) {}
  FormatArg(const char* utf8) : FKind(Kind::String), FString(QString::fromUtf8(utf8)) {}
  FormatArg(QChar value) : FKind(Kind::String), FString(value) {}
  static FormatArg Pointer(quintptr value)
  {
    FormatArg arg(static_cast<qint64>(value));
    arg.FKind = Kind::Pointer;
    return arg;
  }

  Kind ArgKind() const { return FKind; }
  // Integer, Int64, Boolean and Pointer values; a currency's scaled value.
  qint64 IntValue() const { return FInt; }
  double RealValue() const { return FReal; }
  const QString& StringValue() const { return FString; }

 private:
  Kind FKind;
  qint64 FInt = 0;
  double FReal = 0;
  QString FString;
};

// printf-like formatting with the platform's rules: "%" [index ":"] ["-"]
// [width] ["." precision] type, where type is d u e f g n m p s x, and index,
// width and precision may be "*" (taken from the arguments); "%%" is "%".
// A bad specifier or an argument that is missing or of the wrong kind raises
// EConvertError.
QString Format(const QString& format, const std::vector<FormatArg>& args);
QString Format(const QString& format, const std::vector<FormatArg>& args, const TFormatSettings& settings);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

QString IntToStr(qint64 value);
// Upper-case hexadecimal, at least `digits` digits; negative values as their
// 64-bit two's complement.
QString IntToHex(qint64 value, int digits);
// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int HexDigitValue(char16_t c)
{
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
inline int HexDigitValue(QChar c)
{
  return HexDigitValue(c.unicode());
}

// General form with 15 significant digits ("0.5", "1E-5", "1.5E20").
QString FloatToStr(Extended value);
QString FloatToStr(Extended value, const TFormatSettings& settings);
QString FloatToStrF(Extended value, TFloatFormat format, int precision, int digits);
QString FloatToStrF(Extended value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& settings);
QString CurrToStr(Currency value);
QString CurrToStr(Currency value, const TFormatSettings& settings);

// Number pictures: up to three sections (positive;negative;zero) of "0",
// "#", ".", ",", "E+", "E-", "e+", "e-" and quoted literals.
QString FormatFloat(const QString& format, Extended value);
QString FormatFloat(const QString& format, Extended value, const TFormatSettings& settings);

// Integers: optional blanks, sign, decimal digits or "$"/"0x" hexadecimal.
// EConvertError "'abc' is not a valid integer value".
int StrToInt(const QString& text);
qint64 StrToInt64(const QString& text);
bool TryStrToInt(const QString& text, int& result);
bool TryStrToInt64(const QString& text, qint64& result);
int StrToIntDef(const QString& text, int defaultValue);
qint64 StrToInt64Def(const QString& text, qint64 defaultValue);

// Reals with the decimal separator of the settings and an optional exponent;
// blanks around the number are allowed.
// EConvertError "'x' is not a valid floating point value".
Extended StrToFloat(const QString& text);
Extended StrToFloat(const QString& text, const TFormatSettings& settings);
bool TryStrToFloat(const QString& text, Extended& result);
bool TryStrToFloat(const QString& text, Extended& result, const TFormatSettings& settings);
Extended StrToFloatDef(const QString& text, Extended defaultValue);

Currency StrToCurr(const QString& text);
Currency StrToCurr(const QString& text, const TFormatSettings& settings);
bool TryStrToCurr(const QString& text, Currency& result);
bool TryStrToCurr(const QString& text, Currency& result, const TFormatSettings& settings);
Currency StrToCurrDef(const QString& text, Currency defaultValue);

}  // namespace velmora
