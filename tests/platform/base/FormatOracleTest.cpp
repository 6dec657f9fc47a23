// Runs one table of formatting and parsing cases through our routines and
// through a small Free Pascal program compiled at test time, and compares
// the answers line by line. Where the two run-time libraries are known to
// differ, the table's answer is our explicit expectation below.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <charconv>
#include <map>

#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/MaskUtils.h"
#include "platform/base/SysUtils.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// std::from_chars always expects a point, so table numbers read the same whatever decimal
// separator a "set" line has chosen. The whole text must be used up: "1.5x" is reported as a table
// error instead of passing as 1.5.
double Real(const QString& s)
{
  const QByteArray b = s.toLatin1();
  double v = 0;
  const auto res = std::from_chars(b.constData(), b.constData() + b.size(), v);
  if (res.ec != std::errc() || res.ptr != b.constData() + b.size())
    ADD_FAILURE() << "bad real in table: " << b.constData();
  return v;
}

// A bad number fails the test but yields 0, so the remaining cases still run.
qint64 Int(const QString& s)
{
  bool ok = false;
  const qint64 v = s.toLongLong(&ok);
  if (!ok) ADD_FAILURE() << "bad integer in table: " << s.toStdString();
  return v;
}

// Reads fixed columns of "2024-02-09 15:04:05.123": the year at 0, the hour at 11, the
// milliseconds at 20. Columns past the end of the text give 0, so a date alone means midnight.
TDateTime Stamp(const QString& s)
{
  const TDateTime date = EncodeDate(s.mid(0, 4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
  const TDateTime time =
      EncodeTime(s.mid(11, 2).toInt(), s.mid(14, 2).toInt(), s.mid(17, 2).toInt(), s.mid(20, 3).toInt());
  return ComposeDateTime(date, time);
}

// Uses the default settings so that table arguments keep their notation after "set" lines. The
// StrToCurr operation in Evaluate, in contrast, follows the current settings.
Currency Curr(const QString& s)
{
  return StrToCurr(s, TFormatSettings::Defaults());
}

// N is deduced from the array, so one helper serves both month and day names. The assertion
// returns from this helper only: with a wrong number of names the old ones stay and the test goes
// on as failed.
template <size_t N>
void SetNames(std::array<QString, N>& names, const QString& list)
{
  const QStringList parts = list.split(QLatin1Char(','));
  ASSERT_EQ(parts.size(), qsizetype(N));
  for (size_t i = 0; i < N; ++i)
    names[i] = parts[i];
}

// Keys are the field names of TFormatSettings, and separators take the first character of the
// value. An unknown key is a failure, because the cases after it would otherwise be compared under
// the wrong settings.
void ApplySetting(TFormatSettings& fs, const QString& key, const QString& value)
{
  if (key == "DecimalSeparator")
    fs.DecimalSeparator = value[0];
  else if (key == "ThousandSeparator")
    fs.ThousandSeparator = value[0];
  else if (key == "DateSeparator")
    fs.DateSeparator = value[0];
  else if (key == "TimeSeparator")
    fs.TimeSeparator = value[0];
  else if (key == "ShortDateFormat")
    fs.ShortDateFormat = value;
  else if (key == "LongDateFormat")
    fs.LongDateFormat = value;
  else if (key == "ShortTimeFormat")
    fs.ShortTimeFormat = value;
  else if (key == "LongTimeFormat")
    fs.LongTimeFormat = value;
  else if (key == "TimeAMString")
    fs.TimeAMString = value;
  else if (key == "TimePMString")
    fs.TimePMString = value;
  else if (key == "CurrencyString")
    fs.CurrencyString = value;
  else if (key == "CurrencyFormat")
    fs.CurrencyFormat = quint8(value.toInt());
  else if (key == "NegCurrFormat")
    fs.NegCurrFormat = quint8(value.toInt());
  else if (key == "CurrencyDecimals")
    fs.CurrencyDecimals = quint8(value.toInt());
  else if (key == "TwoDigitYearCenturyWindow")
    fs.TwoDigitYearCenturyWindow = quint16(value.toInt());
  else if (key == "ShortMonthNames")
    SetNames(fs.ShortMonthNames, value);
  else if (key == "LongMonthNames")
    SetNames(fs.LongMonthNames, value);
  else if (key == "ShortDayNames")
    SetNames(fs.ShortDayNames, value);
  else if (key == "LongDayNames")
    SetNames(fs.LongDayNames, value);
  else
    ADD_FAILURE() << "unknown setting " << key.toStdString();
}

// An argument is a type letter, one separator character and the value, as in "f:1234.5". The
// letter matters because Format checks the type of an argument against its specifier: "i" gives an
// int, "j" a 64-bit integer, and a letter without a case of its own gives text.
FormatArg Arg(const QString& spec)
{
  const QString value = spec.mid(2);
  switch (spec[0].unicode()) {
    case u'i':
      return FormatArg(int(Int(value)));
    case u'j':
      return FormatArg(Int(value));
    case u'f':
      return FormatArg(Real(value));
    case u'c':
      return FormatArg(Curr(value));
    default:
      return FormatArg(value);
  }
}

// Field 0 names the operation and the others are its arguments. Each result is turned into text,
// since answers are compared as lines, and a conversion error becomes the answer "EConvertError".
// Other exceptions are not caught and end the test.
QString Evaluate(const QStringList& f)
{
  const QString& op = f[0];
  try {
    if (op == "FormatFloat") return FormatFloat(f[1], Real(f[2]));
    if (op == "FloatToStr") return FloatToStr(Real(f[1]));
    // The table gives the float format as a number, so these cases depend on the order of the
    // values in TFloatFormat.
    if (op == "FloatToStrF")
      return FloatToStrF(Real(f[1]), TFloatFormat(Int(f[2])), int(Int(f[3])), int(Int(f[4])));
    if (op == "CurrToStr") return CurrToStr(Curr(f[1]));
    if (op == "IntToHex") return IntToHex(Int(f[1]), int(Int(f[2])));
    if (op == "Format") {
      std::vector<FormatArg> args;
      for (qsizetype i = 2; i < f.size(); ++i)
        args.push_back(Arg(f[i]));
      return Format(f[1], args);
    }
    if (op == "FormatDateTime") return FormatDateTime(f[1], Stamp(f[2]));
    if (op == "DateTimeToStr") return DateTimeToStr(Stamp(f[1]));
    if (op == "DateToStr") return DateToStr(Stamp(f[1]));
    if (op == "TimeToStr") return TimeToStr(Stamp(f[1]));
    if (op == "FormatMaskText") return FormatMaskText(f[1], f[2]);
    if (op == "StrToInt") return IntToStr(StrToInt(f[1]));
    if (op == "StrToInt64") return IntToStr(StrToInt64(f[1]));
    if (op == "StrToFloat") return FloatToStrF(StrToFloat(f[1]), ffExponent, 15, 3);
    if (op == "StrToCurr") return CurrToStr(StrToCurr(f[1]));
    // Prints the time as well, although only a date was parsed, so that an unwanted fraction of a
    // day would show up.
    if (op == "StrToDate") return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", StrToDate(f[1]));
    if (op == "StrToTime") return FormatDateTime("hh:nn:ss.zzz", StrToTime(f[1]));
    if (op == "StrToDateTime") return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", StrToDateTime(f[1]));
    if (op == "EncodeDate") return FloatToStr(EncodeDate(int(Int(f[1])), int(Int(f[2])), int(Int(f[3]))));
  } catch (const EConvertError&) {
    return QStringLiteral("EConvertError");
  }
  ADD_FAILURE() << "unknown operation " << op.toStdString();
  return {};
}

// Restores the process-wide settings when a test ends.
class SettingsGuard {
 public:
  // FormatSettings() refers to the shared settings, while FSaved is a full copy, so later changes
  // do not reach it. The destructor also runs when an assertion leaves the test early.
  SettingsGuard() : FSaved(FormatSettings()) {}
  ~SettingsGuard() { FormatSettings() = FSaved; }

 private:
  TFormatSettings FSaved;
};

}  // namespace

TEST(FormatOracle, AgreesWithFreePascal)
{
  if (!test::haveTool("fpc")) GTEST_SKIP() << "fpc is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString source = test::fixturePath("platform/base/oracle/format_oracle.pas");
  const QString table = test::fixturePath("platform/base/oracle/format_cases.tsv");
  const QString program = dir.filePath("format_oracle");
  // Both the unit output and the program go to the temporary folder, so nothing is written next to
  // the fixtures.
  const auto build = test::runTool("fpc", {"-O-", "-v0", "-FU" + dir.path(), "-o" + program, source});
  ASSERT_EQ(build.exitCode, 0) << build.out.constData() << build.err.constData();
  const auto run = test::runTool(program, {table});
  ASSERT_EQ(run.exitCode, 0) << run.err.constData();
  // Line n of the output answers case n of the table; there are no keys to match them by.
  const QStringList oracle = QString::fromUtf8(run.out).split(QLatin1Char('\n'));

  // Cases where the platform's answer differs from Free Pascal's: an empty
  // negative section falls back to the first one; fixed formats beyond the
  // precision and reals below 0.0001 in general form use the exponent form;
  // %e and %g carry 15 digits and three exponent digits; bad specifiers and
  // integer overflow raise; literal letters of date formats keep their case.
  const std::map<QString, QString> platformAnswers = {
      {"FormatFloat\t#,##0.00;;Zero\t-5", "-5.00"},
      {"FormatFloat\t0.00;;Zero\t-0.001", "-0.00"},
      {"FloatToStrF\t12345678\t2\t4\t2", "1.235E7"},
      {"FloatToStrF\t1e+20\t2\t15\t2", "1E20"},
      {"FloatToStrF\t1e+20\t3\t15\t2", "1E20"},
      {"FloatToStrF\t1.2345e-05\t0\t15\t0", "1.2345E-5"},
      {"Format\t%e\tf:1234.5", "1.23450000000000E+003"},
      {"Format\t%g\tf:0.00001", "1E-005"},
      {"Format\t%g\tf:1e20", "1E020"},
      {"Format\t%.3g\tf:1234.5", "1.23E003"},
      {"Format\t%z\ti:1", "EConvertError"},
      {"Format\tabc%", "EConvertError"},
      {"FormatDateTime\tx d y\t2024-02-09 15:04:05.123", "x 9 24"},
      {"StrToInt\t2147483648", "EConvertError"},
  };

  QFile file(table);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Must exist before the loop, whose "set" lines change the settings of the whole process.
  SettingsGuard guard;
  // Advances for evaluated cases only. Comments, blank lines and "set" lines take no answer;
  // counting one of them would shift all later comparisons.
  qsizetype index = 0;
  int compared = 0;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw);
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    const QStringList fields = line.split(QLatin1Char('\t'));
    // A setting holds for all cases after it, so moving lines in the table can change their
    // answers.
    if (fields[0] == "set") {
      ApplySetting(FormatSettings(), fields[1], fields[2]);
      continue;
    }
    // Stops when the program gave fewer lines than there are cases, before the list is read past
    // its end.
    ASSERT_LT(index, oracle.size());
    const QString ours = Evaluate(fields);
    // The key is the complete table line including its tabs. When a case is edited in the table,
    // its key must be changed too, or the case is compared with Free Pascal again.
    const auto known = platformAnswers.find(line);
    if (known != platformAnswers.end()) {
      EXPECT_EQ(ours.toStdString(), known->second.toStdString()) << "case: " << line.toStdString();
      // Keeps the list of exceptions honest: an entry must still differ from Free Pascal. For
      // "StrToInt 2147483648", one more than an int can hold, we expect an error and the oracle
      // must print something else.
      EXPECT_NE(oracle[index].toStdString(), known->second.toStdString())
          << "Free Pascal now agrees with the platform: " << line.toStdString();
    } else {
      EXPECT_EQ(ours.toStdString(), oracle[index].toStdString()) << "case: " << line.toStdString();
    }
    ++index;
    ++compared;
  }
  // Catches a table that was emptied or cut short, which would otherwise pass with hardly anything
  // compared.
  EXPECT_GT(compared, 200);
}
