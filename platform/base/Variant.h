// The dynamic value of the script engine, the report, the datasets and the
// host's cargo: a tagged value with the platform's variant kinds, conversions,
// operators, comparisons and multi-dimensional arrays.
//
// Kinds and their VarType codes are the platform's. Scalars live inline (no
// heap allocation); strings share their QString data; arrays are shared
// copy-on-write, so copying a Variant is cheap and a copy never sees later
// changes of the original.
//
// Object references: a Variant built from a TObject* holds the object's handle
// from the process-wide handle table (platform/ObjectHandles.h), never its
// address. Scripts see object references as integers (0 is no object, and
// bound callbacks pass objects as integer values), so such a Variant IS an
// integer Variant: VarType reports varInteger (varInt64 once handles outgrow
// 32 bits), converting it to an integer gives the handle number, and AsObject()
// of any integer looks the number up, raising EInvalidPointer for a freed or
// unknown handle. A script can therefore name only live, registered objects.
//
// Text conversions use the process-wide format settings. Null converts to
// nothing but a Variant (VarToStr maps it to the empty text); Empty converts
// to 0, false or the empty text. Failed conversions raise
// EVariantTypeCastError ("Could not convert variant of type (X) into type
// (Y)"), values out of a target's range EVariantOverflowError.
#pragma once

#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <memory>
#include <span>

namespace velmora {

class TObject;
struct Currency;  // platform/SysUtils.h

using TVarType = quint16;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varUInt64 = 0x0015;
constexpr TVarType varStrArg = 0x0048;
constexpr TVarType varString = 0x0100;
constexpr TVarType varAny = 0x0101;
constexpr TVarType varUString = 0x0102;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
// Marks a by-reference value in automation calls. Our Variant never holds a
// reference, so VarType never reports this flag; the code exists for scripts.
constexpr TVarType varByRef = 0x4000;

// Currency values are 64-bit integers scaled by 10,000 (4 decimal places).
constexpr qint64 CurrencyScale = 10000;

// An automation or interface object held by a varDispatch / varUnknown
// Variant. Late binding (the script engine's OLE helper) derives from it.
class VariantInterface {
 public:
  virtual ~VariantInterface();
};

class Variant {
 public:
  // --- construction -------------------------------------------------------
  Variant() noexcept : FType(varEmpty) { FData.I64 = 0; }
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant()
  {
    if (NeedsRelease()) Release();
  }

  Variant(bool value) noexcept : FType(varBoolean)
  {
    FData.I64 = 0;
    FData.Bool = value;
  }
  Variant(signed char value) noexcept : FType(varShortInt) { FData.I64 = value; }
  Variant(unsigned char value) noexcept : FType(varByte) { FData.I64 = value; }
  Variant(short value) noexcept : FType(varSmallint) { FData.I64 = value; }
  Variant(unsigned short value) noexcept : FType(varWord) { FData.I64 = value; }
  Variant(int value) noexcept : FType(varInteger) { FData.I64 = value; }
  Variant(unsigned int value) noexcept : FType(varLongWord) { FData.I64 = value; }
  Variant(long value) noexcept : FType(varInt64) { FData.I64 = value; }
  Variant(long long value) noexcept : FType(varInt64) { FData.I64 = value; }
  Variant(unsigned long value) noexcept : FType(varUInt64) { FData.U64 = value; }
  Variant(unsigned long long value) noexcept : FType(varUInt64) { FData.U64 = value; }
  Variant(float value) noexcept : FType(varSingle)
  {
    FData.I64 = 0;
    FData.Sgl = value;
  }
  Variant(double value) noexcept : FType(varDouble) { FData.Dbl = value; }
  // A Unicode string (varUString).
  Variant(const QString& value);
  Variant(QString&& value) noexcept;
  // UTF-8 text as a Unicode string (keeps string literals from turning into Booleans).
  Variant(const char* utf8);
  // A character is a one-character Unicode string, as the platform's Char.
  Variant(QChar ch);
  Variant(char16_t ch) : Variant(QChar(ch)) {}
  Variant(char ch) : Variant(QChar(QLatin1Char(ch))) {}
  // No other pointer turns into a Boolean by accident.
  Variant(const void*) = delete;
  // A currency value (varCurrency).
  Variant(Currency value) noexcept;
  // An object reference: the object's handle as an integer Variant; nullptr gives 0.
  Variant(TObject* object);

  static Variant Null() noexcept;
  static Variant Unassigned() noexcept { return Variant(); }
  // Currency from its scaled 64-bit form (value * 10,000).
  static Variant FromCurrencyScaled(qint64 scaled) noexcept;
  // Currency from a real value: its exact value rounded to 4 decimals, halves
  // to even; raises EVariantOverflowError outside the currency range.
  static Variant FromCurrency(double value);
  // A date-time value: days since 1899-12-30, time of day as the fraction.
  static Variant FromDate(double dateTime) noexcept;
  static Variant FromOleStr(const QString& value);
  static Variant FromAnsiString(const QString& value);
  // An error code Variant (varError), as automation uses for omitted arguments.
  static Variant FromError(qint32 code) noexcept;
  // An interface Variant: varDispatch when `dispatch`, otherwise varUnknown.
  static Variant FromInterface(std::shared_ptr<VariantInterface> object, bool dispatch = true);

  // --- kind ---------------------------------------------------------------
  // The kind code, with varArray set for arrays (then the low bits give the element kind).
  TVarType VarType() const noexcept;
  bool IsEmpty() const noexcept { return FType == varEmpty; }
  bool IsNull() const noexcept { return FType == varNull; }
  bool IsArray() const noexcept { return FType == varArray; }
  bool IsString() const noexcept { return FType == varUString || FType == varOleStr || FType == varString; }
  // Integer kinds (including object handles); not Boolean.
  bool IsOrdinal() const noexcept;
  bool IsFloat() const noexcept { return FType == varSingle || FType == varDouble || FType == varCurrency; }
  // Integer, real, currency or date.
  bool IsNumeric() const noexcept { return IsOrdinal() || IsFloat() || FType == varDate; }
  bool IsBoolean() const noexcept { return FType == varBoolean; }

  // --- conversions (raise on failure; see the head of this file) ---------
  // Signed 32-bit integer; reals round half-to-even.
  qint32 AsInteger() const;
  qint64 AsInt64() const;
  double AsDouble() const;
  bool AsBoolean() const;
  // The text form through the process-wide format settings; Null raises (use VarToStr).
  QString AsString() const;
  Currency AsCurrency() const;
  // Currency in its scaled form (value * 10,000).
  qint64 AsCurrencyScaled() const;
  // Date-time as days since 1899-12-30.
  double AsDate() const;
  // The live object of an integer handle: nullptr for 0, Empty and Null;
  // EInvalidPointer for a freed or unknown handle.
  TObject* AsObject() const;
  // The interface of a varDispatch / varUnknown Variant; EVariantTypeCastError otherwise.
  std::shared_ptr<VariantInterface> AsInterface() const;
  // The error code of a varError Variant; EVariantTypeCastError otherwise.
  qint32 AsError() const;
  // The value converted to the kind `type` (varArray types only from arrays of that element kind).
  Variant AsType(TVarType type) const;

  // --- arrays ---------------------------------------------------------------
  // Dimension count (0 when not an array).
  int DimCount() const noexcept;
  // Bounds of dimension `dim` (1-based); EVariantBadIndexError for a bad
  // dimension, EVariantInvalidArgError when not an array.
  int LowBound(int dim) const;
  int HighBound(int dim) const;
  // Element kind of an array (varVariant for arrays of variants).
  TVarType ElementType() const;
  // Element at the given indices (one per dimension); EVariantBadIndexError
  // when an index is out of bounds or the count of indices is wrong.
  Variant GetElement(std::span<const int> indices) const;
  Variant GetElement(std::initializer_list<int> indices) const
  {
    return GetElement(std::span<const int>(indices.begin(), indices.size()));
  }
  // Replaces the element in place (other copies of the array keep the old
  // value); the value is converted to the array's element kind.
  void SetElement(std::span<const int> indices, const Variant& value);
  void SetElement(std::initializer_list<int> indices, const Variant& value)
  {
    SetElement(std::span<const int>(indices.begin(), indices.size()), value);
  }

  // Identity of kind and value, without conversion and without raising (used
  // where "unchanged" matters, e.g. property defaults). Strings compare by
  // text, arrays element by element, Null is identical to Null.
  bool IsIdentical(const Variant& other) const noexcept;

  // Storage of an array (opaque outside Variant.cpp).
  struct ArrayData;

 private:
  friend class VariantAccess;

  bool NeedsRelease() const noexcept
  {
    return FType == varOleStr || FType == varDispatch || FType == varUnknown || FType >= varString;
  }
  void Release() noexcept;
  void CopyFrom(const Variant& other);
  // Takes over `other`'s value (this holds nothing yet) and leaves `other` Empty.
  void MoveFrom(Variant& other) noexcept;

  TVarType FType;
  union Data {
    bool Bool;
    // Every integer kind up to 32 bits (either sign), Int64, Currency (scaled) and error codes.
    qint64 I64;
    quint64 U64;
    float Sgl;
    double Dbl;  // Double and Date
    alignas(QString) unsigned char Str[sizeof(QString)];
    ArrayData* Arr;
    alignas(std::shared_ptr<VariantInterface>) unsigned char Intf[sizeof(std::shared_ptr<VariantInterface>)];
  } FData;
};

// --- arithmetic and logic (the platform's rules for mixed kinds) ---------
// Null in any operand gives Null, except that Null and False is False and
// Null or True is True; Empty counts as the integer 0 (the empty text beside
// a text); True counts as -1.
// Result kinds of + - *: two texts add by concatenation; otherwise texts
// take part as Double. Integers of up to 32 bits give Integer while the
// result fits and Int64 where it would overflow; Int64 (and LongWord)
// operands give Int64, and Double where Int64 would overflow. Single and
// Double give Double; Currency with any number gives Currency (exact for
// integers); a Date plus or minus a number gives a Date, a Date minus a Date
// and a Date times anything a Double. div, mod, shifts and bitwise
// operations work on integers (reals round half to even).
// Errors: EVariantTypeCastError for a value that cannot take part (a text
// that is not a number), EDivByZero for integer division by zero,
// EZeroDivide for real division by zero (EInvalidOp for 0 / 0),
// EVariantOverflowError beyond the Currency range, EVariantInvalidOpError
// for arrays, interfaces and error values.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
// Real division: always a Double (Null when an operand is Null).
Variant operator/(const Variant& a, const Variant& b);
Variant operator-(const Variant& a);
Variant VarIntDiv(const Variant& a, const Variant& b);
Variant VarMod(const Variant& a, const Variant& b);
Variant VarShl(const Variant& a, const Variant& b);
Variant VarShr(const Variant& a, const Variant& b);
// Logical for two Booleans, bitwise for integers.
Variant VarAnd(const Variant& a, const Variant& b);
Variant VarOr(const Variant& a, const Variant& b);
Variant VarXor(const Variant& a, const Variant& b);
Variant VarNot(const Variant& a);

// --- comparison ---------------------------------------------------------
// Numbers compare by value across kinds, a text against a number as a
// number and against a Date as a date, texts by UTF-16 code units
// (case-sensitive), two Booleans (or a Boolean and a text) as False < True,
// a Boolean and a number with True as -1.
// Null equals only Null and is less than every other value but Empty;
// Empty equals only Empty and is less than everything else. A text that is
// not a number against a number raises EVariantTypeCastError.
bool operator==(const Variant& a, const Variant& b);
bool operator!=(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

// --- the platform's Var* routines ----------------------------------------
inline TVarType VarType(const Variant& v) noexcept
{
  return v.VarType();
}
inline bool VarIsNull(const Variant& v) noexcept
{
  return v.IsNull();
}
inline bool VarIsEmpty(const Variant& v) noexcept
{
  return v.IsEmpty();
}
inline bool VarIsArray(const Variant& v) noexcept
{
  return v.IsArray();
}
inline Variant VarAsType(const Variant& v, TVarType type)
{
  return v.AsType(type);
}
// The text of v; Null and Empty give the empty text.
QString VarToStr(const Variant& v);
// The platform's name of a kind ("Integer", "UnicodeString", "Array Variant"...).
QString VarTypeAsText(TVarType type);
// A new array: `bounds` holds low and high bound of each dimension in turn;
// every element starts as the element kind's zero (Empty for varVariant).
// EVariantArrayCreateError for an odd or empty bounds list, a high bound
// below low - 1 or an element kind that arrays cannot hold.
Variant VarArrayCreate(std::span<const int> bounds, TVarType elementType);
inline Variant VarArrayCreate(std::initializer_list<int> bounds, TVarType elementType)
{
  return VarArrayCreate(std::span<const int>(bounds.begin(), bounds.size()), elementType);
}
// The same with the bounds in a one-dimensional variant array (as scripts
// pass them), each element converted to an integer.
Variant VarArrayCreate(const Variant& bounds, TVarType elementType);
// A one-dimensional array of variants indexed from 0.
Variant VarArrayOf(std::span<const Variant> values);
inline Variant VarArrayOf(std::initializer_list<Variant> values)
{
  return VarArrayOf(std::span<const Variant>(values.begin(), values.size()));
}
int VarArrayDimCount(const Variant& v) noexcept;
int VarArrayLowBound(const Variant& v, int dim);
int VarArrayHighBound(const Variant& v, int dim);
// Changes the high bound of the last dimension, keeping the elements that remain.
void VarArrayRedim(Variant& v, int highBound);

}  // namespace velmora
