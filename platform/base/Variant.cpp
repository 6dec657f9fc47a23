/*
 * Implements the dynamically typed value that the operators, conversions and array functions below
 * share. A type tag selects which member of a small storage block is live: scalars sit inline,
 * strings and interface pointers are built in place, and arrays are reference-counted blocks
 * copied only when written while shared. VariantAccess is the gateway through which the free
 * functions here reach that storage. Conversions go through the As* methods, which raise typed
 * errors for values that do not fit; AsType builds on them. Arithmetic ranks both operands,
 * converts them to the higher class and computes there, while the comparison operators all read
 * one four-way result from Compare.
 */
#include "platform/base/Variant.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/ObjectHandles.h"
#include "platform/base/Rounding.h"
#include "platform/base/SysUtils.h"

namespace velmora {

VariantInterface::~VariantInterface() = default;

// ===========================================================================
// Text forms of numbers and dates (through the process-wide format settings)
// ===========================================================================
namespace {
namespace text {

// These helpers keep the text forms in one place, so that every conversion below follows the same
// process-wide number and date settings.
QString FromDouble(double value)
{
  return FloatToStr(value);
}

QString FromCurrency(qint64 scaled)
{
  return CurrToStr(Currency::FromScaled(scaled));
}

QString FromDate(double value)
{
  return DateTimeToStr(value);
}

bool ToInt64(const QString& s, qint64& value)
{
  return TryStrToInt64(s, value);
}

bool ToDouble(const QString& s, double& value)
{
  return TryStrToFloat(s, value);
}

// Writes `scaled` only when the text parses; the other parsers here report failure through their
// return value in the same way and leave raising to the caller.
bool ToCurrency(const QString& s, qint64& scaled)
{
  Currency c;
  if (!TryStrToCurr(s, c)) return false;
  scaled = c.Scaled;
  return true;
}

bool ToDate(const QString& s, double& value)
{
  return TryStrToDateTime(s, value);
}

}  // namespace text
}  // namespace

// ===========================================================================
// Storage access
// ===========================================================================
static_assert(sizeof(Variant) <= 32, "a Variant stays small: scalars inline, strings and arrays shared");

// The shared block behind an array Variant. Items holds one entry for each combination of indices,
// so its size must stay the product of all Bounds counts; ElementOffset relies on that when it
// indexes without a further check.
struct Variant::ArrayData {
  struct Bound {
    int Low;
    // Number of indices in the dimension, not the high bound; 0 is allowed and makes the whole
    // array empty.
    int Count;
  };
  // Number of Variants that point at this block. It starts at 1 for the creator, so MakeArray
  // takes the block over without counting again.
  std::atomic<int> Ref{1};
  // Kind that elements are converted to when stored; varVariant means they keep whatever kind they
  // have.
  TVarType ElemType = varVariant;
  std::vector<Bound> Bounds;
  std::vector<Variant> Items;  // first index varies fastest
};

// Opens the private tag and storage to the free functions of this file. The accessors do not check
// the tag: calling Str, Intf or Arr on a Variant of another kind reads storage that holds no such
// object.
class VariantAccess {
 public:
  static TVarType Type(const Variant& v) { return v.FType; }
  static const Variant::Data& Data(const Variant& v) { return v.FData; }
  static Variant::Data& Data(Variant& v) { return v.FData; }
  static const QString& Str(const Variant& v)
  {
    // The string lives in raw bytes created by placement new, so std::launder is needed to get a
    // valid pointer to the object built there.
    return *std::launder(reinterpret_cast<const QString*>(v.FData.Str));
  }
  static QString& Str(Variant& v) { return *std::launder(reinterpret_cast<QString*>(v.FData.Str)); }
  using IntfPtr = std::shared_ptr<VariantInterface>;
  static const IntfPtr& Intf(const Variant& v)
  {
    return *std::launder(reinterpret_cast<const IntfPtr*>(v.FData.Intf));
  }
  static IntfPtr& Intf(Variant& v) { return *std::launder(reinterpret_cast<IntfPtr*>(v.FData.Intf)); }
  static Variant::ArrayData* Arr(const Variant& v) { return v.FData.Arr; }

  // For the kinds kept in the 64-bit integer member: integers, Currency, Error and Null. Kinds
  // stored in another member need their own maker.
  static Variant Make(TVarType type, qint64 i64)
  {
    Variant v;
    v.FType = type;
    v.FData.I64 = i64;
    return v;
  }
  static Variant MakeDouble(TVarType type, double d)
  {
    Variant v;
    v.FType = type;
    v.FData.Dbl = d;
    return v;
  }
  static Variant MakeString(TVarType type, QString s)
  {
    Variant v;
    // The string is built before the tag is set, so the Variant never claims to hold a string over
    // storage where none exists yet.
    new (v.FData.Str) QString(std::move(s));
    v.FType = type;
    return v;
  }
  static Variant MakeInterface(TVarType type, IntfPtr p)
  {
    Variant v;
    new (v.FData.Intf) IntfPtr(std::move(p));
    v.FType = type;
    return v;
  }
  // Takes over the reference the new block was created with. Callers wrap a block right after
  // allocating it, so an error raised while it is being filled frees it through the Variant's
  // destructor.
  static Variant MakeArray(Variant::ArrayData* a)
  {
    Variant v;
    v.FType = varArray;
    v.FData.Arr = a;
    return v;
  }
  // Makes the array of `v` private to it (copy-on-write) and returns it.
  static Variant::ArrayData* MutableArr(Variant& v)
  {
    // Call this before every write to an array. Without it, a change through one Variant would
    // show up in all the others that share the block.
    Variant::ArrayData* a = v.FData.Arr;
    // A count of 1 means only `v` holds the block, so nobody else can be reading it. The acquire
    // pairs with the decrement in Release, making visible what a former owner did before letting
    // go.
    if (a->Ref.load(std::memory_order_acquire) == 1) return a;
    auto* copy = new Variant::ArrayData;
    copy->ElemType = a->ElemType;
    copy->Bounds = a->Bounds;
    // Copies the elements one level deep: an element that is itself an array just gains another
    // reference and is separated later, when it is written.
    copy->Items = a->Items;
    // The reference to the old block is dropped only once the copy is complete; `v` keeps its
    // array tag and gets the new pointer on the next line.
    v.Release();
    v.FData.Arr = copy;
    return copy;
  }
};

using VA = VariantAccess;

namespace {

// Upper limit of elements in one array, 2^24 = 16777216, across all dimensions together. It also
// keeps the 64-bit size products in this file far from overflow.
constexpr qint64 kMaxArrayElements = qint64(1) << 24;

bool IsStringType(TVarType t)
{
  return t == varUString || t == varOleStr || t == varString;
}

// Boolean is left out on purpose of this set, although OrdinalValue and the arithmetic accept it
// as a number.
bool IsIntegerType(TVarType t)
{
  switch (t) {
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
    case varUInt64:
      return true;
    default:
      return false;
  }
}

// Kinds an array may be declared with. Empty, Null and array kinds are missing, so nested arrays
// are possible only as elements of a varVariant array.
bool IsValidElementType(TVarType t)
{
  switch (t) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varOleStr:
    case varDispatch:
    case varError:
    case varBoolean:
    case varVariant:
    case varUnknown:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
    case varString:
    case varUString:
      return true;
    default:
      return false;
  }
}

// Being noreturn, this and the raisers below can end a switch case or a value-returning function
// without a return statement after them.
[[noreturn]] void CastError(TVarType from, TVarType to)
{
  throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                  .arg(VarTypeAsText(from), VarTypeAsText(to)));
}

[[noreturn]] void OverflowError(TVarType from, TVarType to)
{
  throw EVariantOverflowError(QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
                                  .arg(VarTypeAsText(from), VarTypeAsText(to)));
}

[[noreturn]] void InvalidOp()
{
  throw EVariantInvalidOpError(QStringLiteral("Invalid variant operation"));
}

[[noreturn]] void BadIndex()
{
  throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
}

[[noreturn]] void ArrayCreateError()
{
  throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
}

[[noreturn]] void NotAnArray()
{
  throw EVariantInvalidArgError(QStringLiteral("Invalid argument"));
}

// A real value rounded half-to-even into the range [lo, hi] of `to`.
qint64 RoundToRange(double value, double lo, double hi, TVarType from, TVarType to)
{
  // Written as a negated condition so that a NaN, for which both comparisons are false, also ends
  // in the overflow error. For Integer, 2147483647.4 passes and becomes 2147483647, while
  // 2147483647.5 is refused.
  if (!(value >= lo - 0.5 && value < hi + 0.5)) OverflowError(from, to);
  const qint64 r = RoundHalfEven(value);
  // Tested again after rounding, because the half just below an odd `lo` would round outward to
  // the even number beyond it.
  if (static_cast<double>(r) < lo || static_cast<double>(r) > hi) OverflowError(from, to);
  return r;
}

// Integer value of an integer-kind, Boolean or Empty Variant (UInt64 above
// the Int64 range raises).
qint64 OrdinalValue(const Variant& v, TVarType to)
{
  // The caller must have sorted out the kind first: everything not named here is read as a 64-bit
  // integer, which would be meaningless for a real, a string or Null.
  const TVarType t = VA::Type(v);
  // True counts as -1, all bits set, so a Boolean mixed with an integer works bitwise: True and 6
  // gives 6.
  if (t == varBoolean) return VA::Data(v).Bool ? -1 : 0;
  if (t == varEmpty) return 0;
  if (t == varUInt64) {
    if (VA::Data(v).U64 > quint64(std::numeric_limits<qint64>::max())) OverflowError(t, to);
    return static_cast<qint64>(VA::Data(v).U64);
  }
  return VA::Data(v).I64;
}

// Accepts only the two words, ignoring case and surrounding blanks. Numbers are not handled here,
// so callers decide whether to try them next; `value` is untouched on failure.
bool ParseBoolText(const QString& s, bool& value)
{
  const QString t = s.trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
    value = true;
    return true;
  }
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
    value = false;
    return true;
  }
  return false;
}

// Text of a Single with the digits a Single actually holds.
QString SingleText(float value)
{
  // Widening 0.1f directly gives 0.10000000149..., which would show false digits. Printing seven
  // significant digits and reading them back yields the double 0.1, which then goes through the
  // normal number format.
  return text::FromDouble(QString::number(value, 'g', 7).toDouble());
}

}  // namespace

// ===========================================================================
// Construction, copy, destruction
// ===========================================================================
Variant::Variant(const Variant& other)
{
  CopyFrom(other);
}

Variant::Variant(Variant&& other) noexcept
{
  MoveFrom(other);
}

// Builds this Variant from `other` and leaves `other` Empty. Whatever this one held must already
// be released, because the storage is overwritten without looking at it.
void Variant::MoveFrom(Variant& other) noexcept
{
  FType = other.FType;
  switch (FType) {
    case varOleStr:
    case varString:
    case varUString:
      new (FData.Str) QString(std::move(VA::Str(other)));
      // A moved-from string or pointer is still a live object, so it is destroyed here before the
      // tag of `other` is reset to Empty.
      other.Release();
      break;
    case varDispatch:
    case varUnknown:
      new (FData.Intf) VA::IntfPtr(std::move(VA::Intf(other)));
      other.Release();
      break;
    default:
      // Also covers arrays: the pointer simply changes hands, and since `other` becomes Empty
      // below, the reference count stays right without being touched.
      FData = other.FData;
      break;
  }
  other.FType = varEmpty;
  other.FData.I64 = 0;
}

Variant& Variant::operator=(const Variant& other)
{
  if (this != &other) {
    // The copy is taken before the old content is released, so assigning a Variant from an element
    // of its own array works: the element's value is held by `copy` when the array goes away.
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept
{
  if (this != &other) {
    // Scalars own nothing, so the release is skipped for them; MoveFrom then overwrites the
    // storage.
    if (NeedsRelease()) Release();
    MoveFrom(other);
  }
  return *this;
}

Variant::Variant(const QString& value) : FType(varUString)
{
  new (FData.Str) QString(value);
}

Variant::Variant(QString&& value) noexcept : FType(varUString)
{
  new (FData.Str) QString(std::move(value));
}

Variant::Variant(const char* utf8) : FType(varUString)
{
  new (FData.Str) QString(QString::fromUtf8(utf8));
}

Variant::Variant(QChar ch) : FType(varUString)
{
  new (FData.Str) QString(ch);
}

// An object is stored as a plain integer handle, so the Variant neither owns it nor keeps it
// alive. AsObject turns the number back into the pointer.
Variant::Variant(TObject* object)
{
  const qint64 handle = ObjectToHandle(object);
  // Picks Integer while the handle does not exceed 2147483647 and Int64 beyond that; AsObject
  // reads both through AsInt64.
  FType = handle <= std::numeric_limits<qint32>::max() ? varInteger : varInt64;
  FData.I64 = handle;
}

// Like MoveFrom, expects storage without a live string, pointer or array, since nothing is
// released first.
void Variant::CopyFrom(const Variant& other)
{
  FType = other.FType;
  switch (FType) {
    case varOleStr:
    case varString:
    case varUString:
      new (FData.Str) QString(VA::Str(other));
      break;
    case varDispatch:
    case varUnknown:
      new (FData.Intf) VA::IntfPtr(VA::Intf(other));
      break;
    case varArray:
      FData.Arr = other.FData.Arr;
      // Sharing the block makes copying an array cheap whatever its size. Relaxed order is enough
      // because `other` already holds a reference, so the block cannot disappear meanwhile.
      FData.Arr->Ref.fetch_add(1, std::memory_order_relaxed);
      break;
    default:
      FData = other.FData;
      break;
  }
}

// Destroys the payload but leaves the tag as it was. A caller other than the destructor must
// therefore store a new payload or tag at once, or the same payload would be destroyed twice.
void Variant::Release() noexcept
{
  switch (FType) {
    case varOleStr:
    case varString:
    case varUString:
      VA::Str(*this).~QString();
      break;
    case varDispatch:
    case varUnknown:
      std::destroy_at(&VA::Intf(*this));
      break;
    case varArray:
      // fetch_sub returns the count before the decrement, so 1 identifies the last owner, which
      // deletes the block. The acquire-release order lets it see all work that other owners did on
      // the block.
      if (FData.Arr->Ref.fetch_sub(1, std::memory_order_acq_rel) == 1) delete FData.Arr;
      break;
    default:
      break;
  }
}

Variant Variant::Null() noexcept
{
  return VA::Make(varNull, 0);
}

Variant::Variant(Currency value) noexcept : FType(varCurrency)
{
  FData.I64 = value.Scaled;
}

Currency Variant::AsCurrency() const
{
  return Currency::FromScaled(AsCurrencyScaled());
}

Variant Variant::FromCurrencyScaled(qint64 scaled) noexcept
{
  return VA::Make(varCurrency, scaled);
}

// Raises when the real value cannot be represented as Currency, instead of storing a clipped
// amount.
Variant Variant::FromCurrency(double value)
{
  Currency c;
  if (!TryFloatToCurr(value, c)) OverflowError(varDouble, varCurrency);
  return Variant(c);
}

Variant Variant::FromDate(double dateTime) noexcept
{
  return VA::MakeDouble(varDate, dateTime);
}

Variant Variant::FromOleStr(const QString& value)
{
  return VA::MakeString(varOleStr, value);
}

Variant Variant::FromAnsiString(const QString& value)
{
  return VA::MakeString(varString, value);
}

Variant Variant::FromError(qint32 code) noexcept
{
  return VA::Make(varError, code);
}

// `dispatch` only selects the tag; the pointer is held in the same way for both kinds.
Variant Variant::FromInterface(std::shared_ptr<VariantInterface> object, bool dispatch)
{
  return VA::MakeInterface(dispatch ? varDispatch : varUnknown, std::move(object));
}

// ===========================================================================
// Kind
// ===========================================================================
TVarType Variant::VarType() const noexcept
{
  // Internally an array carries the bare varArray tag, and the element kind lives in the shared
  // block. Here the two are combined, so code in this file must test FType and not VarType() to
  // recognise an array.
  return FType == varArray ? TVarType(varArray | FData.Arr->ElemType) : FType;
}

bool Variant::IsOrdinal() const noexcept
{
  return IsIntegerType(FType);
}

// ===========================================================================
// Conversions
// ===========================================================================
qint64 Variant::AsInt64() const
{
  switch (FType) {
    case varEmpty:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
    case varUInt64:
      return OrdinalValue(*this, varInt64);
    case varSingle:
      return RoundToRange(FData.Sgl, -9223372036854775808.0, 9223372036854774784.0, FType, varInt64);
    case varDouble:
    case varDate:
      return RoundToRange(FData.Dbl, -9223372036854775808.0, 9223372036854774784.0, FType, varInt64);
    case varCurrency: {
      // Rounds half to even in pure integer arithmetic, so no digits are lost in a double. With a
      // scale of 10000, 3.5 is stored as 35000: q = 3, r = 5000, twice equals the scale and q is
      // odd, so the result is 4; 2.5 stays at 2. The division truncates toward zero, hence the
      // sign of r decides the direction.
      qint64 q = FData.I64 / CurrencyScale;
      const qint64 r = FData.I64 % CurrencyScale;
      const qint64 twice = 2 * (r < 0 ? -r : r);
      if (twice > CurrencyScale || (twice == CurrencyScale && (q & 1) != 0)) q += r < 0 ? -1 : 1;
      return q;
    }
    case varOleStr:
    case varString:
    case varUString: {
      const QString& s = VA::Str(*this);
      qint64 i = 0;
      // The integer reading comes first because a double cannot hold all 64-bit integers exactly.
      // Only a text that fails it is read as a real and rounded, half to even.
      if (text::ToInt64(s, i)) return i;
      double d = 0;
      if (text::ToDouble(s, d))
        return RoundToRange(d, -9223372036854775808.0, 9223372036854774784.0, FType, varInt64);
      CastError(FType, varInt64);
    }
    default:
      CastError(VarType(), varInt64);
  }
}

qint32 Variant::AsInteger() const
{
  if (FType == varInteger) return static_cast<qint32>(FData.I64);
  qint64 v = 0;
  switch (FType) {
    // Reals are checked against the 32-bit range directly. Other kinds go through AsInt64 and the
    // range test at the end, so a text of 3000000000 converts to Int64 but raises here.
    case varSingle:
      return static_cast<qint32>(RoundToRange(FData.Sgl, -2147483648.0, 2147483647.0, FType, varInteger));
    case varDouble:
    case varDate:
      return static_cast<qint32>(RoundToRange(FData.Dbl, -2147483648.0, 2147483647.0, FType, varInteger));
    default:
      try {
        v = AsInt64();
      } catch (const EVariantTypeCastError&) {
        // Raised again so that the message names Integer as the target and not the Int64 of the
        // intermediate step.
        CastError(VarType(), varInteger);
      } catch (const EVariantOverflowError&) {
        OverflowError(VarType(), varInteger);
      }
  }
  if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
    OverflowError(FType, varInteger);
  return static_cast<qint32>(v);
}

double Variant::AsDouble() const
{
  switch (FType) {
    case varDouble:
    case varDate:
      return FData.Dbl;
    case varSingle:
      return FData.Sgl;
    case varEmpty:
      return 0;
    case varBoolean:
      // True is -1 here too, in step with OrdinalValue; a mixed sum would otherwise depend on the
      // class it is computed in.
      return FData.Bool ? -1 : 0;
    case varUInt64:
      return static_cast<double>(FData.U64);
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
      return static_cast<double>(FData.I64);
    case varCurrency:
      // May round: a large Currency amount has more digits than a double can hold, which is why
      // Currency arithmetic and comparison use the scaled integer where they can.
      return static_cast<double>(FData.I64) / CurrencyScale;
    case varOleStr:
    case varString:
    case varUString: {
      double d = 0;
      if (text::ToDouble(VA::Str(*this), d)) return d;
      CastError(FType, varDouble);
    }
    default:
      CastError(VarType(), varDouble);
  }
}

bool Variant::AsBoolean() const
{
  switch (FType) {
    case varBoolean:
      return FData.Bool;
    case varEmpty:
      return false;
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
    case varCurrency:
      // Works for Currency as well, because a scaled amount is zero exactly when the amount is.
      return FData.I64 != 0;
    case varUInt64:
      return FData.U64 != 0;
    case varSingle:
      return FData.Sgl != 0;
    case varDouble:
    case varDate:
      return FData.Dbl != 0;
    case varOleStr:
    case varString:
    case varUString: {
      const QString& s = VA::Str(*this);
      bool b = false;
      // The words true and false are tried first, then any number, where only 0 is False. So the
      // text 2 gives True, and a text that is neither raises.
      if (ParseBoolText(s, b)) return b;
      double d = 0;
      if (text::ToDouble(s, d)) return d != 0;
      CastError(FType, varBoolean);
    }
    default:
      CastError(VarType(), varBoolean);
  }
}

QString Variant::AsString() const
{
  switch (FType) {
    case varOleStr:
    case varString:
    case varUString:
      return VA::Str(*this);
    case varEmpty:
      return QString();
    case varBoolean:
      return FData.Bool ? QStringLiteral("True") : QStringLiteral("False");
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
      return QString::number(FData.I64);
    case varUInt64:
      return QString::number(FData.U64);
    case varSingle:
      return SingleText(FData.Sgl);
    case varDouble:
      return text::FromDouble(FData.Dbl);
    case varCurrency:
      return text::FromCurrency(FData.I64);
    case varDate:
      return text::FromDate(FData.Dbl);
    // Null ends here and raises, as do arrays, interfaces and errors. VarToStr is the variant of
    // this call that accepts Null.
    default:
      CastError(VarType(), varUString);
  }
}

qint64 Variant::AsCurrencyScaled() const
{
  switch (FType) {
    case varCurrency:
      return FData.I64;
    case varEmpty:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
    case varUInt64: {
      const qint64 v = OrdinalValue(*this, varCurrency);
      qint64 scaled = 0;
      // The scaling multiplies a 64-bit value, so a large Int64 that is valid in itself may not
      // fit Currency; the builtin detects that without undefined signed overflow.
      if (__builtin_mul_overflow(v, CurrencyScale, &scaled)) OverflowError(FType, varCurrency);
      return scaled;
    }
    case varSingle:
    case varDouble:
    case varDate: {
      Currency c;
      if (!TryFloatToCurr(FType == varSingle ? double(FData.Sgl) : FData.Dbl, c))
        OverflowError(FType, varCurrency);
      return c.Scaled;
    }
    case varOleStr:
    case varString:
    case varUString: {
      qint64 scaled = 0;
      if (text::ToCurrency(VA::Str(*this), scaled)) return scaled;
      CastError(FType, varCurrency);
    }
    default:
      CastError(VarType(), varCurrency);
  }
}

double Variant::AsDate() const
{
  switch (FType) {
    case varDate:
    case varDouble:
      return FData.Dbl;
    case varOleStr:
    case varString:
    case varUString: {
      const QString& s = VA::Str(*this);
      double d = 0;
      // A text is read as a date first and as a plain day number only if that fails.
      if (text::ToDate(s, d) || text::ToDouble(s, d)) return d;
      CastError(FType, varDate);
    }
    default:
      // All other kinds are taken as day numbers through AsDouble; the error is raised again to
      // name Date as the target.
      try {
        return AsDouble();
      } catch (const EVariantTypeCastError&) {
        CastError(VarType(), varDate);
      }
  }
}

TObject* Variant::AsObject() const
{
  // Both Empty and Null stand for no object, although AsInt64 alone would raise on Null.
  if (FType == varEmpty || FType == varNull) return nullptr;
  return HandleToObject(AsInt64());
}

std::shared_ptr<VariantInterface> Variant::AsInterface() const
{
  if (FType == varDispatch || FType == varUnknown) return VA::Intf(*this);
  CastError(VarType(), varDispatch);
}

qint32 Variant::AsError() const
{
  if (FType == varError) return static_cast<qint32>(FData.I64);
  CastError(VarType(), varError);
}

// Converts to any kind by way of the As* methods, or returns a plain copy when the kind already
// matches. Empty converts to the zero or blank value of most kinds, while Null converts only to
// itself or to varVariant.
Variant Variant::AsType(TVarType type) const
{
  const TVarType own = VarType();
  if (type == own || type == varVariant) return *this;
  if (type & varArray) {
    const TVarType elem = type & varTypeMask;
    // An array converts only to another array kind, and a scalar never becomes an array.
    if (FType != varArray || !IsValidElementType(elem)) CastError(own, type);
    const ArrayData* src = FData.Arr;
    auto* a = new ArrayData;
    // The result owns the new block before the elements are converted, so if one of them raises,
    // the half-filled block is freed.
    Variant result = VA::MakeArray(a);
    a->ElemType = elem;
    a->Bounds = src->Bounds;
    a->Items.reserve(src->Items.size());
    for (const Variant& item : src->Items)
      a->Items.push_back(elem == varVariant ? item : item.AsType(elem));
    return result;
  }
  if (type == varNull) {
    if (FType == varNull) return *this;
    CastError(own, type);
  }
  if (type == varEmpty) {
    if (FType == varEmpty) return *this;
    CastError(own, type);
  }
  if (FType == varNull || FType == varArray) CastError(own, type);
  switch (type) {
    case varBoolean:
      return Variant(AsBoolean());
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64: {
      // The range test is shared by all integer kinds. AsInt64 has already rounded, so a Double of
      // 255.4 becomes Byte 255, while 256 raises.
      static const struct {
        TVarType Type;
        qint64 Lo, Hi;
      } ranges[] = {{varShortInt, -128, 127},
                    {varByte, 0, 255},
                    {varSmallint, -32768, 32767},
                    {varWord, 0, 65535},
                    {varInteger, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()},
                    {varLongWord, 0, std::numeric_limits<quint32>::max()},
                    {varInt64, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}};
      qint64 v = 0;
      try {
        v = AsInt64();
      } catch (const EVariantTypeCastError&) {
        CastError(own, type);
      } catch (const EVariantOverflowError&) {
        OverflowError(own, type);
      }
      for (const auto& r : ranges)
        if (r.Type == type && (v < r.Lo || v > r.Hi)) OverflowError(own, type);
      return VA::Make(type, v);
    }
    case varUInt64: {
      // Tried on its own because texts such as 18446744073709551615 fit UInt64 but not Int64. A
      // text this cannot read, such as a negative or fractional one, goes on to AsInt64 below.
      if (IsStringType(FType)) {
        bool ok = false;
        const quint64 u = VA::Str(*this).trimmed().toULongLong(&ok);
        if (ok) return Variant(static_cast<unsigned long long>(u));
      }
      if (FType == varSingle || FType == varDouble || FType == varDate) {
        const double d = FType == varSingle ? double(FData.Sgl) : FData.Dbl;
        // Negated like the test in RoundToRange, so NaN raises too. The lower limit lets small
        // negatives such as -0.4 round to 0.
        if (!(d > -0.5 && d < 18446744073709551616.0)) OverflowError(own, type);
        // Reals from 2^63 up are whole numbers already.
        return Variant(d < 9223372036854775808.0 ? static_cast<unsigned long long>(RoundHalfEven(d))
                                                 : static_cast<unsigned long long>(d));
      }
      const qint64 v = AsInt64();
      if (v < 0) OverflowError(own, type);
      return Variant(static_cast<unsigned long long>(v));
    }
    case varSingle: {
      const double d = AsDouble();
      // Only a finite value that is too large raises; infinities and NaN have a Single form and
      // pass through.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) OverflowError(own, type);
      return Variant(static_cast<float>(d));
    }
    case varDouble:
      return Variant(AsDouble());
    case varCurrency:
      return FromCurrencyScaled(AsCurrencyScaled());
    case varDate:
      return FromDate(AsDate());
    case varOleStr:
    case varString:
    case varUString:
      return VA::MakeString(type, AsString());
    case varDispatch:
    case varUnknown:
      // Changes only the tag; both Variants then share the same object.
      if (FType == varDispatch || FType == varUnknown) return VA::MakeInterface(type, VA::Intf(*this));
      CastError(own, type);
    case varError:
      CastError(own, type);
    default:
      throw EVariantError(QStringLiteral("Invalid variant type"));
  }
}

// ===========================================================================
// Arrays
// ===========================================================================
int Variant::DimCount() const noexcept
{
  // Doubles as a test: 0 means that this is not an array, because an array is created with at
  // least one dimension.
  return FType == varArray ? static_cast<int>(FData.Arr->Bounds.size()) : 0;
}

// Dimensions are numbered from 1, hence the dim - 1 when the bounds are read.
int Variant::LowBound(int dim) const
{
  if (FType != varArray) NotAnArray();
  if (dim < 1 || dim > DimCount()) BadIndex();
  return FData.Arr->Bounds[dim - 1].Low;
}

int Variant::HighBound(int dim) const
{
  if (FType != varArray) NotAnArray();
  if (dim < 1 || dim > DimCount()) BadIndex();
  const ArrayData::Bound& b = FData.Arr->Bounds[dim - 1];
  // An empty dimension reports a high bound one below its low bound, so a loop from low to high
  // runs zero times. The sum is formed in 64 bits because low plus count can pass the int range
  // before the 1 is taken off.
  return static_cast<int>(qint64(b.Low) + b.Count - 1);
}

TVarType Variant::ElementType() const
{
  if (FType != varArray) NotAnArray();
  return FData.Arr->ElemType;
}

namespace {

// Declared ahead because the element accessors below need it before its definition.
size_t ElementOffset(const std::vector<Variant::ArrayData::Bound>& bounds, std::span<const int> indices);

}  // namespace

// Returns a copy of the element; changing it does not change the array. Use SetElement to write.
Variant Variant::GetElement(std::span<const int> indices) const
{
  if (FType != varArray) NotAnArray();
  return FData.Arr->Items[ElementOffset(FData.Arr->Bounds, indices)];
}

void Variant::SetElement(std::span<const int> indices, const Variant& value)
{
  if (FType != varArray) NotAnArray();
  // The index check and the conversion come before MutableArr, so a bad index or an unsuitable
  // value raises with the array unchanged and without a needless copy of a shared block.
  const size_t offset = ElementOffset(FData.Arr->Bounds, indices);
  const TVarType elem = FData.Arr->ElemType;
  Variant converted = elem == varVariant ? value : value.AsType(elem);
  VA::MutableArr(*this)->Items[offset] = std::move(converted);
}

namespace {

// Turns one index per dimension into a position in Items, with the first index varying fastest.
// For bounds 0..1 and 1..3, the indices (1, 3) give 1 * 1 + 2 * 2 = 5, the last of the six
// elements.
size_t ElementOffset(const std::vector<Variant::ArrayData::Bound>& bounds, std::span<const int> indices)
{
  if (indices.size() != bounds.size()) BadIndex();
  size_t offset = 0;
  size_t stride = 1;
  for (size_t i = 0; i < bounds.size(); ++i) {
    // Computed in 64 bits, since an extreme index minus a negative low bound can leave the int
    // range.
    const qint64 rel = qint64(indices[i]) - bounds[i].Low;
    if (rel < 0 || rel >= bounds[i].Count) BadIndex();
    offset += size_t(rel) * stride;
    stride *= size_t(bounds[i].Count);
  }
  return offset;
}

// The initial value of a new element. Each kind needs its own payload: a string or interface
// element must hold a properly built object, or its later destruction would act on raw bytes.
Variant ZeroOf(TVarType elem)
{
  switch (elem) {
    case varVariant:
      return Variant();
    case varBoolean:
      return Variant(false);
    case varSingle:
      return Variant(0.0f);
    case varDouble:
    case varDate:
      return VA::MakeDouble(elem, 0);
    case varUInt64:
      return Variant(0ULL);
    case varOleStr:
    case varString:
    case varUString:
      return VA::MakeString(elem, QString());
    case varDispatch:
    case varUnknown:
      return VA::MakeInterface(elem, nullptr);
    default:
      return VA::Make(elem, 0);
  }
}

}  // namespace

// Strict identity without conversions, unlike operator==: the tags must match, so Integer 1 and
// Double 1 differ, and so do equal texts of two string kinds. It never raises.
bool Variant::IsIdentical(const Variant& other) const noexcept
{
  if (FType != other.FType) return false;
  switch (FType) {
    case varEmpty:
    case varNull:
      return true;
    case varBoolean:
      return FData.Bool == other.FData.Bool;
    case varSingle:
      return FData.Sgl == other.FData.Sgl;
    case varDouble:
    case varDate:
      return FData.Dbl == other.FData.Dbl;
    case varUInt64:
      return FData.U64 == other.FData.U64;
    case varOleStr:
    case varString:
    case varUString:
      return VA::Str(*this) == VA::Str(other);
    case varDispatch:
    case varUnknown:
      return VA::Intf(*this) == VA::Intf(other);
    case varArray: {
      const ArrayData* a = FData.Arr;
      const ArrayData* b = other.FData.Arr;
      // Shared blocks are identical without a look at their elements, so even an array containing
      // a NaN is identical to its own copy, while a lone NaN is not identical to itself.
      if (a == b) return true;
      if (a->ElemType != b->ElemType || a->Bounds.size() != b->Bounds.size()) return false;
      for (size_t i = 0; i < a->Bounds.size(); ++i)
        if (a->Bounds[i].Low != b->Bounds[i].Low || a->Bounds[i].Count != b->Bounds[i].Count) return false;
      for (size_t i = 0; i < a->Items.size(); ++i)
        if (!a->Items[i].IsIdentical(b->Items[i])) return false;
      return true;
    }
    default:
      return FData.I64 == other.FData.I64;
  }
}

// `bounds` holds low and high pairs, one pair per dimension. For example, 0, 2, 1, 4 makes a 3 by
// 4 array with 12 elements, each set to the zero value of the element kind.
Variant VarArrayCreate(std::span<const int> bounds, TVarType elementType)
{
  if (bounds.empty() || bounds.size() % 2 != 0 || !IsValidElementType(elementType)) ArrayCreateError();
  auto* a = new Variant::ArrayData;
  Variant result = VA::MakeArray(a);
  a->ElemType = elementType;
  qint64 total = 1;
  for (size_t i = 0; i < bounds.size(); i += 2) {
    const qint64 count = qint64(bounds[i + 1]) - bounds[i] + 1;
    // A high bound one below the low bound gives count 0 and an empty array; anything lower is
    // refused.
    if (count < 0) ArrayCreateError();
    total *= count;
    // Checked after each dimension and not just at the end, so the running product is still small
    // when the next count is multiplied in.
    if (total > kMaxArrayElements) ArrayCreateError();
    a->Bounds.push_back({bounds[i], static_cast<int>(count)});
  }
  a->Items.assign(size_t(total), ZeroOf(elementType));
  return result;
}

Variant VarArrayCreate(const Variant& bounds, TVarType elementType)
{
  // DimCount is 0 for a non-array, so that case is refused here too.
  if (bounds.DimCount() != 1) ArrayCreateError();
  std::vector<int> values;
  // Elements are converted one by one, so reals in the bounds are rounded and a Null among them
  // raises. An empty bounds array leads to the creation error in the overload called below.
  for (int i = bounds.LowBound(1); i <= bounds.HighBound(1); ++i)
    values.push_back(bounds.GetElement({i}).AsInteger());
  return VarArrayCreate(std::span<const int>(values), elementType);
}

// Builds a one-dimensional array that starts at index 0 and whose elements keep their own kinds;
// without values its high bound is -1.
Variant VarArrayOf(std::span<const Variant> values)
{
  if (qint64(values.size()) > kMaxArrayElements) ArrayCreateError();
  auto* a = new Variant::ArrayData;
  Variant result = VA::MakeArray(a);
  a->Bounds.push_back({0, static_cast<int>(values.size())});
  a->Items.assign(values.begin(), values.end());
  return result;
}

int VarArrayDimCount(const Variant& v) noexcept
{
  return v.DimCount();
}

int VarArrayLowBound(const Variant& v, int dim)
{
  return v.LowBound(dim);
}

int VarArrayHighBound(const Variant& v, int dim)
{
  return v.HighBound(dim);
}

// Resizes the last dimension only. That dimension varies slowest, so existing elements keep their
// positions: a 2 by 3 array grown to 2 by 4 goes from 6 to 8 items, with two zero values added at
// the end, and shrinking cuts items off the end.
void VarArrayRedim(Variant& v, int highBound)
{
  if (!v.IsArray()) NotAnArray();
  // Separated first, so other Variants sharing the block keep their old size.
  Variant::ArrayData* a = VA::MutableArr(v);
  Variant::ArrayData::Bound& last = a->Bounds.back();
  const qint64 count = qint64(highBound) - last.Low + 1;
  if (count < 0) ArrayCreateError();
  // Number of elements for one index of the last dimension, the product of all the other counts;
  // it is 1 for a one-dimensional array.
  qint64 slice = 1;
  for (size_t i = 0; i + 1 < a->Bounds.size(); ++i)
    slice *= a->Bounds[i].Count;
  if (slice * count > kMaxArrayElements) ArrayCreateError();
  last.Count = static_cast<int>(count);
  a->Items.resize(size_t(slice * count), ZeroOf(a->ElemType));
}

// ===========================================================================
// Text
// ===========================================================================
QString VarToStr(const Variant& v)
{
  // Null gives an empty text here; other kinds that have no text form still raise.
  return v.IsNull() ? QString() : v.AsString();
}

QString VarTypeAsText(TVarType type)
{
  // The flag is stripped by the mask before the recursive call, which then names the element kind.
  if (type & varArray) return QStringLiteral("Array of ") + VarTypeAsText(type & varTypeMask);
  if (type & varByRef) return QStringLiteral("ByRef ") + VarTypeAsText(type & varTypeMask);
  switch (type) {
    case varEmpty:
      return QStringLiteral("Empty");
    case varNull:
      return QStringLiteral("Null");
    case varSmallint:
      return QStringLiteral("Smallint");
    case varInteger:
      return QStringLiteral("Integer");
    case varSingle:
      return QStringLiteral("Single");
    case varDouble:
      return QStringLiteral("Double");
    case varCurrency:
      return QStringLiteral("Currency");
    case varDate:
      return QStringLiteral("Date");
    case varOleStr:
      return QStringLiteral("OleStr");
    case varDispatch:
      return QStringLiteral("Dispatch");
    case varError:
      return QStringLiteral("Error");
    case varBoolean:
      return QStringLiteral("Boolean");
    case varVariant:
      return QStringLiteral("Variant");
    case varUnknown:
      return QStringLiteral("Unknown");
    case varShortInt:
      return QStringLiteral("ShortInt");
    case varByte:
      return QStringLiteral("Byte");
    case varWord:
      return QStringLiteral("Word");
    case varLongWord:
      return QStringLiteral("LongWord");
    case varInt64:
      return QStringLiteral("Int64");
    case varUInt64:
      return QStringLiteral("UInt64");
    case varStrArg:
      return QStringLiteral("StrArg");
    case varString:
      return QStringLiteral("String");
    case varAny:
      return QStringLiteral("Any");
    case varUString:
      return QStringLiteral("UnicodeString");
    default:
      // A code without a name is shown as a dollar sign and at least four hexadecimal digits, so
      // 2A appears as $002A. Error messages can therefore be built for any code.
      return QStringLiteral("$%1").arg(type, 4, 16, QLatin1Char('0')).toUpper();
  }
}

// ===========================================================================
// Operators
// ===========================================================================
namespace {

// The numeric class an operand takes part in arithmetic with, in rising rank.
enum class NumClass { Int32, Int64, Double, Currency, Date };

// Refuses kinds that have no place in an expression. Null passes, so each operator has to deal
// with it itself before converting the operands.
void CheckOperand(const Variant& v)
{
  switch (VA::Type(v)) {
    case varArray:
    case varDispatch:
    case varUnknown:
    case varError:
      InvalidOp();
    default:
      break;
  }
}

// The caller must have handled Null already, since the default branch would treat it as a Double.
NumClass ClassOf(const Variant& v)
{
  switch (VA::Type(v)) {
    case varEmpty:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
      return NumClass::Int32;
    case varLongWord:
    case varInt64:
      return NumClass::Int64;
    case varUInt64:
      // Classified by value: up to the Int64 maximum the number is computed exactly as an integer,
      // above it as a Double, because AsInt64 would raise.
      return VA::Data(v).U64 > quint64(std::numeric_limits<qint64>::max()) ? NumClass::Double
                                                                           : NumClass::Int64;
    case varCurrency:
      return NumClass::Currency;
    case varDate:
      return NumClass::Date;
    default:
      return NumClass::Double;  // Single, Double and texts (taken as numbers)
  }
}

// An integer result: Integer while it fits, else Int64 (Int64 always when `wide`).
Variant IntResult(qint64 v, bool wide)
{
  if (!wide && v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
    return Variant(static_cast<int>(v));
  return Variant(static_cast<long long>(v));
}

enum class Arith { Add, Sub, Mul };

// Shared core of plus, minus and times. The order of the tests matters: invalid kinds raise even
// beside a Null, Null beats concatenation, and concatenation beats arithmetic.
Variant Arithmetic(Arith op, const Variant& a, const Variant& b)
{
  const TVarType ta = VA::Type(a);
  const TVarType tb = VA::Type(b);
  if (ta == varInteger && tb == varInteger) {  // the common case
    // Both values are 32-bit numbers held in 64 bits, so no result can overflow here: the largest
    // product is 2^62. IntResult then chooses the kind, and 2147483647 + 1 comes out as Int64.
    const qint64 x = VA::Data(a).I64;
    const qint64 y = VA::Data(b).I64;
    return IntResult(op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y, false);
  }
  if (ta == varDouble && tb == varDouble) {
    const double x = VA::Data(a).Dbl;
    const double y = VA::Data(b).Dbl;
    return Variant(op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y);
  }
  CheckOperand(a);
  CheckOperand(b);
  if (ta == varNull || tb == varNull) return Variant::Null();
  // Concatenates only when both sides are text, or one is text and the other Empty. So 2 and 3 as
  // texts add to 23, but the text 2 plus the Integer 3 is the Double 5, and two texts multiplied
  // give a number.
  if (op == Arith::Add && (IsStringType(ta) || IsStringType(tb)) && (IsStringType(ta) || ta == varEmpty) &&
      (IsStringType(tb) || tb == varEmpty)) {
    // Text + text concatenates; the kind is the widest string kind of the two.
    const TVarType kind = (ta == varUString || tb == varUString) ? varUString
                          : (ta == varOleStr || tb == varOleStr) ? varOleStr
                                                                 : varString;
    return VA::MakeString(kind, a.AsString() + b.AsString());
  }
  const NumClass ca = ClassOf(a);
  const NumClass cb = ClassOf(b);
  // The enumerators are declared in rising rank, so the maximum is the class both operands are
  // converted to. Reordering them would change result kinds.
  NumClass c = std::max(ca, cb);
  // Only a date plus or minus a non-date stays a date. The difference of two dates is a number of
  // days, and a product with a date has no meaning as a date, so both are computed as Doubles.
  if (c == NumClass::Date && (op == Arith::Mul || (ca == NumClass::Date && cb == NumClass::Date)))
    c = NumClass::Double;
  switch (c) {
    case NumClass::Int32:
    case NumClass::Int64: {
      const qint64 x = a.AsInt64();
      const qint64 y = b.AsInt64();
      qint64 r = 0;
      bool overflow = false;
      switch (op) {
        case Arith::Add:
          overflow = __builtin_add_overflow(x, y, &r);
          break;
        case Arith::Sub:
          overflow = __builtin_sub_overflow(x, y, &r);
          break;
        case Arith::Mul:
          overflow = __builtin_mul_overflow(x, y, &r);
          break;
      }
      // An overflow does not raise: the operation is repeated in Double, giving up exactness for
      // range.
      if (!overflow) return IntResult(r, c == NumClass::Int64);
      const double dx = double(x);
      const double dy = double(y);
      return Variant(op == Arith::Add ? dx + dy : op == Arith::Sub ? dx - dy : dx * dy);
    }
    case NumClass::Double: {
      const double x = a.AsDouble();
      const double y = b.AsDouble();
      return Variant(op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y);
    }
    case NumClass::Currency: {
      const qint64 x = a.AsCurrencyScaled();
      if (op == Arith::Mul) {
        // Currency times an integer stays exact; anything else goes through the real product.
        const Variant& other = ca == NumClass::Currency ? b : a;
        // `cx` is the scaled amount of the Currency side, whichever side that is. Multiplying it
        // by a plain integer needs no rescaling, as the result keeps the same scale.
        const qint64 cx = ca == NumClass::Currency ? x : b.AsCurrencyScaled();
        if (ClassOf(other) <= NumClass::Int64) {
          qint64 r = 0;
          if (__builtin_mul_overflow(cx, other.AsInt64(), &r)) OverflowError(varCurrency, varCurrency);
          return Variant::FromCurrencyScaled(r);
        }
        if (ca == NumClass::Currency && cb == NumClass::Currency) {
          // The product of two scaled amounts carries the scale twice and can exceed 64 bits, so
          // it is formed in 128 bits, divided by the scale once and rounded half to even. With a
          // scale of 10000, 1.5 * 1.5 is 15000 * 15000 = 225000000, and the division gives 22500,
          // that is 2.25.
          const __int128 p = static_cast<__int128>(x) * b.AsCurrencyScaled();
          __int128 q = p / CurrencyScale;
          const __int128 rem = p % CurrencyScale;
          const __int128 twice = 2 * (rem < 0 ? -rem : rem);
          if (twice > CurrencyScale || (twice == CurrencyScale && (q & 1) != 0)) q += rem < 0 ? -1 : 1;
          if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min())
            OverflowError(varCurrency, varCurrency);
          return Variant::FromCurrencyScaled(static_cast<qint64>(q));
        }
        return Variant::FromCurrency(a.AsDouble() * b.AsDouble());
      }
      // Adding works on scaled integers, so a Double or text operand is first brought to Currency
      // precision, and the sum is then exact or raises.
      const qint64 y = b.AsCurrencyScaled();
      qint64 r = 0;
      if (op == Arith::Add ? __builtin_add_overflow(x, y, &r) : __builtin_sub_overflow(x, y, &r))
        OverflowError(varCurrency, varCurrency);
      return Variant::FromCurrencyScaled(r);
    }
    case NumClass::Date: {
      // Multiplication and date with date have been redirected above, so just one operand is a
      // date here and `op` is plus or minus.
      const double x = a.AsDate();
      const double y = b.AsDate();
      return Variant::FromDate(op == Arith::Add ? x + y : x - y);
    }
  }
  InvalidOp();
}

// Integer operands of div, mod, shifts and bitwise operations, and whether
// the result is Int64.
struct IntPair {
  qint64 X, Y;
  bool Wide;
};

// Converts both operands to integers, so reals are rounded before the operation: 7.6 div 2 is 8
// div 2 = 4. Null must be handled by the caller, because AsInt64 raises on it.
IntPair IntOperands(const Variant& a, const Variant& b)
{
  CheckOperand(a);
  CheckOperand(b);
  // LongWord counts as wide because its values can exceed the Integer range.
  const bool wide = VA::Type(a) == varInt64 || VA::Type(b) == varInt64 || VA::Type(a) == varUInt64 ||
                    VA::Type(b) == varUInt64 || VA::Type(a) == varLongWord || VA::Type(b) == varLongWord;
  return {a.AsInt64(), b.AsInt64(), wide};
}

[[noreturn]] void DivByZero()
{
  throw EDivByZero(QStringLiteral("Division by zero"));
}

// Boolean value of a logical operand when it is Boolean (or a Boolean text
// beside a Boolean); false when the operation is bitwise.
bool LogicalOperands(const Variant& a, const Variant& b, bool& x, bool& y)
{
  const TVarType ta = VA::Type(a);
  const TVarType tb = VA::Type(b);
  const bool la = ta == varBoolean || (IsStringType(ta) && tb == varBoolean);
  const bool lb = tb == varBoolean || (IsStringType(tb) && ta == varBoolean);
  // A Boolean beside a number is not logical; the caller then works on bits with True as -1. `x`
  // and `y` are set only when true is returned.
  if (!la || !lb) return false;
  x = a.AsBoolean();
  y = b.AsBoolean();
  return true;
}

// Matches real Booleans only; an Integer 0 is not False here. The Null rules of VarAnd and VarOr
// depend on this.
bool IsBoolValue(const Variant& v, bool value)
{
  return VA::Type(v) == varBoolean && VA::Data(v).Bool == value;
}

// Unordered: a NaN took part; it equals nothing and orders with nothing.
enum class Rel { Less, Equal, Greater, Unordered };

template <typename T>
Rel Order(T x, T y)
{
  if (x < y) return Rel::Less;
  if (y < x) return Rel::Greater;
  // Neither less nor greater leaves equality or a NaN, and only the last comparison tells them
  // apart.
  return x == y ? Rel::Equal : Rel::Unordered;
}

// True when AsInt64 gives the exact value without rounding or raising, so two such operands can be
// compared as integers and not as doubles.
bool IsExactInteger(const Variant& v)
{
  const TVarType t = VA::Type(v);
  return t == varBoolean || (IsIntegerType(t) && t != varUInt64) ||
         (t == varUInt64 && VA::Data(v).U64 <= quint64(std::numeric_limits<qint64>::max()));
}

// Decides all six comparison operators. The tests run from special to general, and each later one
// relies on the kinds already handled before it, so their order must be kept.
Rel Compare(const Variant& a, const Variant& b)
{
  const TVarType ta = VA::Type(a);
  const TVarType tb = VA::Type(b);
  if (ta == varInteger && tb == varInteger) return Order(VA::Data(a).I64, VA::Data(b).I64);
  if (ta == varDouble && tb == varDouble) return Order(VA::Data(a).Dbl, VA::Data(b).Dbl);
  CheckOperand(a);
  CheckOperand(b);
  // Empty is below everything, then Null.
  for (TVarType low : {varEmpty, varNull}) {
    // Empty is tried first, so Empty against Null finds Empty smaller. Two Nulls are equal here,
    // in contrast to arithmetic, where Null spreads to the result.
    if (ta == low || tb == low) {
      if (ta == tb) return Rel::Equal;
      return ta == low ? Rel::Less : Rel::Greater;
    }
  }
  const bool sa = IsStringType(ta);
  const bool sb = IsStringType(tb);
  if (sa && sb) {
    // Compares character codes, so case matters and no language rules apply. VarCompareValue
    // replaces just this step with its own collation.
    const int c = VA::Str(a).compare(VA::Str(b), Qt::CaseSensitive);
    return c < 0 ? Rel::Less : (c > 0 ? Rel::Greater : Rel::Equal);
  }
  // Between Booleans, or a Boolean and a text, False is 0 and True is 1, so False comes first.
  // Against a number, the integer comparison below applies instead, where True is -1 and lies
  // below 0.
  if ((ta == varBoolean && (tb == varBoolean || sb)) || (tb == varBoolean && sa))
    return Order(int(a.AsBoolean()), int(b.AsBoolean()));
  if (ta == varDate || tb == varDate) return Order(a.AsDate(), b.AsDate());
  if (IsExactInteger(a) && IsExactInteger(b)) return Order(a.AsInt64(), b.AsInt64());
  // Compares scaled integers exactly. An integer too large for Currency raises the overflow error
  // from AsCurrencyScaled.
  if ((ta == varCurrency || IsExactInteger(a)) && (tb == varCurrency || IsExactInteger(b)))
    return Order(a.AsCurrencyScaled(), b.AsCurrencyScaled());
  // Reached when at least one value is above the Int64 maximum; as doubles, two neighbouring large
  // values could look equal.
  if (ta == varUInt64 && tb == varUInt64) return Order(VA::Data(a).U64, VA::Data(b).U64);
  // The remaining mixes go through Double, so a text against a number is read as a number and
  // raises if it is none.
  return Order(a.AsDouble(), b.AsDouble());
}

}  // namespace

Variant operator+(const Variant& a, const Variant& b)
{
  return Arithmetic(Arith::Add, a, b);
}

Variant operator-(const Variant& a, const Variant& b)
{
  return Arithmetic(Arith::Sub, a, b);
}

Variant operator*(const Variant& a, const Variant& b)
{
  return Arithmetic(Arith::Mul, a, b);
}

// Gives a Double whatever the operand kinds, so 7 / 2 is 3.5 even for Integers; VarIntDiv is the
// whole-number counterpart.
Variant operator/(const Variant& a, const Variant& b)
{
  CheckOperand(a);
  CheckOperand(b);
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  const double x = a.AsDouble();
  const double y = b.AsDouble();
  if (y == 0) {
    // A zero divisor never yields an infinity: 0 / 0 and NaN / 0 raise the invalid operation
    // error, any other value the division error.
    if (x == 0 || std::isnan(x)) throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    throw EZeroDivide(QStringLiteral("Floating point division by zero"));
  }
  return Variant(x / y);
}

Variant operator-(const Variant& a)
{
  CheckOperand(a);
  switch (VA::Type(a)) {
    case varNull:
      return a;
    case varSingle:
      return Variant(-VA::Data(a).Sgl);
    case varDouble:
      return Variant(-VA::Data(a).Dbl);
    case varDate:
      return Variant::FromDate(-VA::Data(a).Dbl);
    case varCurrency:
      // The smallest 64-bit value has no positive counterpart, so negating it would overflow.
      // Currency raises, whereas the integer kinds below fall back to a Double.
      if (VA::Data(a).I64 == std::numeric_limits<qint64>::min()) OverflowError(varCurrency, varCurrency);
      return Variant::FromCurrencyScaled(-VA::Data(a).I64);
    case varOleStr:
    case varString:
    case varUString:
      return Variant(-a.AsDouble());
    default: {
      const NumClass c = ClassOf(a);
      if (c == NumClass::Double) return Variant(-a.AsDouble());  // UInt64 beyond Int64
      const qint64 v = a.AsInt64();
      if (v == std::numeric_limits<qint64>::min()) return Variant(-double(v));
      // Negating the smallest Integer gives 2147483648, which IntResult returns as Int64. True,
      // being -1, becomes 1.
      return IntResult(-v, c == NumClass::Int64);
    }
  }
}

Variant VarIntDiv(const Variant& a, const Variant& b)
{
  // Null is handled before IntOperands, which would raise on it. The operand checks still run, so
  // an array beside a Null raises and does not give Null.
  if (a.IsNull() || b.IsNull()) {
    CheckOperand(a);
    CheckOperand(b);
    return Variant::Null();
  }
  const IntPair p = IntOperands(a, b);
  if (p.Y == 0) DivByZero();
  // The one quotient that does not fit 64 bits; the machine division would overflow, so the result
  // is the Double 2^63.
  if (p.X == std::numeric_limits<qint64>::min() && p.Y == -1) return Variant(-double(p.X));
  // Truncates toward zero: -7 div 2 is -3.
  return IntResult(p.X / p.Y, p.Wide);
}

Variant VarMod(const Variant& a, const Variant& b)
{
  if (a.IsNull() || b.IsNull()) {
    CheckOperand(a);
    CheckOperand(b);
    return Variant::Null();
  }
  const IntPair p = IntOperands(a, b);
  if (p.Y == 0) DivByZero();
  // The remainder by -1 is always 0, and returning it directly avoids the overflow that the
  // smallest Int64 would cause in the machine operation.
  if (p.Y == -1) return IntResult(0, p.Wide);
  // The remainder takes the sign of the dividend, so -7 mod 2 is -1.
  return IntResult(p.X % p.Y, p.Wide);
}

Variant VarShl(const Variant& a, const Variant& b)
{
  if (a.IsNull() || b.IsNull()) {
    CheckOperand(a);
    CheckOperand(b);
    return Variant::Null();
  }
  const IntPair p = IntOperands(a, b);
  // The count is reduced to 0..63, or to 0..31 for narrow operands, since C++ leaves larger shifts
  // undefined. An Integer 1 shifted left by 33 is therefore shifted by 1 and gives 2.
  if (p.Wide) return Variant(static_cast<long long>(quint64(p.X) << (p.Y & 63)));
  // Keeps the low 32 bits: unlike the arithmetic operators, a narrow shift does not widen its
  // result to Int64.
  return Variant(static_cast<int>(quint32(p.X) << (p.Y & 31)));
}

Variant VarShr(const Variant& a, const Variant& b)
{
  if (a.IsNull() || b.IsNull()) {
    CheckOperand(a);
    CheckOperand(b);
    return Variant::Null();
  }
  const IntPair p = IntOperands(a, b);
  if (p.Wide) return Variant(static_cast<long long>(quint64(p.X) >> (p.Y & 63)));
  // The shift is done unsigned, so zeros enter from the left and a negative value turns positive:
  // an Integer -1 shifted right by 1 gives 2147483647.
  return Variant(static_cast<int>(quint32(p.X) >> (p.Y & 31)));
}

Variant VarAnd(const Variant& a, const Variant& b)
{
  CheckOperand(a);
  CheckOperand(b);
  // Three-valued logic: False and Null is False, because the unknown side cannot change the
  // result; any other combination with Null is Null.
  if (a.IsNull() || b.IsNull())
    return IsBoolValue(a, false) || IsBoolValue(b, false) ? Variant(false) : Variant::Null();
  bool x = false, y = false;
  if (LogicalOperands(a, b, x, y)) return Variant(x && y);
  const IntPair p = IntOperands(a, b);
  return IntResult(p.X & p.Y, p.Wide);
}

Variant VarOr(const Variant& a, const Variant& b)
{
  CheckOperand(a);
  CheckOperand(b);
  // The mirror image of VarAnd: True or Null is True, and any other combination with Null is Null.
  if (a.IsNull() || b.IsNull())
    return IsBoolValue(a, true) || IsBoolValue(b, true) ? Variant(true) : Variant::Null();
  bool x = false, y = false;
  if (LogicalOperands(a, b, x, y)) return Variant(x || y);
  const IntPair p = IntOperands(a, b);
  return IntResult(p.X | p.Y, p.Wide);
}

Variant VarXor(const Variant& a, const Variant& b)
{
  CheckOperand(a);
  CheckOperand(b);
  // Null always wins here, since no known operand settles an exclusive or by itself.
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  bool x = false, y = false;
  if (LogicalOperands(a, b, x, y)) return Variant(x != y);
  const IntPair p = IntOperands(a, b);
  return IntResult(p.X ^ p.Y, p.Wide);
}

Variant VarNot(const Variant& a)
{
  CheckOperand(a);
  const TVarType t = VA::Type(a);
  if (t == varNull) return a;
  if (t == varBoolean) return Variant(!VA::Data(a).Bool);
  if (IsStringType(t)) {
    bool b = false;
    // A Boolean text is negated logically. Any other text is taken as a number below and its bits
    // are inverted, so the text 5 gives -6.
    if (ParseBoolText(VA::Str(a), b)) return Variant(!b);
  }
  const bool wide = t == varInt64 || t == varUInt64 || t == varLongWord;
  return IntResult(~a.AsInt64(), wide);
}

bool operator==(const Variant& a, const Variant& b)
{
  return Compare(a, b) == Rel::Equal;
}

bool operator!=(const Variant& a, const Variant& b)
{
  // True for a NaN on either side, because Unordered is not Equal.
  return Compare(a, b) != Rel::Equal;
}

bool operator<(const Variant& a, const Variant& b)
{
  return Compare(a, b) == Rel::Less;
}

bool operator<=(const Variant& a, const Variant& b)
{
  const Rel r = Compare(a, b);
  // Tests two outcomes and does not negate operator>, because with a NaN both must be false.
  return r == Rel::Less || r == Rel::Equal;
}

bool operator>(const Variant& a, const Variant& b)
{
  return Compare(a, b) == Rel::Greater;
}

bool operator>=(const Variant& a, const Variant& b)
{
  const Rel r = Compare(a, b);
  return r == Rel::Greater || r == Rel::Equal;
}

}  // namespace velmora
