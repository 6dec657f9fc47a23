// The system function library through the binding contract: its
// registrations, a table of cases compared with Free Pascal, and the edge
// cases of its functions.
#include <QFile>
#include <QTemporaryDir>
#include <charconv>
#include <limits>
#include <map>

#include "LibraryTestSupport.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"
#include "script/zs_idisp.h"
#include "support/TestSupport.h"
#include "tests/support/ScriptedUI.h"

using namespace velmora;
using zslib::LibraryTest;

namespace {

// Parses with std::from_chars, which knows only "." as the decimal point and ignores the locale.
// Text it can't read leaves the result at 0, and anything after the number is ignored.
double Real(const QString& s)
{
  const QByteArray b = s.toLatin1();
  double v = 0;
  std::from_chars(b.constData(), b.constData() + b.size(), v);
  return v;
}

// Reads fixed columns and doesn't look at the separators between them: "2024-02-29 13:04:05.006"
// takes the year from column 0, the hour from 11 and the milliseconds from 20. Columns past the
// end of the text read as 0, so a date alone means midnight.
TDateTime Stamp(const QString& s)
{
  return ComposeDateTime(
      EncodeDate(s.mid(0, 4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt()),
      EncodeTime(s.mid(11, 2).toInt(), s.mid(14, 2).toInt(), s.mid(17, 2).toInt(), s.mid(20, 3).toInt()));
}

// A typed value written as kind:value, as the oracle reads it.
Variant Typed(const QString& field)
{
  // The field must not be empty. The value starts after the colon, so "f:-2.5" splits into kind f
  // and value "-2.5", and "s:" is an empty text.
  const QChar kind = field[0];
  const QString value = field.mid(2);
  if (kind == u'i') return value.toInt();
  // The width matters: i makes a 32-bit Variant and j a 64-bit one even for the same number, which
  // VarType can tell apart.
  if (kind == u'j') return value.toLongLong();
  if (kind == u'f') return Real(value);
  if (kind == u's') return value;
  if (kind == u'b') return value == u"1";
  if (kind == u'n') return Variant::Null();
  // Any other letter gives a default-constructed Variant, which is kept apart from the Null of
  // kind n.
  return Variant();
}

// Writes a truth value as "-1" or "0", the same spelling that BoolToStr gives without names for
// the values.
QString BoolText(const Variant& v)
{
  return v.AsBoolean() ? QStringLiteral("-1") : QStringLiteral("0");
}

}  // namespace

// Turns one table line into a library call and its result into text. The first column names the
// function, the others are converted to the argument types that function takes, and the result is
// brought to the spelling the oracle prints. A function added to the table needs a branch here.
class SysFuncs : public LibraryTest {
 protected:
  // Our answer for one line of the oracle table.
  QString Evaluate(const QStringList& f)
  {
    // An Exception raised by the library is an answer too: it becomes "ERR", so a failing call is
    // compared like any other result. Exceptions of other kinds pass through and fail the test.
    try {
      const QString& name = f[0];
      // Reads a column as Int64. Text that is not a number gives 0, and the column must be present
      // in the line.
      auto n = [&](int i) { return f[i].toLongLong(); };
      std::vector<Variant> back;
      if (name == u"Copy") return VarToStr(Call(name, {f[1], n(2), n(3)}));
      if (name == u"Pos") return VarToStr(Call(name, {f[1], f[2]}));
      // The comma operator runs the call first and only then reads the changed argument from back.
      // Delete changes its first argument, index 0, while Insert changes its second, index 1.
      if (name == u"Delete") return Call(name, {f[1], n(2), n(3)}, &back), VarToStr(back[0]);
      if (name == u"Insert") return Call(name, {f[1], f[2], n(3)}, &back), VarToStr(back[1]);
      if (name == u"Length") return VarToStr(Call(name, {f[1]}));
      if (name == u"Round" || name == u"Trunc") return VarToStr(Call(name, {Real(f[1])}));
      if (name == u"Int" || name == u"Frac") return FloatToStr(Call(name, {Real(f[1])}).AsDouble());
      if (name == u"DaysInMonth") return VarToStr(Call(name, {n(1), n(2)}));
      if (name == u"IsLeapYear") return BoolText(Call(name, {n(1)}));
      // The date comes from the script's own EncodeDate, so an invalid year, month or day ends as
      // "ERR" before DayOfWeek is called.
      if (name == u"DayOfWeek") return VarToStr(Call(name, {Call("EncodeDate", {n(1), n(2), n(3)})}));
      if (name == u"EncodeDate") return FloatToStr(Call(name, {n(1), n(2), n(3)}).AsDouble());
      if (name == u"DecodeDate") {
        // The zeros only fill the places of the var parameters. After the call back[0] is still
        // the date, and year, month and day stand at 1 to 3.
        Call(name, {Real(f[1]), 0, 0, 0}, &back);
        return QStringLiteral("%1 %2 %3").arg(VarToStr(back[1]), VarToStr(back[2]), VarToStr(back[3]));
      }
      if (name == u"BoolToStr") return VarToStr(Call(name, {f[1] == u"1"}));
      if (name == u"IntToStr") return VarToStr(Call(name, {n(1)}));
      if (name == u"FloatToStr") return VarToStr(Call(name, {Real(f[1])}));
      if (name == u"StrToInt") return VarToStr(Call(name, {f[1]}));
      if (name == u"StrToFloat") return FloatToStr(Call(name, {f[1]}).AsDouble());
      if (name == u"Format") {
        std::vector<Variant> args;
        // Columns from the third on are the typed arguments of the format text; a line without
        // them passes an empty array.
        for (int i = 2; i < f.size(); ++i)
          args.push_back(Typed(f[i]));
        return VarToStr(Call(name, {f[1], VarArrayOf(args)}));
      }
      if (name == u"FormatFloat") return VarToStr(Call(name, {f[1], Real(f[2])}));
      // The value goes in as a date Variant, not as a plain real, so the function sees the type a
      // script date has.
      if (name == u"FormatDateTime") return VarToStr(Call(name, {f[1], Variant::FromDate(Stamp(f[2]))}));
      if (name == u"FormatMaskText") return VarToStr(Call(name, {f[1], f[2]}));
      if (name == u"Trim" || name == u"Uppercase" || name == u"Lowercase")
        return VarToStr(Call(name, {f[1]}));
      if (name == u"CompareText") {
        // Only the sign is compared, because the size of a nonzero result carries no meaning: -3
        // and -1 both become -1.
        const int c = Call(name, {f[1], f[2]}).AsInteger();
        return QString::number(c < 0 ? -1 : c > 0 ? 1 : 0);
      }
      if (name == u"Ord") return VarToStr(Call(name, {f[1]}));
      if (name == u"Chr") return VarToStr(Call(name, {n(1)}));
      if (name == u"VarType" || name == u"VarToStr") return VarToStr(Call(name, {Typed(f[1])}));
      // A misspelled or unsupported name must fail the test here; the empty text returned after it
      // could otherwise match an empty answer.
      ADD_FAILURE() << "unknown function in table: " << name.toStdString();
      return QString();
    } catch (const Exception&) {
      return QStringLiteral("ERR");
    }
  }
};

// Compiles a small Pascal program, lets it answer the table of cases, and answers the same table
// through Evaluate. Answers are matched to cases by position alone, so both sides must walk the
// lines in the same order.
TEST_F(SysFuncs, AgreesWithFreePascal)
{
  if (!test::haveTool("fpc")) GTEST_SKIP() << "fpc is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString source = test::fixturePath("script/oracle/sysfuncs_oracle.pas");
  const QString table = test::fixturePath("script/oracle/sysfuncs_cases.txt");
  const QString program = dir.filePath("sysfuncs_oracle");
  // The unit output and the program both go into the temporary directory, so the fixture directory
  // stays unchanged and QTemporaryDir removes the results at the end.
  const auto build = test::runTool("fpc", {"-O-", "-v0", "-FU" + dir.path(), "-o" + program, source});
  ASSERT_EQ(build.exitCode, 0) << build.out.constData() << build.err.constData();
  const auto run = test::runTool(program, {table});
  ASSERT_EQ(run.exitCode, 0) << run.err.constData();
  const QStringList oracle = QString::fromUtf8(run.out).split(QLatin1Char('\n'));

  // Where our answer differs from Free Pascal's on purpose: a text kept in a
  // Variant is a Unicode string (varUString); an Integer that overflows is
  // an error instead of wrapping around; reals below 0.0001 take the
  // exponent form in general format, and %e carries 15 digits (the
  // platform's formatting, compared with Free Pascal in its own tests).
  const std::map<QString, QString> ourAnswers = {
      {"FloatToStr\t1E-5", "1E-5"},
      {"Format\t%.3f|%8.2f|%e\tf:3.14159\tf:-2.5\tf:12345.678", "3.142|   -2.50|1.23456780000000E+004"},
      {"VarType\ts:x", "258"},
      {"StrToInt\t2147483648", "ERR"},
  };

  QFile file(table);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  qsizetype index = 0;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw);
    // Blank lines and lines starting with "#" don't advance index, so the oracle must print
    // nothing for them; one extra line would shift the answers after it.
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    // Stops when the oracle gave fewer answers than there are cases, before the list is read past
    // its end.
    ASSERT_LT(index, oracle.size());
    const QString ours = Evaluate(line.split(QLatin1Char('\t')));
    // The key is the entire table line, tabs included. Changing such a line in the table means
    // changing its key in ourAnswers as well, or the case is compared with the oracle again.
    const auto known = ourAnswers.find(line);
    if (known != ourAnswers.end()) {
      EXPECT_EQ(ours.toStdString(), known->second.toStdString()) << "case: " << line.toStdString();
      // A listed difference must still be one. When the oracle starts to give our answer this
      // check fails, which shows that the entry is out of date.
      EXPECT_NE(oracle[index].toStdString(), known->second.toStdString())
          << "now agrees: " << line.toStdString();
    } else {
      EXPECT_EQ(ours.toStdString(), oracle[index].toStdString()) << "case: " << line.toStdString();
    }
    ++index;
  }
  // Without a lower limit a table that holds no cases would pass, since the loop would compare
  // nothing.
  EXPECT_GT(index, 100);
}

// Checks what the script finds by name once the modules are bound: types, constants, helpers and
// functions with their declarations and categories. The position of the first three modules is
// part of the contract; further modules may follow them.
TEST_F(SysFuncs, RegistersFirstWithCategoriesAndDeclarations)
{
  ASSERT_GE(zsBindingModuleClasses()->Count(), 3);
  EXPECT_EQ(zsBindingModuleClasses()->Items(0).Name, "TzsSysFunctions");
  EXPECT_EQ(zsBindingModuleClasses()->Items(1).Name, "TzsIniFilesModule");
  EXPECT_EQ(zsBindingModuleClasses()->Items(2).Name, "TzsClassesModule");

  // Types, in their order of registration, with their static types.
  const std::pair<const char*, TzsVarType> types[] = {
      {"Byte", fvtInt},
      {"Int64", fvtInt64},
      {"TAlphaColor", fvtInt},
      {"Boolean", fvtBool},
      {"Currency", fvtFloat},
      {"TDateTime", fvtFloat},
      {"Char", fvtChar},
      {"String", fvtString},
      {"Pointer", fvtVariant},
      {"Array", fvtArray},
      {"Constructor", fvtConstructor},
  };
  for (const auto& [name, typ] : types) {
    // The cast gives nullptr both for a name that is not found and for an item of another kind, so
    // the one assertion below covers both.
    auto* item = dynamic_cast<TzsTypeVariable*>(FScript->Find(name));
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(item->Typ(), typ) << name;
  }
  EXPECT_TRUE(FScript->Find("True")->Value().AsBoolean());
  // Found under another spelling than in the line above: names are looked up without regard to
  // case.
  EXPECT_TRUE(FScript->Find("TRUE")->IsReadOnly());
  // nil and Null are different values: nil reads as the integer 0, Null is a Null Variant.
  EXPECT_EQ(FScript->Find("nil")->Value().AsInteger(), 0);
  EXPECT_TRUE(FScript->Find("Null")->Value().IsNull());
  EXPECT_NE(dynamic_cast<TzsStringHelper*>(FScript->Find("__StringHelper")), nullptr);
  EXPECT_NE(dynamic_cast<TzsArrayHelper*>(FScript->Find("__ArrayHelper")), nullptr);
  EXPECT_EQ(VarToStr(FScript->Find("ExceptionMessage")->Value()), "");
  EXPECT_EQ(FScript->Find("varString")->Value().AsInteger(), 256);
  EXPECT_EQ(FScript->Find("varByRef")->Value().AsInteger(), 16384);
  // 4095 is $FFF, the low twelve bits. Masking with it removes a flag such as varByRef, 16384 or
  // $4000, and keeps a type code such as varString, 256 or $100.
  EXPECT_EQ(FScript->Find("varTypeMask")->Value().AsInteger(), 4095);

  const std::pair<const char*, const char*> functions[] = {
      {"BoolToStr", "function BoolToStr(B: Boolean): string;"},
      {"Inc", "procedure Inc(var i: Integer; incr: Integer = 1)"},
      {"VarToStr", "function VarToStr(v: Variant): String"},
      {"FormatMaskText", "function FormatMaskText(EditMask: string; Value: string): string"},
      {"DecodeTime", "procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)"},
      {"SetLength", "procedure SetLength(var S: Variant; L: Integer)"},
      {"Pi", "function Pi: Extended"},
      {"VarType", "function VarType(V: Variant): Integer"},
  };
  for (const auto& [name, syntax] : functions) {
    auto* method = dynamic_cast<TzsMethodHelper*>(FScript->Find(name));
    ASSERT_NE(method, nullptr) << name;
    // The declaration is kept exactly as registered: BoolToStr ends in a semicolon, the others in
    // this table don't.
    EXPECT_EQ(method->Syntax(), syntax);
    EXPECT_EQ(method->Description(), name);
  }
  const std::pair<const char*, const char*> categories[] = {
      {"IntToStr", "ctConv"}, {"VarToStr", "ctConv"}, {"Format", "ctFormat"}, {"Now", "ctDate"},
      {"Copy", "ctString"},   {"Round", "ctMath"},    {"VarType", "ctOther"},
  };
  for (const auto& [name, category] : categories)
    EXPECT_EQ(static_cast<TzsMethodHelper*>(FScript->Find(name))->Category(), category) << name;

  // Clear keeps what the bindings registered.
  FScript->Clear();
  EXPECT_NE(FScript->Find("IntToStr"), nullptr);
}

// Calls functions one by one with values at the limits of what they take. back receives the
// arguments as they stand after a call, and it is reused, so its checks must directly follow the
// call they belong to.
TEST_F(SysFuncs, EdgeCases)
{
  std::vector<Variant> back;
  EXPECT_EQ(VarToStr(Call("BoolToStr", {true})), "-1");
  EXPECT_TRUE(Call("StrToBool", {"true"}).AsBoolean());
  EXPECT_THROW(Call("StrToBool", {"maybe"}), Exception);

  // Halves go to the even neighbour: 2.5 gives 2 and -3.5 gives -4. The result is an Integer, so
  // 3e9, which is above 2147483647, raises an overflow instead of being cut.
  const Variant round = Call("Round", {2.5});
  EXPECT_EQ(round.VarType(), varInteger);
  EXPECT_EQ(round.AsInteger(), 2);
  EXPECT_EQ(Call("Round", {-3.5}).AsInteger(), -4);
  EXPECT_THROW(Call("Round", {3e9}), EIntOverflow);
  // Int drops the fraction but stays a real: 2.7 gives the Double 2.0. Abs likewise returns a
  // Double even for an integer argument.
  const Variant whole = Call("Int", {2.7});
  EXPECT_EQ(whole.VarType(), varDouble);
  EXPECT_EQ(whole.AsDouble(), 2.0);
  EXPECT_EQ(Call("Tan", {0.0}).AsDouble(), 0.0);
  EXPECT_EQ(Call("Abs", {-3}).VarType(), varDouble);
  EXPECT_THROW(Call("Sqrt", {-1.0}), EInvalidOp);
  // The logarithm has a pole at 0, reported as a division by zero, while the root of a negative
  // number is an invalid operation.
  EXPECT_THROW(Call("Ln", {0.0}), EZeroDivide);
  EXPECT_DOUBLE_EQ(Call("Pi").AsDouble(), 3.141592653589793);

  // A letter at the start or after a space becomes a capital and the others become small; leading
  // and double spaces stay as they are.
  EXPECT_EQ(VarToStr(Call("NameCase", {"hELLO wORLD"})), "Hello World");
  EXPECT_EQ(VarToStr(Call("NameCase", {" hELLO"})), " Hello");
  EXPECT_EQ(VarToStr(Call("NameCase", {"ab  cd"})), "Ab  Cd");
  // Case conversion keeps the length; CompareText uses the fixed collation.
  EXPECT_EQ(VarToStr(Call("Uppercase", {QString::fromUtf16(u"stra\u00dfe")})),
            QString::fromUtf16(u"STRA\u00dfE"));
  // The full Unicode lower case of U+0130 is an "i" plus a combining dot, two characters. Only the
  // "i" is kept, so the text keeps its length.
  EXPECT_EQ(VarToStr(Call("Lowercase", {QString::fromUtf16(u"\u0130X")})), QStringLiteral("ix"));
  EXPECT_EQ(VarToStr(Call("NameCase", {QString::fromUtf16(u"\u00dfa \u00e4B")})),
            QString::fromUtf16(u"\u00dfa \u00c4b"));
  // By code value U+00E4 would come after "b"; the collation puts it next to "a". The following
  // check shows that case makes no difference.
  EXPECT_LT(Call("CompareText", {QString::fromUtf16(u"\u00e4"), "b"}).AsInteger(), 0);
  EXPECT_EQ(Call("CompareText", {QString::fromUtf16(u"\u00e4"), QString::fromUtf16(u"\u00c4")}).AsInteger(),
            0);

  // 2000 is divisible by 400 and is a leap year; 1900 is divisible by 100 only and is not. A month
  // outside 1 to 12 gives 0 days and no exception.
  EXPECT_EQ(Call("DaysInMonth", {2000, 2}).AsInteger(), 29);
  EXPECT_EQ(Call("DaysInMonth", {1900, 2}).AsInteger(), 28);
  EXPECT_EQ(Call("DaysInMonth", {2000, 0}).AsInteger(), 0);
  EXPECT_EQ(Call("DaysInMonth", {2000, 13}).AsInteger(), 0);

  EXPECT_EQ(Call("Length", {VarArrayCreate({0, 4}, varVariant)}).AsInteger(), 5);
  // A number is measured by its text, so 12345 has length 5; an array with the bounds 0 to 4
  // counts its elements.
  EXPECT_EQ(Call("Length", {12345}).AsInteger(), 5);

  // The length is a count, so 3 elements from index 0 leave the upper bound at 2. A text is cut at
  // the end, or filled up with spaces when it grows.
  Call("SetLength", {VarArrayCreate({0, 4}, varVariant), 3}, &back);
  EXPECT_EQ(back[0].HighBound(1), 2);
  Call("SetLength", {"abcdef", 3}, &back);
  EXPECT_EQ(VarToStr(back[0]), "abc");
  Call("SetLength", {"ab", 4}, &back);
  EXPECT_EQ(VarToStr(back[0]), "ab  ");

  // With the second argument left out, Inc and Dec use a step of 1. The new value comes back
  // through the var parameter.
  Call("Inc", {5}, &back);
  EXPECT_EQ(back[0].AsInteger(), 6);
  Call("Inc", {5, 5}, &back);
  EXPECT_EQ(back[0].AsInteger(), 10);
  Call("Dec", {5}, &back);
  EXPECT_EQ(back[0].AsInteger(), 4);

  Call("DecodeTime", {Variant::FromDate(EncodeTime(13, 4, 5, 6)), 0, 0, 0, 0}, &back);
  // back[0] is the time passed in, so the hour stands at 1 and the milliseconds at 4. The parts
  // come back as Word, the type in the declaration.
  EXPECT_EQ(back[1].VarType(), varWord);
  EXPECT_EQ(back[1].AsInteger(), 13);
  EXPECT_EQ(back[4].AsInteger(), 6);
  EXPECT_EQ(Call("EncodeDate", {2024, 2, 29}).VarType(), varDate);
  EXPECT_THROW(Call("EncodeDate", {2023, 2, 29}), EConvertError);
  EXPECT_THROW(Call("EncodeTime", {24, 0, 0, 0}), EConvertError);

  // A fixed clock makes the results predictable: Date must return the whole days of this moment
  // and Time only the fraction of the day.
  SetClock([] { return EncodeDate(2026, 12, 16) + EncodeTime(9, 30, 0, 0); });
  EXPECT_EQ(Call("Now").VarType(), varDate);
  EXPECT_DOUBLE_EQ(Call("Date").AsDouble(), EncodeDate(2026, 12, 16));
  EXPECT_DOUBLE_EQ(Call("Time").AsDouble(), EncodeTime(9, 30, 0, 0));
  // The clock is shared by the process, so the fixed one must be taken out before other tests ask
  // for the time.
  SetClock({});

  EXPECT_TRUE(Call("ValidDate", {Variant::FromDate(EncodeDate(2026, 12, 16))}).AsBoolean());
  EXPECT_TRUE(Call("ValidDate", {DateToStr(EncodeDate(2026, 1, 31))}).AsBoolean());
  // 31 can't be a month, so this text is invalid whether the day or the month comes first.
  EXPECT_FALSE(Call("ValidDate", {"31/31/2026"}).AsBoolean());
  EXPECT_FALSE(Call("ValidInt", {"12x"}).AsBoolean());
  // A leading space is accepted in a number, while a letter after the digits is not.
  EXPECT_TRUE(Call("ValidInt", {" 12"}).AsBoolean());
  EXPECT_FALSE(Call("ValidFloat", {"1.2.3"}).AsBoolean());
  EXPECT_TRUE(Call("ValidFloat", {"1.5E3"}).AsBoolean());

  EXPECT_EQ(VarToStr(Call("ExtractFilePath", {"/tmp/dir/file.txt"})), "/tmp/dir/");
  // An empty text has no first character; the result is 0 and not an exception.
  EXPECT_EQ(Call("Ord", {""}).AsInteger(), 0);
  EXPECT_EQ(Call("VarType", {Call("VarArrayCreate", {VarArrayOf({0, 2}), varInteger})}).AsInteger(),
            varArray | varInteger);
  // Null becomes a string Variant, so the result can be used as text without a further check.
  EXPECT_TRUE(Call("VarToStr", {Variant::Null()}).IsString());

  try {
    Call("RaiseException", {"custom failure"});
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    // EXPECT_THROW would accept a derived class too; here the exact class name and the message are
    // checked.
    EXPECT_EQ(e.ClassName(), "Exception");
    EXPECT_EQ(e.Message(), "custom failure");
  }
  EXPECT_THROW(Call("StrToInt", {"12a"}), EConvertError);
  EXPECT_THROW(Call("StrToDate", {"no date"}), EConvertError);
}

// Positions and counts at the ends of the Int64 range are clipped, never
// wrapped (the sanitizer build aborts on a signed overflow).
TEST_F(SysFuncs, ExtremePositionsAndCounts)
{
  const qint64 least = std::numeric_limits<qint64>::min();
  const qint64 most = std::numeric_limits<qint64>::max();
  // A start before the text is moved to the first character and the count is not shortened for it,
  // so three characters still come back.
  EXPECT_EQ(VarToStr(Call("Copy", {"hello", least, 3})), "hel");
  EXPECT_EQ(VarToStr(Call("Copy", {"hello", most, 3})), "");
  // Start plus count would exceed the Int64 range here, so the count has to be limited to what is
  // left of the text.
  EXPECT_EQ(VarToStr(Call("Copy", {"hello", 2, most})), "ello");
  EXPECT_EQ(VarToStr(Call("Copy", {"hello", least, least})), "");
  std::vector<Variant> back;
  // Unlike Copy, Delete doesn't move a position before the text to its start: nothing is removed.
  Call("Delete", {"hello", least, 2}, &back);
  EXPECT_EQ(VarToStr(back[0]), "hello");
  Call("Delete", {"hello", 2, most}, &back);
  EXPECT_EQ(VarToStr(back[0]), "h");
  // Insert clips at both ends: a position before the text puts the new part in front, one behind
  // it appends.
  Call("Insert", {"x", "hello", least}, &back);
  EXPECT_EQ(VarToStr(back[1]), "xhello");
  Call("Insert", {"x", "hello", most}, &back);
  EXPECT_EQ(VarToStr(back[1]), "hellox");
}

TEST_F(SysFuncs, ShowMessageUsesTheUserInterface)
{
  // Must exist before the call, because the message is read back from the requests it recorded.
  // The number 42 is passed as an integer and arrives as text.
  test::ScriptedUI ui;
  Call("ShowMessage", {42});
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_EQ(ui->Requests()[0].Text, "42");
}

TEST_F(SysFuncs, RandomStaysInTheUnitInterval)
{
  Call("Randomize");
  // Randomize changes the sequence from run to run, so only the range can be checked: 0 may occur,
  // 1 may not.
  for (int i = 0; i < 100; ++i) {
    const double r = Call("Random").AsDouble();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
  }
}
