/*
 * Publishes the built-in function library on a script object and carries out its calls. The
 * constructor enters types, constants, helper objects, variables and function declarations, and
 * binds each function to one of seven handlers grouped by topic. A handler finds the function by
 * comparing the method name with upper-case literals, reads arguments by zero-based position
 * through the TzsMethodHelper and returns a Variant; var parameters are written back with
 * SetArgValue. A new function therefore needs both a declaration and a branch in the handler it is
 * bound to, because a name without a branch yields Null. The random generator is the one changing
 * state shared between scripts.
 */
#include "script/zs_isysrtti.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/MaskUtils.h"
#include "platform/base/Rounding.h"
#include "platform/base/SysUtils.h"
#include "platform/base/TextCase.h"
#include "platform/base/UIServices.h"
#include "script/zs_designators.h"
#include "script/zs_idisp.h"

namespace velmora {

namespace {

using TCall = TzsCallMethodNewEvent;

// N counts from 0 in the order of the declaration. VarToStr does the conversion, so a number or a
// date passed where text is expected arrives as its text.
QString Text(TzsMethodHelper* Caller, int N)
{
  return VarToStr(Caller->ArgValue(N));
}

qint32 Int(TzsMethodHelper* Caller, int N)
{
  return Caller->ArgValue(N).AsInteger();
}

double Real(TzsMethodHelper* Caller, int N)
{
  return Caller->ArgValue(N).AsDouble();
}

// A real result of a mathematical function: NaN and infinities are errors.
Variant CheckedReal(double value)
{
  // The Sqrt of -1 is NaN and ends here, while the Exp of 1000 is infinite and ends at the next
  // test. Neither value reaches the script as a result.
  if (std::isnan(value)) throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
  if (std::isinf(value)) throw EOverflow(QStringLiteral("Floating point overflow"));
  return Variant(value);
}

// Narrows an already rounded or truncated value; the original real serves only the error text. The
// range is tested in 64 bits before the cast, so 2147483647.5 passes when truncated to 2147483647
// but is refused when rounded to 2147483648.
qint32 ToInt32(double value, qint64 whole)
{
  if (whole < std::numeric_limits<qint32>::min() || whole > std::numeric_limits<qint32>::max())
    throw EIntOverflow(QStringLiteral("%1 does not fit in an Integer").arg(FloatToStr(value)));
  return qint32(whole);
}

// Drops the fraction towards zero, so -2.7 gives -2.
qint64 TruncChecked(double value)
{
  // Casting a real that does not fit into an integer type is undefined in C++, so NaN, infinities
  // and magnitudes from 2 to the power 63 are refused before the cast.
  if (!std::isfinite(value) || std::fabs(value) >= 9.2233720368547758e18)
    throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
  return qint64(value);
}

// Turns the script's argument list into the typed list that Format takes, keeping the order of the
// elements. The kind of each element decides which FormatArg is built, and so how a format
// specifier sees it.
std::vector<FormatArg> FormatArgs(const Variant& Args)
{
  // A single value that is not an array is treated as an array of one element.
  const Variant array = Args.IsArray() ? Args : VarArrayOf({Args});
  std::vector<FormatArg> result;
  for (const TzsConst& arg : zsVariantArrayToConsts(array)) {
    switch (arg.Kind) {
      case TzsConst::vtBoolean:
        result.emplace_back(arg.Int != 0);
        break;
      // Int64 keeps its full width here; the default branch would cut it to 32 bits.
      case TzsConst::vtInt64:
        result.emplace_back(qint64(arg.Int));
        break;
      case TzsConst::vtExtended:
      case TzsConst::vtCurrency:
        result.emplace_back(arg.Real);
        break;
      case TzsConst::vtString:
      case TzsConst::vtAnsiString:
      case TzsConst::vtWideString:
      case TzsConst::vtUnicodeString:
        result.emplace_back(arg.Text);
        break;
      case TzsConst::vtChar:
      case TzsConst::vtWideChar:
        result.emplace_back(QChar(char16_t(arg.Int)));
        break;
      // Kinds without a case of their own are passed on as the 32-bit value of their Int field.
      default:
        result.emplace_back(qint32(arg.Int));
        break;
    }
  }
  return result;
}

// The platform's Copy: positions before 1 count from 1; the count is clipped at the end.
QString CopyText(const QString& s, qint64 from, qint64 count)
{
  // The start is checked before any arithmetic: the smallest Int64 has no
  // predecessor.
  const qint64 index = from < 1 ? 0 : from - 1;
  // A start behind the end and a count of zero or less both give an empty text, so the subtraction
  // below leaves at least 1.
  if (index >= s.size() || count <= 0) return QString();
  // Copying 10 characters of 'Hello' from position 4 has index 3 and a count cut to 2, which gives
  // 'lo'. From position -3 with count 2 the index is 0 and the result 'He'.
  count = std::min<qint64>(count, s.size() - index);
  return s.mid(index, count);
}

// The platform's Delete: nothing for a position outside 1 .. length.
QString DeleteText(QString s, qint64 from, qint64 count)
{
  // The text is a copy of the caller's, so returning it here hands back the input unchanged.
  if (from < 1 || from > s.size() || count <= 0) return s;
  // Deleting 10 characters of 'Hello' from position 4 cuts the count to 5 - 4 + 1 = 2 and leaves
  // 'Hel'.
  count = std::min<qint64>(count, s.size() - from + 1);
  s.remove(from - 1, count);
  return s;
}

// The platform's Insert: positions are clipped to 1 .. length + 1.
QString InsertText(const QString& source, QString s, qint64 pos)
{
  // With 'X' inserted into 'abc', position 9 becomes 4 and gives 'abcX', and position 0 becomes 1
  // and gives 'Xabc'.
  pos = std::clamp<qint64>(pos, 1, s.size() + 1);
  s.insert(pos - 1, source);
  return s;
}

// Strips every character up to code 32 from both ends, so tabs, line breaks and other control
// characters go as well as blanks. A no-break space, code 160, stays.
QString TrimText(const QString& s)
{
  qsizetype first = 0, last = s.size();
  while (first < last && s[first].unicode() <= u' ')
    ++first;
  // In a text of blanks only, the first loop has already moved first up to last, so this loop does
  // not run and the result is empty.
  while (last > first && s[last - 1].unicode() <= u' ')
    --last;
  return s.mid(first, last - first);
}

// Lowers the whole text and then raises the first character and each one that follows a blank.
// Only a blank starts a word: 'hELLO big-world' becomes 'Hello Big-world'.
QString NameCaseText(const QString& s)
{
  QString result = AnsiLowerCase(s);
  for (qsizetype i = 0; i < result.size(); ++i)
    if (i == 0 || result[i - 1] == u' ') result[i] = AnsiUpperCase(QStringView(result).mid(i, 1))[0];
  return result;
}

// A default-constructed generator starts from a fixed seed, so Random gives the same sequence in
// every run of the process until a script calls Randomize.
std::mt19937_64& RandomGenerator()
{
  static std::mt19937_64 generator;  // process-wide, as the platform's generator
  return generator;
}

bool IsDateKind(const Variant& v)
{
  return v.VarType() == varDate;
}

}  // namespace

// Fills the script in a fixed order: type names first, since the constants, variables and
// declarations after them refer to types by name. The category texts are set in the initialiser
// list because the declarations below pass them on.
TzsSysFunctions::TzsSysFunctions(TzsScript* AScript)
    : TzsRTTIModule(AScript),
      FCatConv(QStringLiteral("ctConv")),
      FCatDate(QStringLiteral("ctDate")),
      FCatFormat(QStringLiteral("ctFormat")),
      FCatMath(QStringLiteral("ctMath")),
      FCatOther(QStringLiteral("ctOther")),
      FCatStr(QStringLiteral("ctString"))
{
  TzsScript* s = AScript;
  // Many script names share one engine kind: Byte, Word and Cardinal are plain integers here, and
  // the date and time types are reals like Double. A name therefore does not bring its own value
  // range with it.
  static const struct {
    const char* Name;
    TzsVarType Typ;
  } types[] = {
      {"Byte", fvtInt},        {"Word", fvtInt},          {"Integer", fvtInt},
      {"Int64", fvtInt64},     {"Longint", fvtInt},       {"Cardinal", fvtInt},
      {"TColor", fvtInt},      {"TAlphaColor", fvtInt},   {"Boolean", fvtBool},
      {"Real", fvtFloat},      {"Single", fvtFloat},      {"Double", fvtFloat},
      {"Extended", fvtFloat},  {"Currency", fvtFloat},    {"TDate", fvtFloat},
      {"TTime", fvtFloat},     {"TDateTime", fvtFloat},   {"Char", fvtChar},
      {"String", fvtString},   {"WideString", fvtString}, {"Variant", fvtVariant},
      {"Pointer", fvtVariant}, {"Array", fvtArray},       {"Constructor", fvtConstructor},
  };
  for (const auto& t : types)
    s->AddType(QString::fromLatin1(t.Name), t.Typ);

  s->AddConst(QStringLiteral("True"), QStringLiteral("Boolean"), Variant(true));
  s->AddConst(QStringLiteral("False"), QStringLiteral("Boolean"), Variant(false));
  // nil is the number 0 held in a Variant, whereas Null below is the variant's own Null value; the
  // two are different values to a script.
  s->AddConst(QStringLiteral("nil"), QStringLiteral("Variant"), Variant(0));
  s->AddConst(QStringLiteral("Null"), QStringLiteral("Variant"), Variant::Null());

  s->Add(QStringLiteral("__StringHelper"), new TzsStringHelper(QStringLiteral("__StringHelper")));
  s->Add(QStringLiteral("__ArrayHelper"),
         new TzsArrayHelper(QStringLiteral("__ArrayHelper"), -1, fvtVariant, QString()));

  s->AddVariable(QStringLiteral("ExceptionClassName"), QStringLiteral("String"), QString());
  s->AddVariable(QStringLiteral("ExceptionMessage"), QStringLiteral("String"), QString());

  // The syntax text is the one place that gives parameter order, var and default values. The
  // handlers read arguments by position, so reordering parameters in a declaration means changing
  // the indexes in its branch too.
  auto add = [s](const char* syntax, TCall call, const QString& category) {
    s->AddMethod(QString::fromLatin1(syntax), call, category);
  };
  // Each event carries a pointer to this module, so the module has to stay alive for as long as
  // the script can call these functions.
  const TCall convToStr(this, &TzsSysFunctions::DoConvToStr);
  const TCall convFromStr(this, &TzsSysFunctions::DoConvFromStr);
  const TCall format(this, &TzsSysFunctions::DoFormat);
  const TCall date(this, &TzsSysFunctions::DoDate);
  const TCall string(this, &TzsSysFunctions::DoString);
  const TCall math(this, &TzsSysFunctions::DoMath);
  const TCall other(this, &TzsSysFunctions::DoOther);

  add("function IntToStr(i: Integer): String", convToStr, FCatConv);
  add("function FloatToStr(e: Extended): String", convToStr, FCatConv);
  add("function DateToStr(e: Extended): String", convToStr, FCatConv);
  add("function TimeToStr(e: Extended): String", convToStr, FCatConv);
  add("function DateTimeToStr(e: Extended): String", convToStr, FCatConv);
  add("function BoolToStr(B: Boolean): string;", convToStr, FCatConv);
  // Category and handler are independent of each other: VarToStr is listed among the conversions,
  // but its branch is in DoOther.
  add("function VarToStr(v: Variant): String", other, FCatConv);
  add("function StrToInt(s: String): Integer", convFromStr, FCatConv);
  add("function StrToInt64(s: String): Int64", convFromStr, FCatConv);
  add("function StrToFloat(s: String): Extended", convFromStr, FCatConv);
  add("function StrToDate(s: String): Extended", convFromStr, FCatConv);
  add("function StrToTime(s: String): Extended", convFromStr, FCatConv);
  add("function StrToDateTime(s: String): Extended", convFromStr, FCatConv);
  add("function StrToBool(const S: string): Boolean;", convFromStr, FCatConv);

  add("function Format(Fmt: String; Args: array): String", format, FCatFormat);
  add("function FormatFloat(Fmt: String; Value: Extended): String", format, FCatFormat);
  add("function FormatDateTime(Fmt: String; DateTime: TDateTime): String", format, FCatFormat);
  add("function FormatMaskText(EditMask: string; Value: string): string", format, FCatFormat);

  add("function EncodeDate(Year, Month, Day: Word): TDateTime", date, FCatDate);
  add("procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", date, FCatDate);
  add("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", date, FCatDate);
  add("procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", date, FCatDate);
  add("function Date: TDateTime", date, FCatDate);
  add("function Time: TDateTime", date, FCatDate);
  add("function Now: TDateTime", date, FCatDate);
  add("function DayOfWeek(aDate: TDateTime): Integer", date, FCatDate);
  add("function IsLeapYear(Year: Word): Boolean", date, FCatDate);
  add("function DaysInMonth(nYear, nMonth: Integer): Integer", date, FCatDate);

  add("function Length(s: Variant): Integer", string, FCatStr);
  add("function Copy(s: String; from, count: Integer): String", string, FCatStr);
  add("function Pos(substr, s: String): Integer", string, FCatStr);
  add("procedure Delete(var s: String; from, count: Integer)", string, FCatStr);
  // A second name for Delete; DoString serves both in one branch.
  add("procedure DeleteStr(var s: String; from, count: Integer)", string, FCatStr);
  add("procedure Insert(s: String; var s2: String; pos: Integer)", string, FCatStr);
  add("function Uppercase(s: String): String", string, FCatStr);
  add("function Lowercase(s: String): String", string, FCatStr);
  add("function Trim(s: String): String", string, FCatStr);
  add("function NameCase(s: String): String", string, FCatStr);
  add("function CompareText(s, s1: String): Integer", string, FCatStr);
  add("function Chr(i: Integer): Char", string, FCatStr);
  add("function Ord(ch: Char): Integer", string, FCatStr);
  add("procedure SetLength(var S: Variant; L: Integer)", string, FCatStr);

  add("function Round(e: Extended): Integer", math, FCatMath);
  add("function Trunc(e: Extended): Integer", math, FCatMath);
  add("function Int(e: Extended): Integer", math, FCatMath);
  add("function Frac(X: Extended): Extended", math, FCatMath);
  add("function Sqrt(e: Extended): Extended", math, FCatMath);
  add("function Abs(e: Extended): Extended", math, FCatMath);
  add("function Sin(e: Extended): Extended", math, FCatMath);
  add("function Cos(e: Extended): Extended", math, FCatMath);
  add("function ArcTan(X: Extended): Extended", math, FCatMath);
  add("function Tan(X: Extended): Extended", math, FCatMath);
  add("function Exp(X: Extended): Extended", math, FCatMath);
  add("function Ln(X: Extended): Extended", math, FCatMath);
  add("function Pi: Extended", math, FCatMath);

  // DoOther reads the step without testing for it and relies on the default given here and in Dec
  // when a script passes only the variable.
  add("procedure Inc(var i: Integer; incr: Integer = 1)", other, FCatOther);
  add("procedure Dec(var i: Integer; decr: Integer = 1)", other, FCatOther);
  add("procedure RaiseException(Param: String)", other, FCatOther);
  add("procedure ShowMessage(Msg: Variant)", other, FCatOther);
  add("procedure Randomize", other, FCatOther);
  add("function Random: Extended", other, FCatOther);
  add("function ValidInt(cInt: String): Boolean", other, FCatOther);
  add("function ValidFloat(cFlt: String): Boolean", other, FCatOther);
  add("function ValidDate(cDate: String): Boolean", other, FCatOther);
  add("function ExtractFilePath(const FileName: string): string;", other, FCatOther);
  add("function CreateOleObject(ClassName: String): Variant", other, FCatOther);
  add("function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", other, FCatOther);
  add("function VarType(V: Variant): Integer", other, FCatOther);

  // These numbers are what VarType returns and what VarArrayCreate takes as Typ. varTypeMask
  // strips the array and by-reference bits: an array of varInteger is 8192 + 3 = 8195, and 8195
  // masked with 4095 gives 3 again.
  static const struct {
    const char* Name;
    int Value;
  } kinds[] = {
      {"varEmpty", 0},    {"varNull", 1},     {"varSmallint", 2},    {"varInteger", 3},  {"varSingle", 4},
      {"varDouble", 5},   {"varCurrency", 6}, {"varDate", 7},        {"varOleStr", 8},   {"varDispatch", 9},
      {"varError", 10},   {"varBoolean", 11}, {"varVariant", 12},    {"varUnknown", 13}, {"varShortInt", 16},
      {"varByte", 17},    {"varWord", 18},    {"varLongWord", 19},   {"varInt64", 20},   {"varStrArg", 72},
      {"varString", 256}, {"varAny", 257},    {"varTypeMask", 4095}, {"varArray", 8192}, {"varByRef", 16384},
  };
  for (const auto& k : kinds)
    s->AddConst(QString::fromLatin1(k.Name), QStringLiteral("Integer"), Variant(k.Value));
}

Variant TzsSysFunctions::DoConvToStr(TObject*, TClass, const QString& MethodName, TzsMethodHelper* Caller)
{
  // The argument is read as Int64, so a value beyond the 32-bit range is not cut at this point
  // although the parameter is declared Integer.
  if (MethodName == u"INTTOSTR") return IntToStr(Caller->ArgValue(0).AsInt64());
  if (MethodName == u"FLOATTOSTR") return FloatToStr(Real(Caller, 0));
  if (MethodName == u"DATETOSTR") return DateToStr(Caller->ArgValue(0).AsDate());
  if (MethodName == u"TIMETOSTR") return TimeToStr(Caller->ArgValue(0).AsDate());
  if (MethodName == u"DATETIMETOSTR") return DateTimeToStr(Caller->ArgValue(0).AsDate());
  // Gives the platform's numeric form, '-1' for True and '0' for False, and not the words.
  if (MethodName == u"BOOLTOSTR")
    return Caller->ArgValue(0).AsBoolean() ? QStringLiteral("-1") : QStringLiteral("0");
  return Variant::Null();
}

// Nothing is caught here, so an exception raised by a converter for unreadable text goes on to the
// caller. ValidInt, ValidFloat and ValidDate in DoOther answer the same question with True or
// False instead.
Variant TzsSysFunctions::DoConvFromStr(TObject*, TClass, const QString& MethodName, TzsMethodHelper* Caller)
{
  if (MethodName == u"STRTOINT") return StrToInt(Text(Caller, 0));
  if (MethodName == u"STRTOINT64") return StrToInt64(Text(Caller, 0));
  if (MethodName == u"STRTOFLOAT") return StrToFloat(Text(Caller, 0));
  // Dates are returned as date variants rather than plain reals, which lets later code such as the
  // ValidDate branch recognise them by their kind.
  if (MethodName == u"STRTODATE") return Variant::FromDate(StrToDate(Text(Caller, 0)));
  if (MethodName == u"STRTOTIME") return Variant::FromDate(StrToTime(Text(Caller, 0)));
  if (MethodName == u"STRTODATETIME") return Variant::FromDate(StrToDateTime(Text(Caller, 0)));
  // The text goes into a Variant whose boolean conversion decides which spellings count as True or
  // False.
  if (MethodName == u"STRTOBOOL") return Variant(Text(Caller, 0)).AsBoolean();
  return Variant::Null();
}

// Argument 0 is the format or mask and argument 1 the value. Only Format takes a list of values,
// which FormatArgs converts first.
Variant TzsSysFunctions::DoFormat(TObject*, TClass, const QString& MethodName, TzsMethodHelper* Caller)
{
  if (MethodName == u"FORMAT") return Format(Text(Caller, 0), FormatArgs(Caller->ArgValue(1)));
  if (MethodName == u"FORMATFLOAT") return FormatFloat(Text(Caller, 0), Real(Caller, 1));
  if (MethodName == u"FORMATDATETIME") return FormatDateTime(Text(Caller, 0), Caller->ArgValue(1).AsDate());
  if (MethodName == u"FORMATMASKTEXT") return FormatMaskText(Text(Caller, 0), Text(Caller, 1));
  return Variant::Null();
}

Variant TzsSysFunctions::DoDate(TObject*, TClass, const QString& MethodName, TzsMethodHelper* Caller)
{
  if (MethodName == u"ENCODEDATE")
    return Variant::FromDate(EncodeDate(Int(Caller, 0), Int(Caller, 1), Int(Caller, 2)));
  if (MethodName == u"DECODEDATE") {
    int year, month, day;
    DecodeDate(Caller->ArgValue(0).AsDate(), year, month, day);
    // The date is argument 0, so the var parameters begin at 1. All three are stored as 16-bit
    // values to match the declared Word.
    Caller->SetArgValue(1, Variant(quint16(year)));
    Caller->SetArgValue(2, Variant(quint16(month)));
    Caller->SetArgValue(3, Variant(quint16(day)));
    return Variant::Null();
  }
  if (MethodName == u"ENCODETIME")
    return Variant::FromDate(EncodeTime(Int(Caller, 0), Int(Caller, 1), Int(Caller, 2), Int(Caller, 3)));
  if (MethodName == u"DECODETIME") {
    int hour, min, sec, msec;
    DecodeTime(Caller->ArgValue(0).AsDate(), hour, min, sec, msec);
    // Same scheme as for DecodeDate, with four var parameters at positions 1 to 4.
    Caller->SetArgValue(1, Variant(quint16(hour)));
    Caller->SetArgValue(2, Variant(quint16(min)));
    Caller->SetArgValue(3, Variant(quint16(sec)));
    Caller->SetArgValue(4, Variant(quint16(msec)));
    return Variant::Null();
  }
  if (MethodName == u"DATE") return Variant::FromDate(Date());
  if (MethodName == u"TIME") return Variant::FromDate(Time());
  if (MethodName == u"NOW") return Variant::FromDate(Now());
  if (MethodName == u"DAYOFWEEK") return DayOfWeek(Caller->ArgValue(0).AsDate());
  if (MethodName == u"ISLEAPYEAR") return IsLeapYear(Int(Caller, 0));
  if (MethodName == u"DAYSINMONTH") return DaysInMonth(Int(Caller, 0), Int(Caller, 1));
  return Variant::Null();
}

Variant TzsSysFunctions::DoString(TObject*, TClass, const QString& MethodName, TzsMethodHelper* Caller)
{
  if (MethodName == u"LENGTH") {
    const Variant v = Caller->ArgValue(0);
    // The bounds of the first dimension give the length: 0 to 4 counts 5 elements, 1 to 3 counts
    // 3. Further dimensions do not enter.
    if (v.IsArray()) return v.HighBound(1) - v.LowBound(1) + 1;
    // Any other value is measured by its text in UTF-16 code units, so the number 1234 has length
    // 4.
    return qint32(VarToStr(v).size());
  }
  if (MethodName == u"COPY")
    return CopyText(Text(Caller, 0), Caller->ArgValue(1).AsInt64(), Caller->ArgValue(2).AsInt64());
  if (MethodName == u"POS") {
    const QString sub = Text(Caller, 0);
    // indexOf finds an empty text at index 0, which would be reported as position 1; an empty
    // search text is to count as not found.
    if (sub.isEmpty()) return 0;
    // The index becomes a position counted from 1, and the -1 for not found becomes 0. Searching
    // 'lo' in 'Hello' finds index 3 and returns 4. The search distinguishes upper and lower case.
    return qint32(Text(Caller, 1).indexOf(sub) + 1);
  }
  if (MethodName == u"DELETE" || MethodName == u"DELETESTR") {
    // DeleteText works on a copy, so the script's variable changes only through this write to
    // argument 0.
    Caller->SetArgValue(
        0, DeleteText(Text(Caller, 0), Caller->ArgValue(1).AsInt64(), Caller->ArgValue(2).AsInt64()));
    return Variant::Null();
  }
  if (MethodName == u"INSERT") {
    // The text to insert is argument 0 and the target argument 1, so the result goes back to 1.
    Caller->SetArgValue(1, InsertText(Text(Caller, 0), Text(Caller, 1), Caller->ArgValue(2).AsInt64()));
    return Variant::Null();
  }
  if (MethodName == u"UPPERCASE") return AnsiUpperCase(Text(Caller, 0));
  if (MethodName == u"LOWERCASE") return AnsiLowerCase(Text(Caller, 0));
  if (MethodName == u"TRIM") return TrimText(Text(Caller, 0));
  if (MethodName == u"NAMECASE") return NameCaseText(Text(Caller, 0));
  if (MethodName == u"COMPARETEXT") return AnsiCompareText(Text(Caller, 0), Text(Caller, 1));
  if (MethodName == u"CHR") {
    // A Char is one UTF-16 code unit: a code beyond it is refused, as a
    // range-checked build of the platform does, instead of losing its high bits.
    const qint64 code = Caller->ArgValue(0).AsInt64();
    if (code < 0 || code > 0xFFFF) throw ERangeError(QStringLiteral("Range check error: Chr(%1)").arg(code));
    return QChar(char16_t(code));
  }
  if (MethodName == u"ORD") {
    // Only the first code unit counts, and an empty text gives 0 instead of reading past its end.
    const QString text = Text(Caller, 0);
    return text.isEmpty() ? 0 : qint32(text[0].unicode());
  }
  if (MethodName == u"SETLENGTH") {
    // A local copy is resized; each branch below has to write it back to argument 0 for the script
    // to see the change.
    Variant v = Caller->ArgValue(0);
    const qint32 length = Int(Caller, 1);
    if (v.IsString()) {
      // Extending pads with blanks.
      QString text = v.AsString();
      // The sign is tested first, so the size check and the resizing below only meet lengths of 0
      // or more.
      if (length < 0) throw ERangeError(QStringLiteral("Invalid string length %1").arg(length));
      zsCheckScriptText(length);
      if (length <= text.size())
        text.truncate(length);
      else
        text += QString(length - text.size(), u' ');
      Caller->SetArgValue(0, text);
    } else {
      // The size is worked out in 64 bits, as a large element count times the size of a Variant
      // does not fit in 32. The check comes before the array is resized.
      zsCheckScriptAllocation(qint64(length) * qint64(sizeof(Variant)));
      // VarArrayRedim takes the new upper bound and not a count: for an array that starts at 0,
      // length 5 asks for upper bound 4.
      VarArrayRedim(v, length - 1);
      Caller->SetArgValue(0, v);
    }
    return Variant::Null();
  }
  return Variant::Null();
}

Variant TzsSysFunctions::DoMath(TObject*, TClass, const QString& MethodName, TzsMethodHelper* Caller)
{
  // Pi has no parameters, so it must be answered before argument 0 is read for the other
  // functions.
  if (MethodName == u"PI") return 3.1415926535897932385;
  const double e = Real(Caller, 0);
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  if (MethodName == u"ROUND") return ToInt32(e, RoundHalfEven(e));
  if (MethodName == u"TRUNC") return ToInt32(e, TruncChecked(e));
  if (MethodName == u"INT") return CheckedReal(std::trunc(e));
  // The fraction keeps the sign of the value: -2.75 less -2 gives -0.75.
  if (MethodName == u"FRAC") return CheckedReal(e - std::trunc(e));
  if (MethodName == u"SQRT") return CheckedReal(std::sqrt(e));
  if (MethodName == u"ABS") return CheckedReal(std::fabs(e));
  if (MethodName == u"SIN") return CheckedReal(std::sin(e));
  if (MethodName == u"COS") return CheckedReal(std::cos(e));
  if (MethodName == u"ARCTAN") return CheckedReal(std::atan(e));
  if (MethodName == u"TAN") return CheckedReal(std::sin(e) / std::cos(e));
  if (MethodName == u"EXP") return CheckedReal(std::exp(e));
  if (MethodName == u"LN") {
    // The logarithm of 0 is minus infinity, which CheckedReal would report as an overflow; testing
    // first reports a division by zero instead. A negative value gives NaN and is refused by
    // CheckedReal.
    if (e == 0) throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    return CheckedReal(std::log(e));
  }
  return Variant::Null();
}

Variant TzsSysFunctions::DoOther(TObject*, TClass, const QString& MethodName, TzsMethodHelper* Caller)
{
  if (MethodName == u"VARTOSTR") return VarToStr(Caller->ArgValue(0));
  if (MethodName == u"INC") {
    // The sum is formed by the Variant operator and stored back in argument 0, the var parameter.
    // Dec does the same with a difference.
    Caller->SetArgValue(0, Caller->ArgValue(0) + Caller->ArgValue(1));
    return Variant::Null();
  }
  if (MethodName == u"DEC") {
    Caller->SetArgValue(0, Caller->ArgValue(0) - Caller->ArgValue(1));
    return Variant::Null();
  }
  if (MethodName == u"RAISEEXCEPTION") throw Exception(Text(Caller, 0));
  if (MethodName == u"SHOWMESSAGE") {
    ShowMessage(Text(Caller, 0));
    return Variant::Null();
  }
  if (MethodName == u"RANDOMIZE") {
    // Seeds from the clock. The generator belongs to the process, so this restarts the sequence
    // for every script running in it.
    RandomGenerator().seed(quint64(std::chrono::system_clock::now().time_since_epoch().count()));
    return Variant::Null();
  }
  // The range is half open: 0 can occur, 1 cannot.
  if (MethodName == u"RANDOM") return std::uniform_real_distribution<double>(0.0, 1.0)(RandomGenerator());
  if (MethodName == u"VALIDINT") {
    // Receives the parsed number, which is not used; only success or failure is returned.
    int value;
    return TryStrToInt(Text(Caller, 0), value);
  }
  if (MethodName == u"VALIDFLOAT") {
    Extended value;
    return TryStrToFloat(Text(Caller, 0), value);
  }
  if (MethodName == u"VALIDDATE") {
    const Variant v = Caller->ArgValue(0);
    TDateTime value;
    // Turning the value into text can itself raise an exception, which counts as an invalid date
    // and does not reach the script.
    try {
      // A date variant is written with DateToStr, so its time of day stays out of the text that
      // TryStrToDate has to read. Other values are tested by their ordinary text.
      const QString text = IsDateKind(v) ? DateToStr(v.AsDate()) : VarToStr(v);
      return TryStrToDate(text, value);
    } catch (const Exception&) {
      return false;
    }
  }
  if (MethodName == u"EXTRACTFILEPATH") return ExtractFilePath(Text(Caller, 0));
  if (MethodName == u"CREATEOLEOBJECT") return CreateOleObject(Text(Caller, 0));
  if (MethodName == u"VARARRAYCREATE") {
    const Variant bounds = Caller->ArgValue(0);
    if (bounds.DimCount() == 1) {
      // The elements are counted before the array is made.
      qint64 elements = 1;
      // Bounds come in pairs of low and high, one pair for each dimension: [0, 4, 1, 3] counts 5
      // times 3, that is 15 elements. The condition on i + 1 keeps a last bound without a partner
      // from being read as a pair.
      for (int i = bounds.LowBound(1); i + 1 <= bounds.HighBound(1); i += 2) {
        const qint64 count =
            qint64(bounds.GetElement({i + 1}).AsInteger()) - bounds.GetElement({i}).AsInteger() + 1;
        // A pair whose high bound lies below its low bound adds no elements, and the counting ends
        // there.
        if (count <= 0) break;
        elements = std::min<qint64>(elements * count, qint64(1) << 40);
      }
      zsCheckScriptAllocation(elements * qint64(sizeof(Variant)));
    }
    return VarArrayCreate(bounds, TVarType(Int(Caller, 1)));
  }
  if (MethodName == u"VARTYPE") return qint32(VarType(Caller->ArgValue(0)));
  return Variant::Null();
}

}  // namespace velmora
