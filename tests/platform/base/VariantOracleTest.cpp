// Variant arithmetic, logic, conversions and comparisons checked against Free
// Pascal's variant support: each case is written as a Pascal expression and
// as the same C++ expression; a program compiled at test time prints the
// Pascal results, which must match ours.
//
// Only cases where our rules and Free Pascal's agree are listed. Where they
// deliberately differ, VariantTest.cpp states our rule: Empty in arithmetic
// counts as 0 (Free Pascal gives Empty), "/" always gives a Double (Free
// Pascal keeps Currency), negation of True gives 1 and of the lowest Integer
// an Int64, a Single keeps its kind and prints its own digits, a text with a
// real number converts to an integer by rounding, and conversions out of an
// integer kind's range raise instead of wrapping.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Variant.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// One expression in both languages. Ours is a callable rather than a ready value, so that an
// exception is raised inside Describe, where it can be caught, and not while the table is being
// built.
struct OracleCase {
  const char* Pascal;             // a Pascal expression of type Variant
  std::function<Variant()> Ours;  // the same in C++
};

// These short helpers fix the kind of each operand, since the kind of a result depends on the
// kinds that went in. Currency and dates need named factories because a plain double would become
// a Double variant.
Variant Cur(double v)
{
  return Variant::FromCurrency(v);
}

Variant Date(double v)
{
  return Variant::FromDate(v);
}

Variant B(bool v)
{
  return Variant(v);
}

Variant I(int v)
{
  return Variant(v);
}

// The cast passes a long long, whatever type qint64 is an alias for.
Variant I64(qint64 v)
{
  return Variant(static_cast<long long>(v));
}

Variant D(double v)
{
  return Variant(v);
}

// Keeps numeric-looking text as text, so that S("1") + I(2) tests the conversion done by the
// operator.
Variant S(const char* v)
{
  return Variant(v);
}

// Date 2020-01-01 and 2019-12-01 as day numbers.
constexpr double kJan2020 = 43831;
// 31 days before kJan2020, so subtracting the two dates leaves 31.
constexpr double kDec2019 = 43800;

// The table feeds both sides: PascalProgram writes the Pascal text into the program, and the test
// runs the C++ half. Results are paired by position alone, so both must walk the table in the same
// order. To add a case, give a Pascal expression that compiles, as one bad entry fails the build
// for all, and whose printed result stays on one line. No expected value is stored here; Free
// Pascal supplies it.
const std::vector<OracleCase>& Cases()
{
  // Built once, on first use, and then shared by reference. Several entries sit on a boundary on
  // purpose: MaxInt + 1 and 65536 * 65536 (4294967296) don't fit a 32-bit Integer, High(Int64) + 1
  // doesn't fit an Int64, and 2.5 against 3.5 shows how halves are rounded.
  static const std::vector<OracleCase> cases = {
      // arithmetic
      {"Variant(7) + Variant(2)", [] { return I(7) + I(2); }},
      {"Variant(MaxInt) + Variant(1)", [] { return I(2147483647) + I(1); }},
      {"Variant(-MaxInt - 1) - Variant(1)", [] { return I(-2147483647 - 1) - I(1); }},
      {"Variant(65536) * Variant(65536)", [] { return I(65536) * I(65536); }},
      {"Variant(High(Int64)) + Variant(1)", [] { return I64(std::numeric_limits<qint64>::max()) + I(1); }},
      {"Variant('1') + Variant(2)", [] { return S("1") + I(2); }},
      {"Variant('1.5') + Variant(2)", [] { return S("1.5") + I(2); }},
      {"Variant('abc') + Variant(2)", [] { return S("abc") + I(2); }},
      {"Variant('a') + Variant('b')", [] { return S("a") + S("b"); }},
      {"Variant('2') * Variant('3')", [] { return S("2") * S("3"); }},
      {"Variant('2') - Variant('3')", [] { return S("2") - S("3"); }},
      {"Null + Variant(5)", [] { return Variant::Null() + I(5); }},
      {"Variant(5) - Null", [] { return I(5) - Variant::Null(); }},
      {"Variant(True) + Variant(3)", [] { return B(true) + I(3); }},
      {"Variant(5) - Variant(7)", [] { return I(5) - I(7); }},
      {"Variant(2.5) * Variant(2)", [] { return D(2.5) * I(2); }},
      {"Variant(Smallint(3)) + Variant(Smallint(4))", [] { return Variant(short(3)) + Variant(short(4)); }},
      {"Variant(Byte(200)) + Variant(Byte(100))",
       [] { return Variant(static_cast<unsigned char>(200)) + Variant(static_cast<unsigned char>(100)); }},
      {"Variant(Cardinal(5)) + Variant(1)", [] { return Variant(5u) + I(1); }},
      {"Variant(Int64(5)) * Variant(3)", [] { return I64(5) * I(3); }},
      {"-Variant('3')", [] { return -S("3"); }},
      {"-Variant(Integer(5))", [] { return -I(5); }},
      {"-Variant(2.5)", [] { return -D(2.5); }},
      {"-Null", [] { return -Variant::Null(); }},
      // division
      {"Variant(7) / Variant(2)", [] { return I(7) / I(2); }},
      {"Variant(7) div Variant(2)", [] { return VarIntDiv(I(7), I(2)); }},
      {"Variant(-7) div Variant(2)", [] { return VarIntDiv(I(-7), I(2)); }},
      {"Variant(7) mod Variant(2)", [] { return VarMod(I(7), I(2)); }},
      {"Variant(-7) mod Variant(2)", [] { return VarMod(I(-7), I(2)); }},
      {"Variant(7.5) div Variant(2)", [] { return VarIntDiv(D(7.5), I(2)); }},
      {"Variant(Int64(5)) div Variant(2)", [] { return VarIntDiv(I64(5), I(2)); }},
      {"Variant(7) div Variant(0)", [] { return VarIntDiv(I(7), I(0)); }},
      {"Variant(7) mod Variant(0)", [] { return VarMod(I(7), I(0)); }},
      {"Variant(7) / Variant(0)", [] { return I(7) / I(0); }},
      {"Null / Variant(2)", [] { return Variant::Null() / I(2); }},
      {"Null div Variant(2)", [] { return VarIntDiv(Variant::Null(), I(2)); }},
      // currency and dates
      {"Variant(Currency(1.5)) + Variant(2.25)", [] { return Cur(1.5) + D(2.25); }},
      {"Variant(Currency(1.5)) * Variant(2)", [] { return Cur(1.5) * I(2); }},
      {"Variant(Currency(1.5)) * Variant(Int64(3))", [] { return Cur(1.5) * I64(3); }},
      {"Variant(Currency(2.5)) - Variant(Currency(1.2525))", [] { return Cur(2.5) - Cur(1.2525); }},
      {"VarFromDateTime(43831) + Variant(1)", [] { return Date(kJan2020) + I(1); }},
      {"VarFromDateTime(43831) + Variant(1.5)", [] { return Date(kJan2020) + D(1.5); }},
      {"VarFromDateTime(43831) - VarFromDateTime(43800)", [] { return Date(kJan2020) - Date(kDec2019); }},
      // logic and shifts
      {"Variant(True) and Variant(True)", [] { return VarAnd(B(true), B(true)); }},
      {"Variant(True) and Variant(False)", [] { return VarAnd(B(true), B(false)); }},
      {"Variant(True) or Variant(False)", [] { return VarOr(B(true), B(false)); }},
      {"Variant(True) xor Variant(True)", [] { return VarXor(B(true), B(true)); }},
      {"Variant(True) and Variant(3)", [] { return VarAnd(B(true), I(3)); }},
      {"Variant(12) and Variant(10)", [] { return VarAnd(I(12), I(10)); }},
      {"Variant(12) or Variant(3)", [] { return VarOr(I(12), I(3)); }},
      {"Variant(1) xor Variant(2)", [] { return VarXor(I(1), I(2)); }},
      {"Variant(Int64(5)) and Variant(2)", [] { return VarAnd(I64(5), I(2)); }},
      {"Null and Variant(False)", [] { return VarAnd(Variant::Null(), B(false)); }},
      {"Null and Variant(True)", [] { return VarAnd(Variant::Null(), B(true)); }},
      {"Null or Variant(True)", [] { return VarOr(Variant::Null(), B(true)); }},
      {"Null or Variant(False)", [] { return VarOr(Variant::Null(), B(false)); }},
      {"Null xor Variant(True)", [] { return VarXor(Variant::Null(), B(true)); }},
      {"not Null", [] { return VarNot(Variant::Null()); }},
      {"not Variant(True)", [] { return VarNot(B(true)); }},
      {"not Variant(Integer(5))", [] { return VarNot(I(5)); }},
      {"Variant(1) shl Variant(2)", [] { return VarShl(I(1), I(2)); }},
      {"Variant(1) shl Variant(40)", [] { return VarShl(I(1), I(40)); }},
      {"Variant(-8) shr Variant(1)", [] { return VarShr(I(-8), I(1)); }},
      // conversions
      {"VarAsType(Variant(2.5), varInteger)", [] { return D(2.5).AsType(varInteger); }},
      {"VarAsType(Variant(3.5), varInteger)", [] { return D(3.5).AsType(varInteger); }},
      {"VarAsType(Variant(-2.5), varInteger)", [] { return D(-2.5).AsType(varInteger); }},
      {"VarAsType(Variant(True), varInteger)", [] { return B(true).AsType(varInteger); }},
      {"VarAsType(Variant('true'), varBoolean)", [] { return S("true").AsType(varBoolean); }},
      {"VarAsType(Variant('FALSE'), varBoolean)", [] { return S("FALSE").AsType(varBoolean); }},
      {"VarAsType(Variant('5'), varBoolean)", [] { return S("5").AsType(varBoolean); }},
      {"VarAsType(Variant('0'), varBoolean)", [] { return S("0").AsType(varBoolean); }},
      {"VarAsType(Variant(1.23456), varCurrency)", [] { return D(1.23456).AsType(varCurrency); }},
      {"VarAsType(Variant('42'), varInteger)", [] { return S("42").AsType(varInteger); }},
      {"VarAsType(Variant('-42'), varInt64)", [] { return S("-42").AsType(varInt64); }},
      {"VarAsType(Variant('4x'), varInteger)", [] { return S("4x").AsType(varInteger); }},
      {"VarAsType(Variant('x'), varInteger)", [] { return S("x").AsType(varInteger); }},
      {"VarAsType(Variant('x'), varDouble)", [] { return S("x").AsType(varDouble); }},
      {"VarAsType(Unassigned, varInteger)", [] { return Variant().AsType(varInteger); }},
      {"VarAsType(Unassigned, varBoolean)", [] { return Variant().AsType(varBoolean); }},
      {"VarAsType(Variant(12345), varString)", [] { return I(12345).AsType(varString); }},
      {"VarAsType(Variant(-0.5), varString)", [] { return D(-0.5).AsType(varString); }},
      {"VarAsType(Variant(True), varString)", [] { return B(true).AsType(varString); }},
      {"VarAsType(Variant(Currency(2.5)), varString)", [] { return Cur(2.5).AsType(varString); }},
      {"VarAsType(Variant(Int64(5000000000)), varDouble)",
       [] { return I64(5000000000LL).AsType(varDouble); }},
      // arrays
      {"VarArrayCreate([0, 2], varInteger)[1]",
       [] {
         // Nothing was assigned to this element, so the case compares the initial content of an
         // integer array.
         return VarArrayCreate({0, 2}, varInteger).GetElement({1});
       }},
      {"VarArrayCreate([0, 2], varInteger)[3]",
       [] {
         // Index 3 is one past the upper bound of 2.
         return VarArrayCreate({0, 2}, varInteger).GetElement({3});
       }},
      {"VarArrayCreate([1, 2], varVariant)[0]",
       [] {
         // The lower bound is 1, so index 0 falls just below the array.
         return VarArrayCreate({1, 2}, varVariant).GetElement({0});
       }},
      {"VarArrayCreate([0, 2], varVariant)[0]",
       [] {
         // The same question as for the integer array, but with elements that are variants
         // themselves.
         return VarArrayCreate({0, 2}, varVariant).GetElement({0});
       }},
      {"Variant(VarArrayHighBound(VarArrayCreate([2, 5, -1, 1], varVariant), 2))",
       [] {
         // Bounds come in low, high pairs: dimension 1 runs from 2 to 5 and dimension 2 from -1 to
         // 1, so the answer for dimension 2 is 1. Dimensions are counted from 1.
         return I(VarArrayHighBound(VarArrayCreate({2, 5, -1, 1}, varVariant), 2));
       }},
      {"Variant(VarArrayLowBound(VarArrayCreate([2, 5], varVariant), 2))",
       [] {
         // The array has one dimension, so asking for the second tests a bad dimension number.
         return I(VarArrayLowBound(VarArrayCreate({2, 5}, varVariant), 2));
       }},
      {"Variant(VarArrayLowBound(Variant(5), 1))", [] { return I(VarArrayLowBound(I(5), 1)); }},
      {"Variant(VarArrayDimCount(VarArrayCreate([0, 1, 0, 1, 0, 1], varVariant)))",
       [] {
         // Six bounds make three pairs and so three dimensions.
         return I(VarArrayDimCount(VarArrayCreate({0, 1, 0, 1, 0, 1}, varVariant)));
       }},
      {"VarArrayCreate([0, 2], varInteger) + Variant(1)",
       [] {
         // An array is not a valid operand for arithmetic, so this checks how the operator rejects
         // it.
         return VarArrayCreate({0, 2}, varInteger) + I(1);
       }},
      {"Variant(VarArrayHighBound(VarArrayOf([1, 'a', 2.5]), 1))",
       [] {
         // Three values in a zero-based array give an upper bound of 2. The mixed kinds show that
         // each element keeps its own.
         return I(VarArrayHighBound(VarArrayOf({I(1), S("a"), D(2.5)}), 1));
       }},
  };
  return cases;
}

// Pairs compared with all six comparison operators.
struct ComparePair {
  // The two texts become the arguments of the Pascal procedure C, so each must be a complete
  // expression.
  const char* PascalA;
  const char* PascalB;
  // Called inside the try block of CompareText, for the same reason as OracleCase::Ours.
  std::function<Variant()> A, B;
};

// These follow all of Cases() in the generated program and are read back in that order. Null
// against 1 is listed both ways round because the operand order could matter where a kind has
// special rules.
const std::vector<ComparePair>& Pairs()
{
  // Many pairs mix kinds to show which side is converted. Text '10' against 9 can be compared by
  // number, while '10' against '9' are both text, where '1' sorts before '9'. True is set against
  // both -1 and 1 to show which integer it equals.
  static const std::vector<ComparePair> pairs = {
      {"Null", "Null", [] { return Variant::Null(); }, [] { return Variant::Null(); }},
      {"Null", "Variant(1)", [] { return Variant::Null(); }, [] { return I(1); }},
      {"Variant(1)", "Null", [] { return I(1); }, [] { return Variant::Null(); }},
      {"Null", "Variant('x')", [] { return Variant::Null(); }, [] { return S("x"); }},
      {"Unassigned", "Unassigned", [] { return Variant(); }, [] { return Variant(); }},
      {"Unassigned", "Variant(0)", [] { return Variant(); }, [] { return I(0); }},
      {"Unassigned", "Variant('')", [] { return Variant(); }, [] { return S(""); }},
      {"Unassigned", "Null", [] { return Variant(); }, [] { return Variant::Null(); }},
      {"Variant(True)", "Variant(False)", [] { return B(true); }, [] { return B(false); }},
      {"Variant(True)", "Variant(-1)", [] { return B(true); }, [] { return I(-1); }},
      {"Variant(True)", "Variant(1)", [] { return B(true); }, [] { return I(1); }},
      {"Variant(True)", "Variant('True')", [] { return B(true); }, [] { return S("True"); }},
      {"Variant('10')", "Variant(9)", [] { return S("10"); }, [] { return I(9); }},
      {"Variant('10')", "Variant('9')", [] { return S("10"); }, [] { return S("9"); }},
      {"Variant('a')", "Variant('B')", [] { return S("a"); }, [] { return S("B"); }},
      {"Variant('abc')", "Variant('abd')", [] { return S("abc"); }, [] { return S("abd"); }},
      {"Variant('abc')", "Variant(1)", [] { return S("abc"); }, [] { return I(1); }},
      {"Variant(Currency(1.5))", "Variant(1.5)", [] { return Cur(1.5); }, [] { return D(1.5); }},
      {"Variant(Currency(1.5))", "Variant(2)", [] { return Cur(1.5); }, [] { return I(2); }},
      {"Variant(1)", "Variant(1.0)", [] { return I(1); }, [] { return D(1.0); }},
      {"Variant(Int64(2147483648))", "Variant(MaxInt)", [] { return I64(2147483648LL); },
       [] { return I(2147483647); }},
      {"VarFromDateTime(43831)", "VarFromDateTime(43800)", [] { return Date(kJan2020); },
       [] { return Date(kDec2019); }},
      {"VarFromDateTime(43831)", "Variant(43831)", [] { return Date(kJan2020); }, [] { return I(43831); }},
      {"Variant(Smallint(-3))", "Variant(Byte(3))", [] { return Variant(short(-3)); },
       [] { return Variant(static_cast<unsigned char>(3)); }},
  };
  return pairs;
}

// Kinds normalised so that Free Pascal's 8-bit strings and our Unicode
// strings count as one kind.
QString KindText(TVarType t)
{
  // Other kinds are printed as their number, just as the Pascal side prints VarType, so the
  // TVarType constants must have the same values as Free Pascal's.
  if (t == varString || t == varOleStr || t == varUString) return QStringLiteral("str");
  return QString::number(t);
}

// Produces the line that the Pascal procedure R would print for the same value. On an Exception it
// returns an empty string and puts the class name in exceptionClass. On success it leaves
// exceptionClass untouched, so the caller must pass in an empty one.
QString Describe(const std::function<Variant()>& f, QString& exceptionClass)
{
  // The conversion to text is inside the try block as well as the evaluation, matching the Pascal
  // side, where the try statement encloses the whole call to R.
  try {
    const Variant v = f();
    const TVarType t = v.VarType();
    // This must come before the kind is printed, as an array's type also carries its element kind
    // in the low bits. The contents of arrays are not compared.
    if (t & varArray) return QStringLiteral("array");
    // Dates compare by their day number; the date text is the format routines' concern.
    const QString text = t == varDate ? VarToStr(Variant(v.AsDouble())) : VarToStr(v);
    // An Integer 9, for instance, becomes "3|9", since varInteger is 3. Including the kind catches
    // a right value of the wrong type.
    return KindText(t) + QLatin1Char('|') + text;
  } catch (const Exception& e) {
    exceptionClass = e.ClassName();
    return QString();
  }
}

// Builds the program in three parts: a fixed head with the procedures R and C, one guarded call
// for each table entry, and the closing "end.". Every call must print exactly one non-empty line,
// because the reader matches lines to entries by counting. R keeps to this even for empty text,
// where it prints "str|".
QString PascalProgram()
{
  // R must stay in step with Describe, and C with CompareText: the same separators, the same
  // special treatment of dates and arrays, and the same order of operators. C collects its digits
  // in s and writes them at the end, so an exception halfway through leaves no partial line.
  QString src = QStringLiteral(
      "{$mode delphiunicode}\n"
      "program oracle;\n"
      "uses SysUtils, Variants;\n"
      "procedure R(const v: Variant);\n"
      "var t: Integer;\n"
      "begin\n"
      "  t := VarType(v);\n"
      "  if (t and varArray) <> 0 then WriteLn('array')\n"
      "  else if (t = varString) or (t = varOleStr) or (t = varUString) then WriteLn('str|', VarToStr(v))\n"
      "  else if t = varDate then WriteLn(t, '|', FloatToStr(Double(v)))\n"
      "  else WriteLn(t, '|', VarToStr(v));\n"
      "end;\n"
      "procedure C(const a, b: Variant);\n"
      "var s: string;\n"
      "begin\n"
      "  s := '';\n"
      "  if a = b then s := s + '1' else s := s + '0';\n"
      "  if a <> b then s := s + '1' else s := s + '0';\n"
      "  if a < b then s := s + '1' else s := s + '0';\n"
      "  if a > b then s := s + '1' else s := s + '0';\n"
      "  if a <= b then s := s + '1' else s := s + '0';\n"
      "  if a >= b then s := s + '1' else s := s + '0';\n"
      "  WriteLn(s);\n"
      "end;\n"
      "begin\n");
  // Each call has its own try statement, so an expression that raises prints "!" and the class
  // name, and the program goes on with the next one.
  for (const OracleCase& c : Cases())
    src += QStringLiteral("  try R(%1); except on e: Exception do WriteLn('!', e.ClassName); end;\n")
               .arg(QLatin1String(c.Pascal));
  // Passing both texts to a single arg call fills %1 and %2 in one pass, so nothing in the first
  // text can be taken for a placeholder.
  for (const ComparePair& p : Pairs())
    src += QStringLiteral("  try C(%1, %2); except on e: Exception do WriteLn('!', e.ClassName); end;\n")
               .arg(QLatin1String(p.PascalA), QLatin1String(p.PascalB));
  src += QStringLiteral("end.\n");
  return src;
}

// The C++ counterpart of the Pascal procedure C, with the same convention for exceptionClass as
// Describe.
QString CompareText(const ComparePair& p, QString& exceptionClass)
{
  try {
    const Variant a = p.A();
    const Variant b = p.B();
    QString s;
    // The order is =, <>, <, >, <=, >= as in C. For Int64 2147483648 against MaxInt the left side
    // is greater, which gives "010101"; equal values give "100011". All six are evaluated before
    // the loop body first runs, so an exception yields no partial text.
    for (bool r : {a == b, a != b, a<b, a> b, a <= b, a >= b})
      s += r ? QLatin1Char('1') : QLatin1Char('0');
    return s;
  } catch (const Exception& e) {
    exceptionClass = e.ClassName();
    return QString();
  }
}

// Decides whether one line of Pascal output agrees with our result. Either both sides raise and
// the classes are compatible, or neither raises and the texts are identical.
bool Matches(const QString& pascal, const QString& ours, const QString& ourException)
{
  // The mark can't be confused with a value, because a normal line starts with a digit, "str" or
  // "array".
  if (pascal.startsWith(QLatin1Char('!'))) {
    // Our class is the Pascal one or derives from it (we raise the specific
    // cast error where Free Pascal raises its base variant error).
    if (ourException.isEmpty()) return false;
    // mid(1) drops the mark. The looser second test applies only when Pascal reports the base
    // class: "!EVariantError" accepts any class of ours whose name starts with "EVariant", while
    // any other class must match by its full name.
    return ourException == pascal.mid(1) ||
           (pascal == QLatin1String("!EVariantError") && ourException.startsWith(QLatin1String("EVariant")));
  }
  // Checking the texts alone would not do: ours is also empty after an exception, and the failure
  // should rest on the exception itself.
  return ourException.isEmpty() && pascal == ours;
}

}  // namespace

// Writes the program, compiles it, runs it and compares its output line by line. The setup steps
// use ASSERT, as nothing later makes sense without them; the comparisons use EXPECT, so one run
// reports every entry that differs.
TEST(VariantOracle, AgreesWithFreePascal)
{
  // Without the compiler there is nothing to compare against, so the test is skipped instead of
  // failing.
  if (!test::haveTool(QStringLiteral("fpc"))) GTEST_SKIP() << "fpc is not installed";
  // Holds the source and everything the compiler writes, and deletes it all when the test ends.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString source = dir.filePath(QStringLiteral("oracle.pas"));
  {
    // The inner block closes the file, and so flushes it, before the compiler reads it.
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(PascalProgram().toUtf8());
  }
  // -FE puts the executable in the temporary directory and -v0 silences the compiler. The program
  // takes its name from oracle.pas, which is why it is run as "oracle" below.
  const test::ToolResult build = test::runTool(
      QStringLiteral("fpc"), {QStringLiteral("-FE") + dir.path(), QStringLiteral("-v0"), source});
  ASSERT_EQ(build.exitCode, 0) << build.out.constData() << build.err.constData();
  const test::ToolResult run = test::runTool(dir.filePath(QStringLiteral("oracle")), {});
  ASSERT_EQ(run.exitCode, 0) << run.err.constData();
  // The output ends with a newline, so a plain split would add an empty last entry and upset the
  // count.
  const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Guards the unchecked indexing below and catches an entry that printed more or fewer lines than
  // one, which would shift all later results.
  ASSERT_EQ(lines.size(), qsizetype(Cases().size() + Pairs().size()));

  // One counter runs through both loops, because the program prints all cases first and then all
  // pairs.
  qsizetype line = 0;
  for (const OracleCase& c : Cases()) {
    // Declared inside the loop so that the class name from one entry can't carry over to the next.
    QString exceptionClass;
    const QString ours = Describe(c.Ours, exceptionClass);
    const QString& pascal = lines[line++];
    EXPECT_TRUE(Matches(pascal, ours, exceptionClass))
        << c.Pascal << "\n  Free Pascal: " << pascal.toStdString() << "\n  ours: "
        << (exceptionClass.isEmpty() ? ours : QLatin1Char('!') + exceptionClass).toStdString();
  }
  // line is not reset here; it already points at the first comparison result.
  for (const ComparePair& p : Pairs()) {
    QString exceptionClass;
    const QString ours = CompareText(p, exceptionClass);
    const QString& pascal = lines[line++];
    EXPECT_TRUE(Matches(pascal, ours, exceptionClass))
        << p.PascalA << " vs " << p.PascalB << " (= <> < > <= >=)\n  Free Pascal: " << pascal.toStdString()
        << "\n  ours: "
        << (exceptionClass.isEmpty() ? ours : QLatin1Char('!') + exceptionClass).toStdString();
  }
}
