/*
 * Checks the Variant value type from construction through conversion, arithmetic, comparison and
 * arrays to shared interfaces. Many checks turn a result into one text holding its kind and its
 * value, or the class of the exception raised, so a right number of the wrong kind still fails.
 * The larger rule sets are tables of cases run through a loop that prints the operands on failure.
 * Conversions to and from text read process-wide format settings; the one test that changes them
 * puts them back, because the other expectations are written for the defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Variant.h"

using namespace velmora;

namespace {

// "Kind:text" of a value, or "!ExceptionClass" of what computing it raised.
template <typename F>
std::string Eval(F&& compute)
{
  try {
    // The operation under test has to run inside the callable. Computed by the caller beforehand,
    // its exception would escape this try and never become text.
    const Variant v = compute();
    // An array has no single text, so only its kind is shown. Null and Empty also leave nothing
    // after the colon, as in "Null:", and the kind tells them apart.
    return (VarTypeAsText(v.VarType()) + QLatin1Char(':') + (v.IsArray() ? QString() : VarToStr(v)))
        .toStdString();
  } catch (const Exception& e) {
    return "!" + e.ClassName().toStdString();
  }
}

// The lambda returns a copy, so the caller's value stays untouched, and an exception raised while
// formatting it becomes text as well.
std::string Show(const Variant& v)
{
  return Eval([&] { return v; });
}

// Restores the process-wide format settings when a test changed them.
struct VariantSettingsGuard {
  // Copied when the guard is created, so the guard must be declared before the first change. The
  // destructor restores it even if the test ends early through a failed check or an exception.
  TFormatSettings Saved = FormatSettings();
  ~VariantSettingsGuard() { FormatSettings() = Saved; }
};

// Keeps four decimals as an integer scaled by 10000, so 1.5 is held as 15000. A value whose scaled
// form does not fit 64 bits raises EVariantOverflowError.
Variant VariantCur(double v)
{
  return Variant::FromCurrency(v);
}

Variant N()
{
  return Variant::Null();
}

}  // namespace

TEST(Variant, KindCodesAreThePlatformsCodes)
{
  // varArray (8192) and varByRef (16384) are single bits above varTypeMask (4095), so they can be
  // joined to an element kind with "or": varArray | varInteger is 8195 and masks back to 3.
  const std::vector<std::pair<TVarType, int>> codes = {
      {varEmpty, 0},    {varNull, 1},     {varSmallint, 2},  {varInteger, 3},   {varSingle, 4},
      {varDouble, 5},   {varCurrency, 6}, {varDate, 7},      {varOleStr, 8},    {varDispatch, 9},
      {varError, 10},   {varBoolean, 11}, {varVariant, 12},  {varUnknown, 13},  {varShortInt, 16},
      {varByte, 17},    {varWord, 18},    {varLongWord, 19}, {varInt64, 20},    {varUInt64, 21},
      {varStrArg, 72},  {varString, 256}, {varAny, 257},     {varUString, 258}, {varTypeMask, 4095},
      {varArray, 8192}, {varByRef, 16384}};
  for (const auto& [code, value] : codes)
    EXPECT_EQ(code, value) << VarTypeAsText(code).toStdString();
}

TEST(Variant, KindsOfConstructedValues)
{
  // The C++ type of the argument picks the kind, not the size of the value: 1, 1u and 1ULL give
  // three different kinds.
  const std::vector<std::pair<Variant, TVarType>> cases = {
      {Variant(), varEmpty},
      {N(), varNull},
      {Variant(short(1)), varSmallint},
      {Variant(2147483647), varInteger},
      {Variant(2147483648LL), varInt64},
      {Variant(1.5f), varSingle},
      {Variant(1.5), varDouble},
      {VariantCur(1.5), varCurrency},
      {Variant(Currency::FromScaled(15000)), varCurrency},
      {Variant::FromDate(43831), varDate},
      {Variant::FromOleStr(QStringLiteral("o")), varOleStr},
      {Variant::FromError(-2147352572), varError},
      {Variant(true), varBoolean},
      {Variant(static_cast<signed char>(-1)), varShortInt},
      {Variant(static_cast<unsigned char>(1)), varByte},
      {Variant(static_cast<unsigned short>(1)), varWord},
      {Variant(1u), varLongWord},
      {Variant(1ULL), varUInt64},
      {Variant::FromAnsiString(QStringLiteral("a")), varString},
      {Variant(QStringLiteral("u")), varUString},
      {Variant("literal"), varUString},
      {VarArrayCreate({0, 1}, varInteger), TVarType(varArray | varInteger)},
      {VarArrayOf({1, 2}), TVarType(varArray | varVariant)},
  };
  for (const auto& [v, kind] : cases)
    EXPECT_EQ(VarType(v), kind) << VarTypeAsText(kind).toStdString();
  // Character types become texts of one character, while signed char and unsigned char above count
  // as small integers. The expected bytes C3 A9 are the UTF-8 form of U+00E9.
  EXPECT_EQ(Show(Variant('A')), "UnicodeString:A");
  EXPECT_EQ(Show(Variant(u'\u00e9')), "UnicodeString:\xC3\xA9");
  EXPECT_EQ(Show(Variant(QChar(u'z'))), "UnicodeString:z");
  // C++ converts any object pointer to bool implicitly, so a bool constructor open to that
  // conversion would quietly store True. TObject* is the accepted exception, and only when not
  // const.
  static_assert(!std::is_constructible_v<Variant, int*>, "a pointer must not become a Boolean");
  static_assert(!std::is_constructible_v<Variant, const TObject*>);
  static_assert(std::is_constructible_v<Variant, TObject*>);
  EXPECT_TRUE(VarIsEmpty(Variant()));
  EXPECT_TRUE(VarIsNull(N()));
  EXPECT_FALSE(VarIsNull(Variant()));
  // An array without elements is still an array, not Empty.
  EXPECT_TRUE(VarIsArray(VarArrayOf({})));
}

TEST(Variant, CopiesAreIndependentValues)
{
  Variant s(QStringLiteral("abc"));
  Variant t = s;
  // Assigning the joined text back to t must leave s alone, even if both held the same text
  // storage before.
  t = t + Variant("d");
  EXPECT_EQ(VarToStr(s), QStringLiteral("abc"));
  EXPECT_EQ(VarToStr(t), QStringLiteral("abcd"));

  Variant moved = std::move(t);
  EXPECT_EQ(VarToStr(moved), QStringLiteral("abcd"));
  EXPECT_TRUE(t.IsEmpty());  // NOLINT(bugprone-use-after-move): a moved-from Variant is Empty

  Variant self = moved;
  // Assignment must cope with source and target being the same object: releasing the old content
  // before copying would lose the text.
  self = self;
  EXPECT_EQ(VarToStr(self), QStringLiteral("abcd"));
  self = Variant(5);
  EXPECT_EQ(self.AsInteger(), 5);
}

// Conversions between kinds with the default format settings.
TEST(Variant, ConversionTable)
{
  struct Case {
    Variant Value;
    TVarType To;
    // In the format of Eval: kind and text, or "!" and the exception class.
    std::string Expected;
  };
  // Rules the rows pin down: halves go to the even neighbour (2.5 gives 2, 3.5 gives 4, the date
  // 43831.5 gives 43832), True is -1 as a number, and any nonzero number is True. Empty converts
  // to the zero or empty value of the target, while Null converts only to varNull and varVariant
  // here. A value out of range raises the overflow error, and one that cannot be read as the
  // target raises the cast error.
  const std::vector<Case> cases = {
      // text -> number, Boolean, date
      {Variant("42"), varInteger, "Integer:42"},
      {Variant("-42"), varInt64, "Int64:-42"},
      {Variant("$FF"), varInteger, "Integer:255"},
      {Variant("2.5"), varInteger, "Integer:2"},  // a real text rounds half to even
      {Variant("3.5"), varInteger, "Integer:4"},
      {Variant("1.5"), varDouble, "Double:1.5"},
      {Variant("1e3"), varDouble, "Double:1000"},
      {Variant("abc"), varDouble, "!EVariantTypeCastError"},
      {Variant(""), varInteger, "!EVariantTypeCastError"},
      {Variant("true"), varBoolean, "Boolean:True"},
      {Variant("False"), varBoolean, "Boolean:False"},
      {Variant("0"), varBoolean, "Boolean:False"},
      {Variant("2"), varBoolean, "Boolean:True"},
      {Variant("yes"), varBoolean, "!EVariantTypeCastError"},
      {Variant("1.23456"), varCurrency, "Currency:1.2346"},
      {Variant("3000000000"), varInteger, "!EVariantOverflowError"},
      {Variant("300"), varByte, "!EVariantOverflowError"},
      {Variant("18446744073709551615"), varUInt64, "UInt64:18446744073709551615"},
      // number -> text
      {Variant(12345), varUString, "UnicodeString:12345"},
      {Variant(-0.5), varUString, "UnicodeString:-0.5"},
      {Variant(0.1), varOleStr, "OleStr:0.1"},
      {Variant(1e15), varUString, "UnicodeString:1E15"},
      {Variant(0.1f), varUString, "UnicodeString:0.1"},  // a Single prints its own digits
      {VariantCur(2.5), varString, "String:2.5"},
      {Variant(true), varUString, "UnicodeString:True"},
      {Variant(false), varUString, "UnicodeString:False"},
      // number <-> Boolean
      {Variant(true), varInteger, "Integer:-1"},
      {Variant(false), varInteger, "Integer:0"},
      {Variant(true), varDouble, "Double:-1"},
      {Variant(true), varCurrency, "Currency:-1"},
      {Variant(5), varBoolean, "Boolean:True"},
      {Variant(0.0), varBoolean, "Boolean:False"},
      {VariantCur(0.0001), varBoolean, "Boolean:True"},
      // reals -> integers: half to even, range checked
      {Variant(2.5), varInteger, "Integer:2"},
      {Variant(-2.5), varInteger, "Integer:-2"},
      {Variant(3.5), varSmallint, "Smallint:4"},
      {VariantCur(2.5), varInteger, "Integer:2"},
      {VariantCur(3.5), varInt64, "Int64:4"},
      {VariantCur(-3.5), varInt64, "Int64:-4"},
      {Variant(2147483647.0), varInteger, "Integer:2147483647"},
      {Variant(2147483648.0), varInteger, "!EVariantOverflowError"},
      {Variant(2147483648LL), varInteger, "!EVariantOverflowError"},
      {Variant(2147483648LL), varDouble, "Double:2147483648"},
      {Variant(std::numeric_limits<double>::quiet_NaN()), varInteger, "!EVariantOverflowError"},
      {Variant(-1), varLongWord, "!EVariantOverflowError"},
      {Variant(-1), varUInt64, "!EVariantOverflowError"},
      {Variant(70000), varWord, "!EVariantOverflowError"},
      {Variant(1e300), varSingle, "!EVariantOverflowError"},
      {Variant(1e300), varCurrency, "!EVariantOverflowError"},
      // dates
      {Variant::FromDate(43831.75), varDouble, "Double:43831.75"},
      {Variant(43831), varDate, "Date:1/1/2020"},
      {Variant::FromDate(43831.5), varInteger, "Integer:43832"},
      // Empty and Null
      {Variant(), varInteger, "Integer:0"},
      {Variant(), varDouble, "Double:0"},
      {Variant(), varBoolean, "Boolean:False"},
      {Variant(), varUString, "UnicodeString:"},
      {Variant(), varNull, "!EVariantTypeCastError"},
      {N(), varInteger, "!EVariantTypeCastError"},
      {N(), varUString, "!EVariantTypeCastError"},
      {N(), varBoolean, "!EVariantTypeCastError"},
      {N(), varVariant, "Null:"},
      {N(), varNull, "Null:"},
      // kinds that do not convert
      {Variant::FromError(5), varInteger, "!EVariantTypeCastError"},
      {Variant(5), varError, "!EVariantTypeCastError"},
      {Variant(5), varDispatch, "!EVariantTypeCastError"},
      {VarArrayOf({1}), varInteger, "!EVariantTypeCastError"},
      {Variant(5), TVarType(varArray | varInteger), "!EVariantTypeCastError"},
  };
  // The conversion runs inside the lambda, so a row that expects an exception is compared like the
  // others.
  for (const Case& c : cases)
    EXPECT_EQ(Eval([&] { return c.Value.AsType(c.To); }), c.Expected)
        << Show(c.Value) << " as " << VarTypeAsText(c.To).toStdString();
}

TEST(Variant, CastErrorMessagesNameBothKinds)
{
  try {
    N().AsInteger();
    // Reached only if the line above did not raise. FAIL() records the failure and returns from
    // the test, so the later messages are then not checked.
    FAIL();
  } catch (const EVariantTypeCastError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
  }
  try {
    Variant("abc").AsDouble();
    FAIL();
  } catch (const EVariantTypeCastError& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("Could not convert variant of type (UnicodeString) into type (Double)"));
  }
  try {
    Variant(5000000000LL).AsInteger();
    FAIL();
  } catch (const EVariantOverflowError& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("Overflow while converting variant of type (Int64) into type (Integer)"));
  }
  // The array bit is shown as the prefix "Array of" before the name of the element kind.
  EXPECT_EQ(VarTypeAsText(varArray | varVariant), QStringLiteral("Array of Variant"));
}

// VarToStr is the lenient way to a text and AsString the strict one: for Null the first gives an
// empty text and the second raises.
TEST(Variant, VarToStrGivesEmptyTextForNull)
{
  EXPECT_EQ(VarToStr(N()), QString());
  EXPECT_EQ(VarToStr(Variant()), QString());
  EXPECT_THROW(N().AsString(), EVariantTypeCastError);
}

TEST(Variant, TextConversionsFollowTheFormatSettings)
{
  // Must come before the assignments below, since it saves the settings as they are at this point.
  VariantSettingsGuard guard;
  FormatSettings().DecimalSeparator = u',';
  FormatSettings().ShortDateFormat = QStringLiteral("dd.mm.yyyy");
  // Minutes are "nn" in a time mask; "mm" in the date mask above is the month.
  FormatSettings().LongTimeFormat = QStringLiteral("hh:nn:ss");
  FormatSettings().DateSeparator = u'.';

  EXPECT_EQ(VarToStr(Variant(1.5)), QStringLiteral("1,5"));
  EXPECT_EQ(Variant("2,25").AsDouble(), 2.25);
  // There is no fallback to the point: once the comma is the decimal separator, "2.25" is not a
  // number.
  EXPECT_THROW(Variant("2.25").AsDouble(), EVariantTypeCastError);
  EXPECT_EQ(VarToStr(VariantCur(1.23456)), QStringLiteral("1,2346"));
  EXPECT_EQ(Variant("1,5").AsCurrencyScaled(), 15000);

  // A date-time is a count of days with the time of day as its fraction, so the two parts are
  // simply added.
  const TDateTime when = EncodeDate(2020, 1, 2) + EncodeTime(13, 4, 5, 0);
  const Variant date = Variant::FromDate(when);
  EXPECT_EQ(VarToStr(date), QStringLiteral("02.01.2020 13:04:05"));
  EXPECT_EQ(VarToStr(date), DateTimeToStr(when));
  // At midnight the time part is left out of the text, so a pure date prints without 00:00:00.
  EXPECT_EQ(VarToStr(Variant::FromDate(EncodeDate(2020, 1, 2))), QStringLiteral("02.01.2020"));
  // The time is a binary fraction of a day, so reading it back may differ in the last bits;
  // EXPECT_DOUBLE_EQ allows for that.
  EXPECT_DOUBLE_EQ(Variant("02.01.2020 13:04:05").AsDate(), when);
  EXPECT_EQ(Show(Variant("02.01.2020").AsType(varDate)), "Date:02.01.2020");
  EXPECT_EQ(Eval([] { return Variant("32.01.2020").AsType(varDate); }), "!EVariantTypeCastError");
  // A text compared with a date is read as a date.
  EXPECT_TRUE(Variant::FromDate(EncodeDate(2020, 1, 2)) == Variant("02.01.2020"));
  EXPECT_TRUE(Variant::FromDate(EncodeDate(2020, 1, 2)) < Variant("03.01.2020"));
  // Text and numbers round-trip through the settings.
  for (double d : {0.1, -123.456, 1e-5, 3.0, 123456789012.5})
    EXPECT_EQ(Variant(VarToStr(Variant(d))).AsDouble(), d);
}

TEST(Variant, CurrencyScaling)
{
  // 1.23456 times 10000 is 12345.6, which rounds to 12346.
  EXPECT_EQ(VariantCur(1.23456).AsCurrencyScaled(), 12346);
  EXPECT_EQ(VariantCur(1.23455).AsCurrencyScaled(), 12346);  // the double just above ...55
  EXPECT_EQ(VariantCur(0.00015).AsCurrencyScaled(), 1);      // the double just below ...15
  EXPECT_EQ(VariantCur(0.03125).AsCurrencyScaled(), 312);    // exactly 312.5: halves go to even
  EXPECT_EQ(VariantCur(0.09375).AsCurrencyScaled(), 938);
  EXPECT_EQ(Variant(0.03125).AsCurrencyScaled(), 312);
  EXPECT_EQ(VariantCur(-1.5).AsCurrency().Scaled, -15000);
  EXPECT_EQ(Variant(7).AsCurrencyScaled(), 70000);
  // Close to the upper end: the scaled value must stay within 9223372036854775807. The next check,
  // 1e15, would need 1e19 and raises.
  EXPECT_EQ(VariantCur(922337203685477.0).AsCurrencyScaled(), 9223372036854770000LL);
  EXPECT_THROW(VariantCur(1e15), EVariantOverflowError);

  // Both factors carry the scale, so their product has it twice and is divided by 10000 once:
  // 15000 * 15000 = 225000000 gives 22500, which is 2.25. That division is where the next two
  // products round: 1 * 5000 leaves 0.5 and goes to 0, 3 * 5000 leaves 1.5 and goes to 2.
  EXPECT_EQ(Show(VariantCur(1.5) * VariantCur(1.5)), "Currency:2.25");
  EXPECT_EQ(Show(VariantCur(0.0001) * VariantCur(0.5)), "Currency:0");       // 0.00005 rounds to even
  EXPECT_EQ(Show(VariantCur(0.0003) * VariantCur(0.5)), "Currency:0.0002");  // 0.00015 rounds to even
  EXPECT_EQ(Show(VariantCur(0.1) + VariantCur(0.2)), "Currency:0.3");        // exact, unlike doubles
  EXPECT_EQ(Show(VariantCur(10) / VariantCur(4)), "Double:2.5");             // "/" is always real
  EXPECT_EQ(Show(VariantCur(1.5) + Variant("2.25")), "Currency:3.75");
  // Currency raises when its 64 bits overflow. It does not move on to Double as Int64 arithmetic
  // does.
  EXPECT_EQ(
      Eval([] { return Variant::FromCurrencyScaled(std::numeric_limits<qint64>::max()) + VariantCur(1); }),
      "!EVariantOverflowError");
  EXPECT_EQ(Eval([] { return Variant::FromCurrencyScaled(std::numeric_limits<qint64>::max()) * Variant(2); }),
            "!EVariantOverflowError");
}

TEST(Variant, Int64Limits)
{
  EXPECT_EQ(Show(Variant(2147483647)), "Integer:2147483647");
  // Integer results that leave 32 bits widen to Int64 instead of wrapping round.
  EXPECT_EQ(Show(Variant(2147483647) + Variant(1)), "Int64:2147483648");
  // The lowest Integer is written as -2147483647 - 1 because 2147483648 does not fit an int, so
  // the literal -2147483648 would have a wider type and give another kind.
  EXPECT_EQ(Show(Variant(-2147483647 - 1) - Variant(1)), "Int64:-2147483649");
  EXPECT_EQ(Show(-Variant(-2147483647 - 1)), "Int64:2147483648");
  // 65536 * 32768 is 2147483648, one more than an Integer holds; with 32767 in the next line the
  // product still fits and the kind stays Integer.
  EXPECT_EQ(Show(Variant(65536) * Variant(32768)), "Int64:2147483648");
  EXPECT_EQ(Show(Variant(65536) * Variant(32767)), "Integer:2147418112");
  // Dividing the lowest int by -1 overflows in C++, which is undefined behaviour, so the quotient
  // has to be formed in a wider type.
  EXPECT_EQ(Show(VarIntDiv(Variant(-2147483647 - 1), Variant(-1))), "Int64:2147483648");
  // Int64 operands keep the Int64 kind even for small results ...
  EXPECT_EQ(Show(Variant(5LL) - Variant(4)), "Int64:1");
  // ... and go to Double where Int64 would overflow.
  EXPECT_EQ(Show(Variant(std::numeric_limits<qint64>::max()) + Variant(1)), "Double:9.22337203685478E18");
  // The negated minimum is 2 to the power 63, one above the Int64 maximum, so it becomes a Double.
  // The text shows 15 significant digits, hence the rounded 478 at the end.
  EXPECT_EQ(Show(-Variant(std::numeric_limits<qint64>::min())), "Double:9.22337203685478E18");
  EXPECT_EQ(Show(Variant(std::numeric_limits<qint64>::max()).AsType(varDouble)),
            "Double:9.22337203685478E18");
  EXPECT_EQ(Variant(std::numeric_limits<qint64>::max()).AsInt64(), std::numeric_limits<qint64>::max());
  EXPECT_THROW(Variant(9.3e18).AsInt64(), EVariantOverflowError);
  EXPECT_THROW(Variant(std::numeric_limits<quint64>::max()).AsInt64(), EVariantOverflowError);
  // The UInt64 maximum does not fit Int64 either, so the sum is formed as a Double although adding
  // 0 changes nothing.
  EXPECT_EQ(Show(Variant(std::numeric_limits<quint64>::max()) + Variant(0)), "Double:1.84467440737096E19");
}

// Where our rules differ from Free Pascal's (see VariantOracleTest.cpp).
TEST(Variant, EmptyAndOwnRulesInArithmetic)
{
  // Empty takes the neutral value that suits its partner: 0 beside a number, an empty text beside
  // a text. Two Empty operands give the Integer 0.
  EXPECT_EQ(Show(Variant() + Variant(5)), "Integer:5");
  EXPECT_EQ(Show(Variant(5) - Variant()), "Integer:5");
  EXPECT_EQ(Show(Variant() + Variant()), "Integer:0");
  EXPECT_EQ(Show(Variant() + Variant("x")), "UnicodeString:x");
  EXPECT_EQ(Show(Variant() * Variant(2.5)), "Double:0");
  // Empty counts as 0 here, and inverting all bits of 0 gives -1.
  EXPECT_EQ(Show(VarNot(Variant())), "Integer:-1");
  EXPECT_EQ(Show(-Variant()), "Integer:0");
  EXPECT_EQ(Show(-Variant(true)), "Integer:1");
  EXPECT_EQ(Show(Variant(true) + Variant(true)), "Integer:-2");
  // Adding two Singles widens to Double, while negating one in the next line keeps the kind.
  EXPECT_EQ(Show(Variant(1.5f) + Variant(1.5f)), "Double:3");
  EXPECT_EQ(Show(-Variant(1.5f)), "Single:-1.5");
  EXPECT_EQ(Show(Variant::FromDate(10) * Variant(2)), "Double:20");
  EXPECT_EQ(Show(Variant::FromDate(10) / Variant(4)), "Double:2.5");
  // Joining texts of different kinds picks the wider one: UnicodeString wins over OleStr, and
  // OleStr over String. Equal kinds keep theirs.
  EXPECT_EQ(Show(Variant::FromOleStr("a") + Variant("b")), "UnicodeString:ab");
  EXPECT_EQ(Show(Variant::FromOleStr("a") + Variant::FromAnsiString("b")), "OleStr:ab");
  EXPECT_EQ(Show(Variant::FromAnsiString("a") + Variant::FromAnsiString("b")), "String:ab");
  // With a number on one side "+" adds instead of joining; the text is read as a real, so the
  // result is a Double even for "4".
  EXPECT_EQ(Show(Variant("4") + Variant(1)), "Double:5");
  EXPECT_EQ(Show(VarNot(Variant("true"))), "Boolean:False");
  EXPECT_EQ(Show(VarAnd(Variant(true), Variant("false"))), "Boolean:False");
  EXPECT_EQ(Show(VarShl(Variant(1LL), Variant(40))), "Int64:1099511627776");
  // The shift is logical and works on 32 bits: -8 is FFFFFFF8 in hexadecimal, and a zero moved in
  // at the top gives 7FFFFFFC, which is 2147483644. An arithmetic shift would give -4.
  EXPECT_EQ(Show(VarShr(Variant(-8), Variant(1))), "Integer:2147483644");
  // Mathematically 0, but the C++ operator % is undefined for this pair, so it needs its own
  // handling.
  EXPECT_EQ(Show(VarMod(Variant(-2147483647 - 1), Variant(-1))), "Integer:0");
}

TEST(Variant, DivisionErrors)
{
  // Real division tells two cases apart: 0 / 0 is an invalid operation, a nonzero value over 0 is
  // a division by zero. The integer operations below raise a class of their own, EDivByZero.
  EXPECT_EQ(Eval([] { return Variant(0) / Variant(0); }), "!EInvalidOp");
  EXPECT_EQ(Eval([] { return Variant(1.5) / Variant(0.0); }), "!EZeroDivide");
  EXPECT_EQ(Eval([] { return VarIntDiv(Variant(7LL), Variant(0)); }), "!EDivByZero");
  // Empty counts as 0 as a divisor too.
  EXPECT_EQ(Eval([] { return VarMod(Variant(7), Variant()); }), "!EDivByZero");
  EXPECT_EQ(Eval([] { return VarIntDiv(Variant(7), Variant("x")); }), "!EVariantTypeCastError");
}

TEST(Variant, NullPropagation)
{
  using BinOp = Variant (*)(const Variant&, const Variant&);
  // The lambdas capture nothing, so they convert to the same plain function pointer type as
  // VarIntDiv and the other named functions.
  const std::vector<std::pair<const char*, BinOp>> ops = {
      {"+", [](const Variant& a, const Variant& b) { return a + b; }},
      {"-", [](const Variant& a, const Variant& b) { return a - b; }},
      {"*", [](const Variant& a, const Variant& b) { return a * b; }},
      {"/", [](const Variant& a, const Variant& b) { return a / b; }},
      {"div", VarIntDiv},
      {"mod", VarMod},
      {"shl", VarShl},
      {"shr", VarShr},
      {"and", VarAnd},
      {"or", VarOr},
      {"xor", VarXor},
  };
  // The zero and Empty entries matter for "/", "div" and "mod": Null must be noticed before the
  // divisor is checked, so Null div 0 is Null and raises nothing. The number 0 does not decide
  // "and" the way the Boolean False does below.
  const std::vector<Variant> others = {Variant(3),    Variant(0), Variant(2.5),         Variant("7"),
                                       VariantCur(1), Variant(),  Variant::FromDate(5), N()};
  for (const auto& [name, op] : ops) {
    for (const Variant& other : others) {
      EXPECT_EQ(Show(op(N(), other)), "Null:") << name << " " << Show(other);
      EXPECT_EQ(Show(op(other, N())), "Null:") << name << " " << Show(other);
    }
  }
  EXPECT_EQ(Show(-N()), "Null:");
  EXPECT_EQ(Show(VarNot(N())), "Null:");
  // Three-valued logic: a known Boolean decides "and" / "or" alone.
  EXPECT_EQ(Show(VarAnd(N(), Variant(false))), "Boolean:False");
  EXPECT_EQ(Show(VarAnd(Variant(false), N())), "Boolean:False");
  EXPECT_EQ(Show(VarOr(Variant(true), N())), "Boolean:True");
  // The result would depend on the unknown side, so it stays Null. The same holds for "or" with
  // False in the next line.
  EXPECT_EQ(Show(VarAnd(N(), Variant(true))), "Null:");
  EXPECT_EQ(Show(VarOr(N(), Variant(false))), "Null:");
  // Operands that cannot take part raise even beside Null.
  EXPECT_THROW(N() + VarArrayOf({1}), EVariantInvalidOpError);
}

TEST(Variant, ComparisonsAcrossKinds)
{
  struct Case {
    Variant A, B;
    // One digit for each operator, 1 for true: "100011" means equal, "011010" less and "010101"
    // greater. "!" stands for a cast error.
    const char* Expected;  // results of = <> < > <= >=
  };
  // Null equals itself and sorts below values, and Empty sorts below Null and is not equal to 0 or
  // False. 9007199254740993 is 2 to the power 53 plus 1, which no double can hold, so integers
  // must be compared as integers. 1ULL << 63 would turn negative if read as signed. NaN satisfies
  // only "<>", even against itself.
  const std::vector<Case> cases = {
      {N(), N(), "100011"},
      {N(), Variant(-1e300), "011010"},
      {N(), Variant(""), "011010"},
      {Variant(), Variant(), "100011"},
      {Variant(), Variant(0), "011010"},
      {Variant(), N(), "011010"},
      {Variant(), Variant(false), "011010"},
      {Variant(5), Variant(5.0), "100011"},
      {Variant(5LL), Variant(5), "100011"},
      {Variant(9007199254740993LL), Variant(9007199254740992LL), "010101"},
      {Variant(2.5), Variant("2.5"), "100011"},
      {Variant("b"), Variant("a"), "010101"},
      {Variant("B"), Variant("a"), "011010"},  // code units, case-sensitive
      {Variant("a"), Variant::FromOleStr("a"), "100011"},
      {Variant(""), Variant(0), "!"},
      {Variant(true), Variant(false), "010101"},
      {Variant(true), Variant(-1), "100011"},
      {Variant(true), Variant("TRUE"), "100011"},
      {VariantCur(1.5), Variant(1.5), "100011"},
      {VariantCur(0.0001), Variant(0), "010101"},
      {VariantCur(2), Variant(2LL), "100011"},
      {Variant::FromDate(1.5), Variant(1.5), "100011"},
      {Variant(1ULL << 63), Variant(1LL), "010101"},
      {Variant(1ULL << 63), Variant((1ULL << 63) + 1), "011010"},
      {Variant(std::nan("")), Variant(std::nan("")), "010000"},
      {Variant(std::nan("")), Variant(1), "010000"},
  };
  for (const Case& c : cases) {
    std::string got;
    // Only the cast error is turned into "!"; any other exception leaves the loop and fails the
    // test.
    try {
      for (bool r : {c.A == c.B, c.A != c.B, c.A<c.B, c.A> c.B, c.A <= c.B, c.A >= c.B})
        got += r ? '1' : '0';
    } catch (const EVariantTypeCastError&) {
      got = "!";
    }
    EXPECT_EQ(got, c.Expected) << Show(c.A) << " vs " << Show(c.B);
  }
  // The cast to void discards the result, which is never produced because comparing arrays raises.
  EXPECT_THROW((void)(VarArrayOf({1}) == VarArrayOf({1})), EVariantInvalidOpError);
}

TEST(Variant, ArraysWithBounds)
{
  // Bounds come in pairs of low and high, so this is 1..3 by -2..0. Dimensions are numbered from 1
  // in the calls below.
  Variant a = VarArrayCreate({1, 3, -2, 0}, varInteger);
  EXPECT_EQ(VarArrayDimCount(a), 2);
  EXPECT_EQ(VarArrayLowBound(a, 1), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  EXPECT_EQ(VarArrayLowBound(a, 2), -2);
  EXPECT_EQ(VarArrayHighBound(a, 2), 0);
  EXPECT_EQ(a.ElementType(), varInteger);
  EXPECT_EQ(Show(a.GetElement({2, -1})), "Integer:0");

  // 10 * i + j differs for each of the nine cells, so an element stored at the wrong place would
  // show: {3, -2} holds 28 and {1, 0} holds 10.
  for (int i = 1; i <= 3; ++i)
    for (int j = -2; j <= 0; ++j)
      a.SetElement({i, j}, Variant(i * 10 + j));
  EXPECT_EQ(a.GetElement({3, -2}).AsInteger(), 28);
  EXPECT_EQ(a.GetElement({1, 0}).AsInteger(), 10);
  a.SetElement({2, -1}, Variant("42"));  // converted to the element kind
  EXPECT_EQ(Show(a.GetElement({2, -1})), "Integer:42");
  a.SetElement({2, -1}, Variant(2.5));
  EXPECT_EQ(Show(a.GetElement({2, -1})), "Integer:2");
  // The value is converted before anything is stored, so a failed conversion leaves the old
  // element, 2, in place.
  EXPECT_THROW(a.SetElement({2, -1}, Variant("abc")), EVariantTypeCastError);
  EXPECT_EQ(a.GetElement({2, -1}).AsInteger(), 2);

  // Bounds errors.
  for (const std::vector<int>& bad :
       std::vector<std::vector<int>>{{0, -1}, {4, -1}, {1, 1}, {1, -3}, {1}, {1, 0, 0}})
    EXPECT_THROW(a.GetElement(std::span<const int>(bad)), EVariantBadIndexError) << bad.size();
  EXPECT_THROW(a.SetElement({4, 0}, Variant(1)), EVariantBadIndexError);
  // A dimension number outside 1..2 is an index error, whereas asking a value that is no array for
  // a bound is an argument error. VarArrayDimCount raises neither and answers 0.
  EXPECT_THROW(VarArrayLowBound(a, 3), EVariantBadIndexError);
  EXPECT_THROW(VarArrayHighBound(a, 0), EVariantBadIndexError);
  EXPECT_THROW(VarArrayLowBound(Variant(5), 1), EVariantInvalidArgError);
  EXPECT_THROW(Variant(5).GetElement({0}), EVariantInvalidArgError);
  EXPECT_EQ(VarArrayDimCount(Variant(5)), 0);
}

TEST(Variant, ArrayCopiesDoNotShareChanges)
{
  Variant a = VarArrayOf({1, "two", 3.5});
  Variant b = a;
  b.SetElement({1}, Variant("changed"));
  EXPECT_EQ(VarToStr(a.GetElement({1})), QStringLiteral("two"));
  EXPECT_EQ(VarToStr(b.GetElement({1})), QStringLiteral("changed"));
  EXPECT_FALSE(a.IsIdentical(b));
  Variant c = a;
  EXPECT_TRUE(c.IsIdentical(a));
  // Writes the value that is already there. Identity goes by content, so c still matches a after a
  // write that may have given it storage of its own.
  c.SetElement({0}, Variant(1));
  EXPECT_TRUE(c.IsIdentical(a));
  // The kind of each element counts: 3.5f is a Single and 3.5 a Double, so the arrays differ
  // although the numbers are equal.
  EXPECT_FALSE(c.IsIdentical(VarArrayOf({1, "two", 3.5f})));
}

TEST(Variant, ArrayElementKindsAndCreationErrors)
{
  struct Case {
    TVarType Kind;
    std::string Zero;
  };
  // New elements start at the zero of their kind; for a date that is day 0, 12/30/1899.
  for (const Case& c : std::vector<Case>{{varVariant, "Empty:"},
                                         {varInteger, "Integer:0"},
                                         {varByte, "Byte:0"},
                                         {varDouble, "Double:0"},
                                         {varCurrency, "Currency:0"},
                                         {varBoolean, "Boolean:False"},
                                         {varOleStr, "OleStr:"},
                                         {varUString, "UnicodeString:"},
                                         {varDate, "Date:12/30/1899"}})
    EXPECT_EQ(Show(VarArrayCreate({0, 0}, c.Kind).GetElement({0})), c.Zero)
        << VarTypeAsText(c.Kind).toStdString();

  // A high bound exactly one below the low bound is the way to ask for no elements; {0, -2}
  // further down goes too far and is refused.
  EXPECT_EQ(VarArrayHighBound(VarArrayCreate({0, -1}, varVariant), 1), -1);  // empty array
  // The bounds may also come as a Variant array, each entry converted to an integer: 0, "4", 1,
  // 2.0 gives 0..4 by 1..2.
  const Variant fromScript = VarArrayCreate(VarArrayOf({0, "4", 1, 2.0}), varDouble);
  EXPECT_EQ(fromScript.HighBound(1) - fromScript.LowBound(1) + 1, 5);
  EXPECT_EQ(fromScript.LowBound(2), 1);
  EXPECT_THROW(VarArrayCreate(Variant(4), varVariant), EVariantArrayCreateError);
  EXPECT_THROW(VarArrayCreate(VarArrayOf({0, "x"}), varVariant), EVariantTypeCastError);
  // No bounds, an odd count, a high bound too far below the low one, an odd count again, and a
  // size of about 100 million elements.
  for (const std::vector<int>& bounds :
       std::vector<std::vector<int>>{{}, {0}, {0, -2}, {0, 1, 5}, {0, 100000, 0, 1000}})
    EXPECT_THROW(VarArrayCreate(std::span<const int>(bounds), varVariant), EVariantArrayCreateError);
  // Kinds that cannot be an element kind: Empty, Null and the special kinds, a kind that is itself
  // an array, and a code not in the table.
  for (TVarType kind : {varEmpty, varNull, varAny, varStrArg, TVarType(varArray | varInteger), TVarType(999)})
    EXPECT_THROW(VarArrayCreate({0, 1}, kind), EVariantArrayCreateError) << kind;
}

TEST(Variant, ArrayRedimAndConversion)
{
  Variant a = VarArrayCreate({0, 1, 1, 2}, varVariant);
  a.SetElement({1, 2}, Variant("x"));
  Variant copy = a;
  // Redim moves only the high bound of the last dimension: 1..2 becomes 1..4, kept cells stay
  // under their indexes and new ones are Empty.
  VarArrayRedim(a, 4);
  EXPECT_EQ(VarArrayHighBound(a, 2), 4);
  EXPECT_EQ(VarToStr(a.GetElement({1, 2})), QStringLiteral("x"));
  EXPECT_TRUE(a.GetElement({1, 4}).IsEmpty());
  EXPECT_EQ(VarArrayHighBound(copy, 2), 2);  // the copy keeps its shape
  // Shrinking to 1..1 drops the cells at index 2 for good.
  VarArrayRedim(a, 1);
  EXPECT_EQ(VarArrayHighBound(a, 2), 1);
  EXPECT_THROW(a.GetElement({1, 2}), EVariantBadIndexError);
  // The low bound is 1, so 0 is the least high bound that could still mean an empty dimension; -1
  // lies below it.
  EXPECT_THROW(VarArrayRedim(a, -1), EVariantArrayCreateError);
  Variant scalar(1);
  EXPECT_THROW(VarArrayRedim(scalar, 3), EVariantInvalidArgError);

  const Variant texts = VarArrayOf({"1", "2.5"});
  // An array converts element by element into a new array, and a single element that cannot be
  // converted makes the whole conversion raise.
  const Variant reals = texts.AsType(varArray | varDouble);
  EXPECT_EQ(reals.VarType(), varArray | varDouble);
  EXPECT_EQ(Show(reals.GetElement({1})), "Double:2.5");
  EXPECT_THROW(VarArrayOf({"x"}).AsType(varArray | varInteger), EVariantTypeCastError);
  EXPECT_THROW(VarArrayOf({1}) + Variant(1), EVariantInvalidOpError);
  EXPECT_THROW(-VarArrayOf({1}), EVariantInvalidOpError);
}

TEST(Variant, InterfacesAreSharedAndOpaque)
{
  struct Probe : VariantInterface {};
  auto probe = std::make_shared<Probe>();
  const Variant d = Variant::FromInterface(probe);
  // The second argument picks the kind: varDispatch by default, varUnknown when false. Both share
  // ownership of the same object.
  const Variant u = Variant::FromInterface(probe, false);
  EXPECT_EQ(d.VarType(), varDispatch);
  EXPECT_EQ(u.VarType(), varUnknown);
  Variant copy = d;
  EXPECT_EQ(copy.AsInterface(), probe);
  // Four owners: probe, d, u and copy. The pointer returned by AsInterface in the line above is
  // gone by the end of its statement and does not count.
  EXPECT_EQ(probe.use_count(), 4);
  EXPECT_EQ(d.AsType(varUnknown).AsInterface(), probe);
  EXPECT_THROW(d + Variant(1), EVariantInvalidOpError);
  EXPECT_THROW(d.AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant(1).AsInterface(), EVariantTypeCastError);
  // Overwriting a Variant releases its share at once, which brings the count down to 3.
  copy = Variant();
  EXPECT_EQ(probe.use_count(), 3);
  EXPECT_EQ(Variant::FromError(-2147352572).AsError(), -2147352572);
}
