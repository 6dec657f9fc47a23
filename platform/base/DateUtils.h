// Dates and times as the platform keeps them: a real number of days since
// 30 December 1899, the fraction being the time of day (for negative values
// the fraction's absolute value). Calendar arithmetic, the clock, and the
// text forms that use the format settings.
#pragma once

#include <QString>
#include <functional>

#include "platform/base/SysUtils.h"

namespace velmora {

using TDateTime = double;

inline constexpr int HoursPerDay = 24;
inline constexpr int MinsPerDay = 24 * 60;
inline constexpr int SecsPerDay = MinsPerDay * 60;
inline constexpr qint64 MSecsPerDay = qint64(SecsPerDay) * 1000;

bool IsLeapYear(int year);
// Days of the month from the table 0, 31, 28, 31, ... indexed by month 0 to
// 12, plus one for February of a leap year; 0 for a month outside 0 to 12.
int DaysInMonth(int year, int month);

// Years 1 to 9999. EConvertError "Invalid argument to date encode".
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);
// Hours 0-23, minutes and seconds 0-59, milliseconds 0-999.
// EConvertError "Invalid argument to time encode".
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
// A date plus a time of day (subtracted for dates before 1899-12-30).
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Decoding rounds the value to whole milliseconds first. Values outside
// years 1 to 9999 decode to zeros (DecodeDate) and raise nothing.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);

// 1 for Sunday up to 7 for Saturday.
int DayOfWeek(TDateTime value);
// The same day `months` months later (the last day of the month when the
// month is shorter); the time of day is kept.
TDateTime IncMonth(TDateTime value, int months = 1);

// The clock: the current local date and time. Tests install a clock of
// their own; an empty function restores the real one.
using TClockFunction = std::function<TDateTime()>;
void SetClock(TClockFunction clock);
TDateTime Now();
TDateTime Date();  // today, no time
TDateTime Time();  // the current time, no date

// Text forms.
// FormatDateTime patterns: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt am/pm a/p ampm / : and quoted literals.
QString FormatDateTime(const QString& format, TDateTime value);
QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings);
QString DateToStr(TDateTime value);  // short date format
QString DateToStr(TDateTime value, const TFormatSettings& settings);
QString TimeToStr(TDateTime value);  // long time format
QString TimeToStr(TDateTime value, const TFormatSettings& settings);
// Short date and long time; the time is left out at midnight exactly.
QString DateTimeToStr(TDateTime value);
QString DateTimeToStr(TDateTime value, const TFormatSettings& settings);

// Parsing follows the order of day, month and year in the short date format
// and the date and time separators. EConvertError "'x' is not a valid date",
// "'x' is not a valid time", "'x' is not a valid date and time".
TDateTime StrToDate(const QString& text);
TDateTime StrToDate(const QString& text, const TFormatSettings& settings);
TDateTime StrToTime(const QString& text);
TDateTime StrToTime(const QString& text, const TFormatSettings& settings);
TDateTime StrToDateTime(const QString& text);
TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings);
bool TryStrToDate(const QString& text, TDateTime& result);
bool TryStrToDate(const QString& text, TDateTime& result, const TFormatSettings& settings);
bool TryStrToTime(const QString& text, TDateTime& result);
bool TryStrToTime(const QString& text, TDateTime& result, const TFormatSettings& settings);
bool TryStrToDateTime(const QString& text, TDateTime& result);
bool TryStrToDateTime(const QString& text, TDateTime& result, const TFormatSettings& settings);
TDateTime StrToDateDef(const QString& text, TDateTime defaultValue);
TDateTime StrToTimeDef(const QString& text, TDateTime defaultValue);
TDateTime StrToDateTimeDef(const QString& text, TDateTime defaultValue);

}  // namespace velmora
