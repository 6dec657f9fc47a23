/*
 * Converts between dates, times, text and TDateTime, a double that counts days from 1899-12-30
 * with the time of day as its fraction. Decoding first rounds to whole milliseconds in
 * ToTimeStamp, so the date, time and weekday of one value agree. DateFormatter writes a decoded
 * value by walking a format string; DateScanner reads text from left to right, with the settings
 * giving field order and separators. The Try functions report failure by their result, and the
 * raising and Def variants are built on them. Now asks a replaceable clock, which also supplies
 * the year a typed date leaves out.
 */
#include "platform/base/DateUtils.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/base/Exceptions.h"
#include "platform/base/Rounding.h"

namespace velmora {

namespace {

// Days from 0001-01-01 (day 1) to 1899-12-30.
constexpr qint64 DateDelta = 693594;
// Days from 1899-12-30 to 1970-01-01.
constexpr qint64 UnixDateDelta = 25569;

constexpr int MonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// A value split into whole days since 1899-12-30 (toward zero) and
// milliseconds of the time of day, after rounding to whole milliseconds.
struct TimeStamp {
  qint64 Days = 0;
  qint64 MSecs = 0;
};

bool ToTimeStamp(TDateTime value, TimeStamp& stamp)
{
  qint64 ms = 0;
  // The limit of 1e10 days keeps the product near 8.64e17, inside qint64; NaN and infinities are
  // refused first.
  if (!std::isfinite(value) || std::fabs(value) > 1e10 || !TryRoundHalfEven(value * double(MSecsPerDay), ms))
    return false;
  // The time counts forward even below zero: -1.25 gives Days -1 and 21600000 ms, which is 06:00
  // on 1899-12-29.
  stamp.Days = ms / MSecsPerDay;
  stamp.MSecs = (ms < 0 ? -ms : ms) % MSecsPerDay;
  return true;
}

// Civil date of a day count relative to 1970-01-01 (proleptic Gregorian).
void CivilFromDays(qint64 z, int& year, int& month, int& day)
{
  // Moves day 0 to 0000-03-01. Years that begin in March have the leap day last, so month lengths
  // follow one formula.
  z += 719468;
  // Floor division into 400-year cycles of 146097 days; the subtraction is needed because C++
  // division rounds toward zero.
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const qint64 doe = z - era * 146097;
  const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 y = yoe + era * 400;
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March. For 1970-01-01, y is 1969, doy 306 and mp 10, giving day 1 and month
  // 1; January and February then add 1 to the year.
  const qint64 mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2 ? 1 : 0));
}

TDateTime RealNow()
{
  const QDateTime now = QDateTime::currentDateTime();
  const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
  return static_cast<double>(days) + now.time().msecsSinceStartOfDay() / double(MSecsPerDay);
}

TClockFunction& Clock()
{
  // Created on first use, so it exists even when called during static initialization; an empty
  // function means the system clock.
  static TClockFunction clock;
  return clock;
}

}  // namespace

bool IsLeapYear(int year)
{
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
  if (month < 0 || month > 12) return 0;
  return MonthDays[month] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  qint64 dayOfYear = day;
  for (int m = 1; m < month; ++m)
    dayOfYear += DaysInMonth(year, m);
  const qint64 y = year - 1;
  // Days of the full years before, with their leap days, plus the day of the year. For 1900-01-01
  // this is 693135 + 474 - 18 + 4 + 1 - 693594 = 2.
  result = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear - DateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
  TDateTime result = 0;
  if (!TryEncodeDate(year, month, day, result))
    throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  return result;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result)
{
  if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 || msec >= 1000)
    return false;
  result = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / double(MSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
  TDateTime result = 0;
  if (!TryEncodeTime(hour, min, sec, msec, result))
    throw EConvertError(QStringLiteral("Invalid argument to time encode"));
  return result;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
  // Below zero the time is subtracted, as ToTimeStamp expects: day -1 at 06:00 is -1.25, while
  // -0.75 would read as 18:00 on day 0.
  return date < 0 ? date - time : date + time;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
  year = month = day = 0;
  TimeStamp stamp;
  // Anything before 0001-01-01 leaves the zeros, and IncMonth takes year 0 as failure.
  if (!ToTimeStamp(value, stamp) || stamp.Days + DateDelta <= 0) return;
  int y, m, d;
  CivilFromDays(stamp.Days - UnixDateDelta, y, m, d);
  if (y < 1 || y > 9999) return;
  year = y;
  month = m;
  day = d;
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec)
{
  hour = min = sec = msec = 0;
  TimeStamp stamp;
  if (!ToTimeStamp(value, stamp)) return;
  qint64 t = stamp.MSecs;
  hour = static_cast<int>(t / 3600000);
  t %= 3600000;
  min = static_cast<int>(t / 60000);
  t %= 60000;
  sec = static_cast<int>(t / 1000);
  msec = static_cast<int>(t % 1000);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec)
{
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, min, sec, msec);
}

int DayOfWeek(TDateTime value)
{
  TimeStamp stamp;
  if (!ToTimeStamp(value, stamp)) return 0;
  const qint64 days = stamp.Days + DateDelta;
  // Sunday is 1 and Saturday 7: 1899-12-30 has day count 693594, remainder 6, so 7. Adding 7
  // before the second remainder keeps days before year 1 in range.
  return static_cast<int>(((days % 7) + 7) % 7) + 1;
}

TDateTime IncMonth(TDateTime value, int months)
{
  int year, month, day;
  DecodeDate(value, year, month, day);
  if (year == 0) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  // Months are counted from zero, so division and remainder split them again. 2024-01-31 plus 1
  // gives 24289, which is year 2024 and month 2, and the day is cut to 29. A result outside the
  // years 1 to 9999 raises in EncodeDate.
  qint64 total = qint64(year) * 12 + (month - 1) + months;
  const int newYear = static_cast<int>(total / 12);
  const int newMonth = static_cast<int>(total % 12) + 1;
  const int newDay = std::min(day, DaysInMonth(newYear, newMonth));
  const TDateTime date = EncodeDate(newYear, newMonth, newDay);
  int h, n, s, ms;
  DecodeTime(value, h, n, s, ms);
  return ComposeDateTime(date, (h * 3600000.0 + n * 60000.0 + s * 1000.0 + ms) / double(MSecsPerDay));
}

void SetClock(TClockFunction clock)
{
  Clock() = std::move(clock);
}

TDateTime Now()
{
  const TClockFunction& clock = Clock();
  return clock ? clock() : RealNow();
}

TDateTime Date()
{
  // trunc, not floor: ToTimeStamp also rounds the day part of a negative value toward zero.
  return std::trunc(Now());
}

TDateTime Time()
{
  int hour, min, sec, msec;
  // Going through DecodeTime gives a time of day that is not negative even when Now is, which
  // subtracting the day part would not.
  DecodeTime(Now(), hour, min, sec, msec);
  return EncodeTime(hour, min, sec, msec);
}

// ---------------------------------------------------------------------------
// Date and time to text

namespace {

// Nested formats (c, ddddd, dddddd, t, tt) expand at most this deep.
constexpr int MaxFormatLevel = 2;

// Formats one value once: Out and LastToken carry on through nested formats and are not reset, so
// FormatDateTime makes a new object each time. The settings are held by reference and must outlive
// it.
class DateFormatter {
 public:
  DateFormatter(TDateTime value, const TFormatSettings& fs) : Value(value), Fs(fs)
  {
    DecodeDate(value, Year, Month, Day);
    DecodeTime(value, Hour, Min, Sec, MSec);
  }

  QString Run(const QString& format)
  {
    Out.reserve(format.size() + 16);
    Append(format, 0);
    return Out;
  }

 private:
  static bool StartsWithNoCase(const QString& s, qsizetype at, QLatin1String what)
  {
    return QStringView(s).mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0 &&
           s.size() - at >= what.size();
  }

  // The value in decimal, padded with zeros to `digits`, written in place.
  void Number(int value, int digits)
  {
    char text[16];
    // to_chars writes no terminator, so the length comes from its end pointer. Digits are never
    // cut: with two digits asked for, 7 gives 07 and 2024 stays 2024.
    const int width = static_cast<int>(std::to_chars(text, text + sizeof text, value).ptr - text);
    for (int k = width; k < digits; ++k)
      Out += QLatin1Char('0');
    Out += QLatin1String(text, width);
  }

  // Whether an am/pm marker follows before the next hour token.
  bool TwelveHourAhead(const QString& f, qsizetype i) const
  {
    QChar quote;
    for (; i < f.size(); ++i) {
      const QChar c = f[i];
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
        continue;
      }
      if (c == u'\'' || c == u'"') {
        quote = c;
      } else if (c == u'a' || c == u'A') {
        return StartsWithNoCase(f, i, QLatin1String("am/pm")) ||
               StartsWithNoCase(f, i, QLatin1String("a/p")) || StartsWithNoCase(f, i, QLatin1String("ampm"));
      } else if (c == u'h' || c == u'H') {
        return false;
      }
    }
    return false;
  }

  void Append(const QString& f, int level)
  {
    // Settings formats can name each other or themselves, such as a ShortDateFormat holding
    // "ddddd"; the limit ends that recursion, and what lies deeper prints nothing.
    if (level > MaxFormatLevel) return;
    qsizetype i = 0;
    const qsizetype n = f.size();
    while (i < n) {
      const QChar starter = f[i];
      char16_t token = starter.toUpper().unicode();
      if (token >= u'A' && token <= u'Z') {
        // An m whose last letter token was h means minutes: in "hh:mm" it is the minute, in
        // "mm/dd" the month. Separators do not reset LastToken, and after the minutes it holds N,
        // so a further m is a month again.
        if (token == u'M' && LastToken == u'H') token = u'N';
        LastToken = token;
      }
      qsizetype count = 1;
      auto countRun = [&]() {
        while (i + count < n && f[i + count] == starter)
          ++count;
      };
      switch (token) {
        case u'Y':
          countRun();
          Number(count <= 2 ? Year % 100 : Year, count <= 2 ? 2 : 4);
          break;
        case u'M':
          countRun();
          // Month is 0 when the value could not be decoded, so the names are looked up only from
          // 1.
          if (count <= 2)
            Number(Month, static_cast<int>(count));
          else if (Month >= 1)
            Out += count == 3 ? Fs.ShortMonthNames[Month - 1] : Fs.LongMonthNames[Month - 1];
          break;
        case u'D':
          countRun();
          if (count <= 2) {
            Number(Day, static_cast<int>(count));
          } else if (count <= 4) {
            const int dow = DayOfWeek(Value);
            if (dow >= 1) Out += count == 3 ? Fs.ShortDayNames[dow - 1] : Fs.LongDayNames[dow - 1];
          } else {
            Append(count == 5 ? Fs.ShortDateFormat : Fs.LongDateFormat, level + 1);
          }
          break;
        case u'H': {
          countRun();
          int h = Hour;
          // With a marker ahead, 0 becomes 12 and 13 becomes 1; 12 stays.
          if (TwelveHourAhead(f, i + count)) {
            if (h == 0)
              h = 12;
            else if (h > 12)
              h -= 12;
          }
          Number(h, count > 2 ? 2 : static_cast<int>(count));
          break;
        }
        case u'N':
          countRun();
          Number(Min, count > 2 ? 2 : static_cast<int>(count));
          break;
        case u'S':
          countRun();
          Number(Sec, count > 2 ? 2 : static_cast<int>(count));
          break;
        case u'Z':
          countRun();
          Number(MSec, count > 1 ? 3 : 1);
          break;
        case u'T':
          countRun();
          Append(count == 1 ? Fs.ShortTimeFormat : Fs.LongTimeFormat, level + 1);
          break;
        case u'C':
          countRun();
          Append(Fs.ShortDateFormat, level + 1);
          if (Hour != 0 || Min != 0 || Sec != 0 || MSec != 0) {
            Out += QLatin1Char(' ');
            Append(Fs.LongTimeFormat, level + 1);
          }
          break;
        case u'A':
          if (StartsWithNoCase(f, i, QLatin1String("am/pm"))) {
            // Copied from the format, so its case is kept: "AM/pm" at 13:00 takes the two letters
            // at offset 3, "pm". The count then steps over the whole marker.
            Out += f.mid(i + (Hour >= 12 ? 3 : 0), 2);
            count = 5;
          } else if (StartsWithNoCase(f, i, QLatin1String("a/p"))) {
            Out += f[i + (Hour >= 12 ? 2 : 0)];
            count = 3;
          } else if (StartsWithNoCase(f, i, QLatin1String("ampm"))) {
            Out += Hour >= 12 ? Fs.TimePMString : Fs.TimeAMString;
            count = 4;
          } else {
            Out += starter;
          }
          break;
        case u'/':
          if (!Fs.DateSeparator.isNull()) Out += Fs.DateSeparator;
          break;
        case u':':
          if (!Fs.TimeSeparator.isNull()) Out += Fs.TimeSeparator;
          break;
        case u'\'':
        case u'"': {
          // An unclosed quote runs to the end of the format. For 'at' at the start, j stops at 3,
          // two letters are copied and count is 4.
          qsizetype j = i + 1;
          while (j < n && f[j] != starter)
            ++j;
          Out += QStringView(f).mid(i + 1, j - i - 1);
          count = (j < n ? j + 1 : n) - i;
          break;
        }
        default:
          Out += starter;
          break;
      }
      i += count;
    }
  }

  TDateTime Value;
  const TFormatSettings& Fs;
  int Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
  char16_t LastToken = u' ';
  QString Out;
};

}  // namespace

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings)
{
  return DateFormatter(value, settings).Run(format.isEmpty() ? QStringLiteral("c") : format);
}

QString FormatDateTime(const QString& format, TDateTime value)
{
  return FormatDateTime(format, value, FormatSettings());
}

QString DateToStr(TDateTime value, const TFormatSettings& settings)
{
  return FormatDateTime(QStringLiteral("ddddd"), value, settings);
}

QString DateToStr(TDateTime value)
{
  return DateToStr(value, FormatSettings());
}

QString TimeToStr(TDateTime value, const TFormatSettings& settings)
{
  return FormatDateTime(QStringLiteral("tt"), value, settings);
}

QString TimeToStr(TDateTime value)
{
  return TimeToStr(value, FormatSettings());
}

QString DateTimeToStr(TDateTime value, const TFormatSettings& settings)
{
  return FormatDateTime(QStringLiteral("c"), value, settings);
}

QString DateTimeToStr(TDateTime value)
{
  return DateTimeToStr(value, FormatSettings());
}

// ---------------------------------------------------------------------------
// Text to date and time

namespace {

enum class DateOrder { MDY, DMY, YMD };

DateOrder GetDateOrder(const QString& format)
{
  // The first of the letters y, m and d decides: "dd.mm.yyyy" is DMY, and a format with none of
  // them counts as MDY.
  for (const QChar c : format) {
    switch (c.toUpper().unicode()) {
      case u'Y':
        return DateOrder::YMD;
      case u'M':
        return DateOrder::MDY;
      case u'D':
        return DateOrder::DMY;
      default:
        break;
    }
  }
  return DateOrder::MDY;
}

// Pos is the only state and a failed scan does not put it back, so a second attempt needs a new
// scanner. The text and the settings are held by reference and must outlive the object.
class DateScanner {
 public:
  DateScanner(const QString& text, const TFormatSettings& fs) : S(text), Fs(fs) {}

  qsizetype Pos = 0;

  bool AtEnd() const { return Pos >= S.size(); }

  void Blanks()
  {
    while (Pos < S.size() && S[Pos] == u' ')
      ++Pos;
  }

  // Up to four decimal digits after blanks; `length` gets the digit count.
  bool Number(int& value, int& length)
  {
    Blanks();
    value = 0;
    length = 0;
    // Stopping at four digits keeps the value at 9999 or below; a fifth digit stays unread for the
    // next check.
    while (Pos < S.size() && S[Pos] >= u'0' && S[Pos] <= u'9' && length < 4) {
      value = value * 10 + (S[Pos].unicode() - u'0');
      ++length;
      ++Pos;
    }
    return length > 0;
  }

  bool Char(QChar c)
  {
    Blanks();
    if (Pos < S.size() && S[Pos] == c) {
      ++Pos;
      return true;
    }
    return false;
  }

  bool Word(const QString& w)
  {
    Blanks();
    // An empty marker would match everywhere without moving Pos.
    if (w.isEmpty() || QStringView(S).mid(Pos, w.size()).compare(w, Qt::CaseInsensitive) != 0 ||
        S.size() - Pos < w.size())
      return false;
    Pos += w.size();
    return true;
  }

  bool ScanDate(TDateTime& result)
  {
    const DateOrder order = GetDateOrder(Fs.ShortDateFormat);
    int n1, n2, n3, l1, l2, l3;
    if (!(Number(n1, l1) && Char(Fs.DateSeparator) && Number(n2, l2))) return false;
    int y, m, d;
    if (Char(Fs.DateSeparator)) {
      if (!Number(n3, l3)) return false;
      int yearLength;
      switch (order) {
        case DateOrder::MDY:
          y = n3, yearLength = l3, m = n1, d = n2;
          break;
        case DateOrder::DMY:
          y = n3, yearLength = l3, m = n2, d = n1;
          break;
        default:
          y = n1, yearLength = l1, m = n2, d = n3;
          break;
      }
      // Judged by the digits typed, so 0024 stays year 24. With the current year 2025 and a window
      // of 50, centuryBase is 1975: 80 becomes 1980, while 24 first becomes 1924 and then, being
      // below 1975, 2024. A window of 0 keeps the current century.
      if (yearLength <= 2) {
        int currentYear, cm, cd;
        DecodeDate(Now(), currentYear, cm, cd);
        const int centuryBase = currentYear - Fs.TwoDigitYearCenturyWindow;
        y += centuryBase / 100 * 100;
        if (Fs.TwoDigitYearCenturyWindow > 0 && y < centuryBase) y += 100;
      }
    } else {
      int cm, cd;
      // Without a third number the current year is taken; the orders MDY and YMD both read month,
      // then day.
      DecodeDate(Now(), y, cm, cd);
      if (order == DateOrder::DMY)
        d = n1, m = n2;
      else
        m = n1, d = n2;
    }
    // A separator after the last number is accepted, as in "31.12.2024.", and blanks are skipped
    // so that AtEnd holds or the time can follow.
    Char(Fs.DateSeparator);
    Blanks();
    return TryEncodeDate(y, m, d, result);
  }

  // 0 for an AM marker, 12 for PM, -1 for none.
  int AmPm()
  {
    if (Word(Fs.TimeAMString) || Word(QStringLiteral("AM"))) return 0;
    if (Word(Fs.TimePMString) || Word(QStringLiteral("PM"))) return 12;
    return -1;
  }

  bool ScanTime(TDateTime& result)
  {
    int baseHour = AmPm();
    int hour, min = 0, sec = 0, msec = 0, length;
    if (!Number(hour, length)) return false;
    if (Char(Fs.TimeSeparator)) {
      if (!Number(min, length)) return false;
      if (Char(Fs.TimeSeparator)) {
        if (!Number(sec, length)) return false;
        if (Char(Fs.DecimalSeparator) && !Number(msec, length)) return false;
      }
    }
    // The marker may stand before or after the time; the second look is made only when the first
    // found none.
    if (baseHour < 0) baseHour = AmPm();
    if (baseHour >= 0) {
      // With a marker the hour must be 1 to 12. 12 counts as 0 before the base is added, so 12 AM
      // is 0, 12 PM is 12 and 1 PM is 13.
      if (hour == 0 || hour > 12) return false;
      if (hour == 12) hour = 0;
      hour += baseHour;
    }
    Blanks();
    return TryEncodeTime(hour, min, sec, msec, result);
  }

 private:
  const QString& S;
  const TFormatSettings& Fs;
};

[[noreturn]] void RaiseInvalidDate(const QString& text, const char* what)
{
  throw EConvertError(QLatin1Char('\'') + text + QStringLiteral("' is not a valid ") + QLatin1String(what));
}

}  // namespace

bool TryStrToDate(const QString& text, TDateTime& result, const TFormatSettings& settings)
{
  DateScanner scanner(text, settings);
  TDateTime value = 0;
  // Text left over is a failure; the local value keeps `result` unchanged then.
  if (!scanner.ScanDate(value) || !scanner.AtEnd()) return false;
  result = value;
  return true;
}

bool TryStrToTime(const QString& text, TDateTime& result, const TFormatSettings& settings)
{
  DateScanner scanner(text, settings);
  TDateTime value = 0;
  if (!scanner.ScanTime(value) || !scanner.AtEnd()) return false;
  result = value;
  return true;
}

bool TryStrToDateTime(const QString& text, TDateTime& result, const TFormatSettings& settings)
{
  DateScanner scanner(text, settings);
  TDateTime date = 0, time = 0;
  if (scanner.ScanDate(date) && (scanner.AtEnd() || (scanner.ScanTime(time) && scanner.AtEnd()))) {
    result = ComposeDateTime(date, time);
    return true;
  }
  // Text that is no date, with or without a time, may still be a time alone; TryStrToTime reads it
  // from the start with its own scanner.
  return TryStrToTime(text, result, settings);
}

bool TryStrToDate(const QString& text, TDateTime& result)
{
  return TryStrToDate(text, result, FormatSettings());
}

bool TryStrToTime(const QString& text, TDateTime& result)
{
  return TryStrToTime(text, result, FormatSettings());
}

bool TryStrToDateTime(const QString& text, TDateTime& result)
{
  return TryStrToDateTime(text, result, FormatSettings());
}

TDateTime StrToDate(const QString& text, const TFormatSettings& settings)
{
  TDateTime v = 0;
  if (!TryStrToDate(text, v, settings)) RaiseInvalidDate(text, "date");
  return v;
}

TDateTime StrToTime(const QString& text, const TFormatSettings& settings)
{
  TDateTime v = 0;
  if (!TryStrToTime(text, v, settings)) RaiseInvalidDate(text, "time");
  return v;
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings)
{
  TDateTime v = 0;
  if (!TryStrToDateTime(text, v, settings)) RaiseInvalidDate(text, "date and time");
  return v;
}

TDateTime StrToDate(const QString& text)
{
  return StrToDate(text, FormatSettings());
}

TDateTime StrToTime(const QString& text)
{
  return StrToTime(text, FormatSettings());
}

TDateTime StrToDateTime(const QString& text)
{
  return StrToDateTime(text, FormatSettings());
}

TDateTime StrToDateDef(const QString& text, TDateTime defaultValue)
{
  TDateTime v = 0;
  // Text that cannot be read gives the default, an empty one included.
  return TryStrToDate(text, v) ? v : defaultValue;
}

TDateTime StrToTimeDef(const QString& text, TDateTime defaultValue)
{
  TDateTime v = 0;
  return TryStrToTime(text, v) ? v : defaultValue;
}

TDateTime StrToDateTimeDef(const QString& text, TDateTime defaultValue)
{
  TDateTime v = 0;
  return TryStrToDateTime(text, v) ? v : defaultValue;
}

}  // namespace velmora
