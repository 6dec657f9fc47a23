/*
 * Checks a date type that counts days from 1899-12-30 as a double, with the time of day as the
 * fraction. Two tests take their expectations from a python3 script and the others spell them out.
 * Before the base date the fraction's size, not its sign, is the time, so -1.25 is 06:00 on
 * 1899-12-29. Two-digit and missing years depend on the current date, so the test for them
 * installs a fixed clock in place of the real one.
 */
#include <gtest/gtest.h>

#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// Installs a fixed clock for the length of a test.
class FixedClock {
 public:
  explicit FixedClock(TDateTime now)
  {
    SetClock([now] { return now; });
  }
  // A null clock brings the real one back, also when a failed ASSERT leaves the test early.
  ~FixedClock() { SetClock(nullptr); }
};

// Runs the python3 script that computes the expectations of both tests
// once; its lines start with "D" (dates) or "T" (times).
QStringList PythonLines(QChar kind)
{
  // The static makes the script run on the first call and serve later ones. A D line holds year,
  // month, day, serial, weekday, leap flag and month length; isoweekday() % 7 + 1 turns Sunday
  // from 7 into 1 and Saturday from 6 into 7. For T, truncation toward zero splits -1.25 into day
  // -1 and 0.25 of a day.
  static const test::ToolResult result = test::runTool("python3", {"-c", QStringLiteral(R"(
import calendar, datetime, math
base = datetime.date(1899, 12, 30)
dates = [(1, 1, 1), (1, 12, 31), (100, 3, 1), (1582, 10, 15), (1752, 9, 14), (1899, 12, 29), (1899, 12, 30),
         (1899, 12, 31), (1900, 1, 1), (1900, 2, 28), (1900, 3, 1), (1970, 1, 1), (2000, 2, 29), (2024, 2, 9),
         (2100, 2, 28), (9999, 12, 31)]
for y in (1600, 1900, 1996, 2000, 2023, 2024, 2100, 2400):
    dates.append((y, 2, 28))
for y, m, d in dates:
    day = datetime.date(y, m, d)
    print('D', y, m, d, (day - base).days, day.isoweekday() % 7 + 1, int(calendar.isleap(y)), calendar.monthrange(y, m)[1])
start = datetime.datetime(1899, 12, 30)
for s in (0.0, 0.25, 0.5, 0.999988426, 1.0000057870, 45331.6278125, -1.25, -0.5, -36000.75, 2958465.999988426):
    days = math.trunc(s)
    ms = round(abs(s - days) * 86400000)
    t = start + datetime.timedelta(days=days) + datetime.timedelta(milliseconds=ms)
    print('T', repr(s), t.year, t.month, t.day, t.hour, t.minute, t.second, t.microsecond // 1000)
)")});
  EXPECT_EQ(result.exitCode, 0) << result.err.constData();
  QStringList lines;
  for (const QString& line : QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    if (line.startsWith(kind)) lines.append(line.mid(2));
  return lines;
}

}  // namespace

// Serial numbers, weekdays and leap years checked against python3's
// datetime for dates across the whole range.
TEST(DateUtils, SerialsAgreeWithPython)
{
  if (!test::haveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  const QStringList lines = PythonLines(u'D');
  int count = 0;
  for (const QString& line : lines) {
    const QStringList f = line.split(QLatin1Char(' '));
    ASSERT_EQ(f.size(), 7);
    const int y = f[0].toInt(), m = f[1].toInt(), d = f[2].toInt();
    const TDateTime serial = EncodeDate(y, m, d);
    SCOPED_TRACE(QStringLiteral("%1-%2-%3").arg(y).arg(m).arg(d).toStdString());
    EXPECT_EQ(serial, f[3].toDouble());
    EXPECT_EQ(DayOfWeek(serial), f[4].toInt());
    EXPECT_EQ(IsLeapYear(y), f[5] == "1");
    EXPECT_EQ(DaysInMonth(y, m), f[6].toInt());
    int yy, mm, dd;
    // The time must not shift the date, also for negative serials: day -1 with 0.75 is -1.75,
    // still 1899-12-29.
    DecodeDate(ComposeDateTime(serial, 0.75), yy, mm, dd);
    EXPECT_EQ(yy, y);
    EXPECT_EQ(mm, m);
    EXPECT_EQ(dd, d);
    ++count;
  }
  // The script prints 24 dates; without this check empty output would pass.
  EXPECT_GT(count, 20);
}

// Times of day against python3's timedelta, rounded to milliseconds; before
// 1899-12-30 the fraction's absolute value is the time of day.
TEST(DateUtils, TimesAgreeWithPython)
{
  if (!test::haveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  const QStringList lines = PythonLines(u'T');
  ASSERT_EQ(lines.size(), 10);
  for (const QString& line : lines) {
    const QStringList f = line.split(QLatin1Char(' '));
    const double serial = f[0].toDouble();
    SCOPED_TRACE(line.toStdString());
    int y, m, d, h, n, s, ms;
    DecodeDateTime(serial, y, m, d, h, n, s, ms);
    EXPECT_EQ(QList<int>({y, m, d, h, n, s, ms}),
              QList<int>({f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt(), f[6].toInt(),
                          f[7].toInt()}));
  }
}

TEST(DateUtils, EncodeAndDecode)
{
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  // The fraction is subtracted from a negative day; a plain sum would give -0.75, which is on
  // 1899-12-30.
  EXPECT_DOUBLE_EQ(ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0)), -1.25);
  TDateTime v = 0;
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, v));
  try {
    EncodeDate(2023, 2, 29);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to date encode");
  }
  try {
    EncodeTime(1, 60, 0, 0);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to time encode");
  }
  // Out-of-range serials decode to zeros and never raise.
  int y = 1, m = 1, d = 1;
  DecodeDate(1e300, y, m, d);
  EXPECT_EQ(QList<int>({y, m, d}), QList<int>({0, 0, 0}));
  DecodeDate(std::nan(""), y, m, d);
  EXPECT_EQ(y, 0);
  // Day 1 of year 1 is serial -693593, so this one lies before the calendar's start.
  DecodeDate(-700000, y, m, d);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(DaysInMonth(2000, 0), 0);
  EXPECT_EQ(DaysInMonth(2000, 13), 0);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  // Almost midnight rounds up into the next day, never to 24:00.
  int h, n, s, ms;
  DecodeDateTime(EncodeDate(2024, 2, 9) + 0.9999999999, y, m, d, h, n, s, ms);
  EXPECT_EQ(QList<int>({y, m, d, h, n, s, ms}), QList<int>({2024, 2, 10, 0, 0, 0, 0}));
}

TEST(DateUtils, IncMonthKeepsTimeAndClampsDay)
{
  const TDateTime jan31 = ComposeDateTime(EncodeDate(2024, 1, 31), EncodeTime(10, 30, 0, 0));
  // January 31 has no counterpart in the shorter months, so the day becomes the last one: 29 in
  // 2024, 28 in 2025, 30 for November.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", IncMonth(jan31)), "2024-02-29 10:30");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", IncMonth(jan31, 13)), "2025-02-28 10:30");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", IncMonth(jan31, -2)), "2023-11-30 10:30");
  // Serial -45.25 has to become -15.25, with the 06:00 kept as the fraction.
  const TDateTime old = ComposeDateTime(EncodeDate(1899, 11, 15), EncodeTime(6, 0, 0, 0));
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", IncMonth(old, 1)), "1899-12-15 06:00");
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1)), EConvertError);
}

TEST(DateUtils, ClockIsInjectable)
{
  const TDateTime fixed = ComposeDateTime(EncodeDate(2031, 5, 6), EncodeTime(7, 8, 9, 10));
  {
    // The inner scope ends the fixed clock before the last check reads the real one.
    FixedClock clock(fixed);
    EXPECT_EQ(Now(), fixed);
    EXPECT_EQ(Date(), EncodeDate(2031, 5, 6));
    EXPECT_EQ(Time(), EncodeTime(7, 8, 9, 10));
    // Two-digit years fall in the window of 50 years around the clock's year.
    EXPECT_EQ(StrToDate("5/6/80"), EncodeDate(2080, 5, 6));
    // With the clock in 2031 the window starts at 2031 - 50 = 1981, so 81 means 1981 and 80 moves
    // on to 2080.
    EXPECT_EQ(StrToDate("5/6/81"), EncodeDate(1981, 5, 6));
    // A date without year takes the clock's year.
    EXPECT_EQ(StrToDate("5/6"), EncodeDate(2031, 5, 6));
    TFormatSettings fs = TFormatSettings::Defaults();
    // A window of 0 switches the sliding off, and the year takes the clock's century.
    fs.TwoDigitYearCenturyWindow = 0;
    EXPECT_EQ(StrToDate("5/6/80", fs), EncodeDate(2080, 5, 6));
    EXPECT_EQ(StrToDate("5/6/99", fs), EncodeDate(2099, 5, 6));
  }
  // The real clock is back: today lies well after the fixed test values.
  EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

TEST(DateUtils, TextForms)
{
  const TFormatSettings fs = TFormatSettings::Defaults();
  const TDateTime stamp = ComposeDateTime(EncodeDate(2024, 2, 9), EncodeTime(0, 5, 0, 0));
  EXPECT_EQ(DateTimeToStr(stamp, fs), "2/9/2024 12:05:00 AM");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 2, 9), fs), "2/9/2024");
  // DateTimeToStr leaves out a midnight time, as in the line above, but serial 0 still prints its
  // date.
  EXPECT_EQ(DateTimeToStr(0.5, fs), "12/30/1899 12:00:00 PM");
  EXPECT_EQ(DateToStr(-1.25, fs), "12/29/1899");
  EXPECT_EQ(TimeToStr(-1.25, fs), "6:00:00 AM");
  EXPECT_EQ(FormatDateTime("", stamp, fs), "2/9/2024 12:05:00 AM");
  // Nested formats expand to a bounded depth: a short date format that
  // names itself does not recurse forever.
  TFormatSettings loop = fs;
  // ddddd expands to ShortDateFormat, which here contains ddddd again. Each nested expansion adds
  // one bar, and the two bars expected show where it stops.
  loop.ShortDateFormat = "ddddd|";
  EXPECT_EQ(FormatDateTime("ddddd", stamp, loop), "||");
  // An unterminated quote runs to the end.
  EXPECT_EQ(FormatDateTime("yyyy 'abc", stamp, fs), "2024 abc");
  // Round trip through the text form.
  TDateTime back = 0;
  ASSERT_TRUE(TryStrToDateTime(DateTimeToStr(stamp, fs), back, fs));
  EXPECT_DOUBLE_EQ(back, stamp);
}

TEST(DateUtils, BadTextRaisesWithTheText)
{
  const struct {
    // This pointer type picks the overloads that take the text alone; a function with a defaulted
    // settings argument would not fit.
    TDateTime (*Parse)(const QString&);
    const char* Text;
    const char* Message;
  } cases[] = {
      {StrToDate, "31/31/2024", "'31/31/2024' is not a valid date"},
      {StrToDate, "", "'' is not a valid date"},
      {StrToTime, "25:00", "'25:00' is not a valid time"},
      {StrToTime, "12:3x", "'12:3x' is not a valid time"},
      {StrToDateTime, "2/9/2024 9:00 zz", "'2/9/2024 9:00 zz' is not a valid date and time"},
      {StrToDateTime, "yesterday", "'yesterday' is not a valid date and time"},
  };
  // Valid beginnings do not help: trailing characters as in 12:3x or 9:00 zz make the whole text
  // fail, and the message quotes it in full.
  for (const auto& c : cases) {
    try {
      c.Parse(QString::fromUtf8(c.Text));
      ADD_FAILURE() << "no error for " << c.Text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message().toStdString(), c.Message);
    }
  }
  EXPECT_EQ(StrToDateDef("nope", 7.0), 7.0);
  EXPECT_EQ(StrToTimeDef("nope", 0.5), 0.5);
  EXPECT_EQ(StrToDateTimeDef("nope", 1.0), 1.0);
  // A recognisable value, to show that a failed Try call leaves the output alone.
  TDateTime v = 42;
  EXPECT_FALSE(TryStrToDate("99999/1/1", v));
  EXPECT_EQ(v, 42);
}
