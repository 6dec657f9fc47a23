/*
 * Turns objects into tagged property streams and back. Writing starts in WriteProperties, which
 * drops the values IsDefaultValue finds redundant and passes the rest to WriteProperty;
 * sub-objects and collections lead back into WriteProperties. Reading runs from ReadProperties
 * through ReadProperty to ReadPropValue, falling back on the object's DefineProperties for names
 * that are not published. FPropName, FPropHandled, FPropPath, the ancestor and FDepth describe the
 * object in hand, so nested calls save and restore them, also when an exception passes. Component
 * references only collect in FFixups while reading; FixupReferences has to run once the components
 * they name exist.
 */
#include "platform/base/Filer.h"

#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/base/CodePages.h"
#include "platform/base/Collection.h"
#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"
#include "platform/base/ObjectHandles.h"
#include "platform/base/Streams.h"
#include "platform/base/TypInfo.h"

namespace velmora {

namespace {

// The leading 1 of an extended mantissa, which that format stores while a normal double only
// implies it.
constexpr uint64_t kTopBit = uint64_t(1) << 63;
// Both formats store the exponent plus a bias: 1.0, with exponent 0, is stored as 1023 in a double
// and as 16383 in an extended.
constexpr int kDoubleBias = 1023;
constexpr int kExtendedBias = 16383;

[[noreturn]] void ReadError()
{
  throw EReadError(QStringLiteral("Stream read error"));
}

// m / 2^shift rounded to nearest, ties to even.
uint64_t ShiftRightRounded(uint64_t m, int shift)
{
  if (shift <= 0) return m;
  // Above 64 the whole of m is less than half a unit, so it rounds to 0. At exactly 64 the result
  // can still be 1, when m is above 2^63.
  if (shift > 64) return 0;
  // C++ leaves shifting a 64-bit value by 64 undefined, hence the separate branches: the quotient
  // is then 0 and m itself is the remainder.
  const uint64_t quotient = shift == 64 ? 0 : m >> shift;
  const uint64_t remainder = shift == 64 ? m : m & ((uint64_t(1) << shift) - 1);
  const uint64_t half = uint64_t(1) << (shift - 1);
  // With shift 1, m = 3 is a tie with the odd quotient 1 and goes up to 2, while m = 5 is a tie
  // with the even quotient 2 and stays 2.
  if (remainder > half || (remainder == half && (quotient & 1))) return quotient + 1;
  return quotient;
}

// Works on UTF-16 units; both halves of a surrogate pair are above 0x7F, so such text fails as
// well. Empty text counts as ASCII.
bool IsAscii(const QString& text)
{
  for (QChar c : text)
    if (c.unicode() > 0x7F) return false;
  return true;
}

}  // namespace

// Splits the double into sign, exponent and fraction and re-biases the exponent. Zero falls
// through with mantissa and exponent 0 but keeps its sign, so -0.0 survives.
void DoubleToExtended80(double value, uint8_t bytes[10])
{
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint16_t sign = (bits >> 63) ? 0x8000 : 0;
  const int exponent = int((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
  uint64_t mantissa = 0;
  int biased = 0;
  if (exponent == 0x7FF) {
    biased = 0x7FFF;
    // Infinity has a zero fraction and a NaN a non-zero one; the shift loses no bits, so the two
    // stay distinct and the NaN payload is kept.
    mantissa = kTopBit | (fraction << 11);
  } else if (exponent == 0) {
    if (fraction != 0) {
      // Subnormal double: normal in the wider exponent range.
      mantissa = fraction;
      int shift = 0;
      // Ends because the fraction is not 0; the shift count is then taken off the exponent.
      while (!(mantissa & kTopBit)) {
        mantissa <<= 1;
        ++shift;
      }
      // The lowest fraction bit of a subnormal is worth 2^-1074. A fraction of 1 needs 63 shifts,
      // which gives exponent -1074, stored as 15309.
      biased = (63 - 1074 - shift) + kExtendedBias;
    }
  } else {
    // The 52 fraction bits land directly below the integer bit, in bits 62 to 11. The low 11 bits
    // stay zero, so nothing is rounded.
    mantissa = kTopBit | (fraction << 11);
    biased = exponent - kDoubleBias + kExtendedBias;
  }
  qToLittleEndian(mantissa, bytes);
  // The cast back to 16 bits matters: the or is computed as an int, and storing that would write 4
  // bytes where only 2 are left.
  qToLittleEndian(uint16_t(sign | biased), bytes + 8);
}

double Extended80ToDouble(const uint8_t bytes[10])
{
  uint64_t mantissa = qFromLittleEndian<uint64_t>(bytes);
  const uint16_t signExponent = qFromLittleEndian<uint16_t>(bytes + 8);
  const uint64_t sign = uint64_t(signExponent >> 15) << 63;
  const int biased = signExponent & 0x7FFF;
  // Starting from a signed zero lets the sign survive underflow as well as overflow.
  uint64_t bits = sign;
  if (biased == 0x7FFF) {
    bits |= uint64_t(0x7FF) << 52;
    // The shift drops the stored integer bit; infinity has nothing left after it.
    if (mantissa << 1)  // NaN: keep the payload's top bits, quiet
      bits |= (uint64_t(1) << 51) | ((mantissa << 1) >> 12);
  } else if (mantissa != 0) {
    // A stored exponent of 0 has the same scale as 1; it only marks a missing integer bit.
    int exponent = (biased == 0 ? 1 : biased) - kExtendedBias;
    // Normalizes mantissas without their integer bit. The mantissa is known to be non-zero here,
    // without which the loop would not end.
    while (!(mantissa & kTopBit)) {
      mantissa <<= 1;
      --exponent;
    }
    if (exponent >= -1022) {
      uint64_t significand = ShiftRightRounded(mantissa, 11);
      // Rounding can carry out of the 53 bits: a mantissa of all ones becomes 2^53, which is
      // halved to 2^52 with the exponent one higher.
      if (significand >> 53) {
        significand >>= 1;
        ++exponent;
      }
      // Tested after rounding, because the carry can lift the exponent from 1023 to 1024, which is
      // already infinity.
      if (exponent > kDoubleBias)
        bits |= uint64_t(0x7FF) << 52;
      else
        bits |= (uint64_t(exponent + kDoubleBias) << 52) | (significand & ((uint64_t(1) << 52) - 1));
    } else {
      // Subnormal result; rounding up to 2^52 gives the smallest normal.
      bits |= ShiftRightRounded(mantissa, 11 + (-1022 - exponent));
    }
  }
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// ---------------------------------------------------------------- TFiler

TFiler::TFiler(TStream& Stream) : FStream(Stream) {}

TFiler::~TFiler() = default;

// ---------------------------------------------------------------- TReader

TReader::TReader(TStream& Stream) : TFiler(Stream) {}

TReader::~TReader() = default;

// Reached from the object's DefineProperties while ReadProperty looks for FPropName. The first
// matching declaration takes the value; FPropHandled turns later ones of the same name away, as
// the value has left the stream by then. It also tells ReadProperty that the name was known.
void TReader::DefineProperty(const QString& Name, const TReaderProc& ReadData, const TWriterProc&, bool)
{
  if (FPropHandled || !ReadData || !SameName(Name, FPropName)) return;
  FPropHandled = true;
  ReadData(*this);
}

void TReader::DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData, const TStreamProc&, bool)
{
  if (FPropHandled || !ReadData || !SameName(Name, FPropName)) return;
  FPropHandled = true;
  // The whole block is taken from the stream first, so ReadData may leave part of it unread
  // without upsetting the position for the next property.
  TBytesStream data(ReadBinary());
  ReadData(data);
}

// The count is compared with the bytes left before the stream is asked for them, so truncated data
// raises without a partial read. A count of 0 returns before Buffer is used.
void TReader::Read(void* Buffer, int64_t Count)
{
  if (Count < 0) ReadError();
  if (Count == 0) return;
  if (Count > Stream().Size() - Stream().Position()) ReadError();
  Stream().ReadBuffer(Buffer, Count);
}

uint8_t TReader::ReadByte()
{
  uint8_t value;
  Read(&value, 1);
  return value;
}

// Applies the same bound as Read, so that truncated data fails alike whether a value is read or
// skipped.
void TReader::SkipBytes(int64_t count)
{
  if (count < 0 || count > Stream().Size() - Stream().Position()) ReadError();
  Stream().Seek(count, soCurrent);
}

// A 32-bit length of `unitSize`-byte units, checked against the bytes left.
int64_t TReader::ReadLength(int unitSize)
{
  uint8_t raw[4];
  Read(raw, 4);
  const int32_t length = qFromLittleEndian<int32_t>(raw);
  // The product is taken in 64 bits, as 0x7FFFFFFF units of 2 bytes would overflow 32. Callers
  // size their buffers from the result, so a length the stream cannot hold is refused before
  // memory is allocated for it.
  if (length < 0 || int64_t(length) * unitSize > Stream().Size() - Stream().Position()) ReadError();
  return length;
}

[[noreturn]] void TReader::PropValueError()
{
  throw EReadError(QStringLiteral("Invalid property value"));
}

// The bound relies on vaDouble being the highest tag. A tag added after it needs the bound raised
// here and a case in SkipValueAt.
TValueType TReader::ReadValue()
{
  const uint8_t tag = ReadByte();
  if (tag > vaDouble) throw EReadError(QStringLiteral("Invalid value type %1 in property stream").arg(tag));
  return TValueType(tag);
}

TValueType TReader::NextValue()
{
  const TValueType value = ReadValue();
  // The tag is one byte, so one step back undoes the read. An unknown tag raises before this line
  // and stays consumed.
  Stream().Seek(-1, soCurrent);
  return value;
}

void TReader::CheckValue(TValueType Value)
{
  if (ReadValue() != Value) {
    // Leaves the stream on the offending tag, so a caller that catches the error can still skip
    // the value.
    Stream().Seek(-1, soCurrent);
    PropValueError();
  }
}

// At the end of the data this raises instead of returning false, so a loop over an unclosed list
// ends in an error.
bool TReader::EndOfList()
{
  return NextValue() == vaNull;
}

bool TReader::EndOfStream()
{
  return Stream().Position() >= Stream().Size();
}

// Expects the tag to have been read already and sign-extends the payload: the byte 0xFF after
// vaInt8 gives -1. For a tag that is not an integer it steps back onto the tag and raises.
int64_t TReader::ReadIntegerPayload(TValueType type)
{
  uint8_t raw[8];
  switch (type) {
    case vaInt8:
      Read(raw, 1);
      return int8_t(raw[0]);
    case vaInt16:
      Read(raw, 2);
      return qFromLittleEndian<int16_t>(raw);
    case vaInt32:
      Read(raw, 4);
      return qFromLittleEndian<int32_t>(raw);
    case vaInt64:
      Read(raw, 8);
      return qFromLittleEndian<int64_t>(raw);
    default:
      Stream().Seek(-1, soCurrent);
      PropValueError();
  }
}

int32_t TReader::ReadInteger()
{
  const TValueType type = ReadValue();
  // Refused by tag, not by value: even 5 stored as vaInt64 fails here, where ReadInt64 would take
  // it.
  if (type == vaInt64) {
    Stream().Seek(-1, soCurrent);
    PropValueError();
  }
  return int32_t(ReadIntegerPayload(type));
}

int64_t TReader::ReadInt64()
{
  return ReadIntegerPayload(ReadValue());
}

// Takes dates and currency too, besides the plain floating-point tags. A currency payload of 12345
// gives 1.2345; what is left goes to ReadIntegerPayload, which rejects tags that are not integers.
double TReader::ReadFloat()
{
  uint8_t raw[10];
  const TValueType type = ReadValue();
  switch (type) {
    case vaExtended:
      Read(raw, 10);
      return Extended80ToDouble(raw);
    case vaDouble:
    case vaDate:
      Read(raw, 8);
      return qFromLittleEndian<double>(raw);
    case vaSingle:
      Read(raw, 4);
      return qFromLittleEndian<float>(raw);
    case vaCurrency:
      Read(raw, 8);
      return double(qFromLittleEndian<int64_t>(raw)) / 10000.0;
    default:
      return double(ReadIntegerPayload(type));
  }
}

float TReader::ReadSingle()
{
  return float(ReadFloat());
}

double TReader::ReadDouble()
{
  return ReadFloat();
}

double TReader::ReadDate()
{
  return ReadFloat();
}

// The result is scaled by 10,000 whichever tag was stored, so the integer 5 comes back as 50000.
// Floating-point tags are rejected by ReadIntegerPayload.
int64_t TReader::ReadCurrency()
{
  const TValueType type = ReadValue();
  if (type == vaCurrency) {
    uint8_t raw[8];
    Read(raw, 8);
    return qFromLittleEndian<int64_t>(raw);
  }
  const int64_t value = ReadIntegerPayload(type);
  // The largest magnitude that can be scaled without overflowing 64 bits: 922337203685477.
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 10000;
  if (value > kLimit || value < -kLimit) PropValueError();
  return value * 10000;
}

bool TReader::ReadBoolean()
{
  const TValueType type = ReadValue();
  if (type == vaTrue) return true;
  if (type == vaFalse) return false;
  Stream().Seek(-1, soCurrent);
  PropValueError();
}

QString TReader::ReadStr()
{
  const uint8_t length = ReadByte();
  QByteArray bytes(length, Qt::Uninitialized);
  Read(bytes.data(), length);
  return Utf8OrAnsiToText(bytes);
}

// The tag decides the width of the length and the decoding. vaUTF8String is decoded strictly as
// UTF-8, with replacement characters for invalid bytes; vaString and vaLString may fall back on
// the code page.
QString TReader::ReadString()
{
  const TValueType type = ReadValue();
  switch (type) {
    case vaString: {
      const uint8_t length = ReadByte();
      QByteArray bytes(length, Qt::Uninitialized);
      Read(bytes.data(), length);
      return Utf8OrAnsiToText(bytes);
    }
    case vaLString:
    case vaUTF8String: {
      const int64_t length = ReadLength(1);
      QByteArray bytes(length, Qt::Uninitialized);
      Read(bytes.data(), length);
      return type == vaUTF8String ? QString::fromUtf8(bytes) : Utf8OrAnsiToText(bytes);
    }
    case vaWString: {
      const int64_t length = ReadLength(2);
      QByteArray bytes(length * 2, Qt::Uninitialized);
      Read(bytes.data(), length * 2);
      // Filled unit by unit from little-endian bytes, so the result does not depend on the byte
      // order of the machine.
      QString text(length, Qt::Uninitialized);
      for (int64_t i = 0; i < length; ++i)
        text[i] = QChar(qFromLittleEndian<uint16_t>(bytes.constData() + 2 * i));
      return text;
    }
    default:
      Stream().Seek(-1, soCurrent);
      PropValueError();
  }
}

QByteArray TReader::ReadByteString()
{
  const TValueType type = NextValue();
  // The tag has only been peeked at, so ReadString still finds it, and raises if it is no string
  // at all.
  if (type != vaString && type != vaLString) return TextToAnsi(ReadString());
  ReadValue();
  const int64_t length = type == vaString ? ReadByte() : ReadLength(1);
  QByteArray bytes(length, Qt::Uninitialized);
  Read(bytes.data(), length);
  return bytes;
}

QChar TReader::ReadChar()
{
  const QString text = ReadString();
  // The size counts UTF-16 units, so a character outside the basic plane has 2 and is refused, as
  // is an empty string.
  if (text.size() != 1) PropValueError();
  return text.at(0);
}

// The reverse of WriteIdent, which stores these four names as bare tags. Enumeration values such
// as True therefore come back as text that can be looked up.
QString TReader::ReadIdent()
{
  switch (ReadValue()) {
    case vaIdent:
      return ReadStr();
    case vaFalse:
      return QStringLiteral("False");
    case vaTrue:
      return QStringLiteral("True");
    case vaNil:
      return QStringLiteral("nil");
    case vaNull:
      return QStringLiteral("Null");
    default:
      Stream().Seek(-1, soCurrent);
      PropValueError();
  }
}

QStringList TReader::ReadSet()
{
  CheckValue(vaSet);
  QStringList members;
  for (;;) {
    const QString name = ReadStr();
    if (name.isEmpty()) return members;
    members.append(name);
  }
}

QByteArray TReader::ReadBinary()
{
  CheckValue(vaBinary);
  const int64_t length = ReadLength(1);
  QByteArray bytes(length, Qt::Uninitialized);
  Read(bytes.data(), length);
  return bytes;
}

void TReader::SkipValue()
{
  SkipValueAt(0);
}

// The depth counts the lists and collections around the value, bounding the recursion that the
// data can cause: a value inside 64 of them is accepted, one inside 65 is refused.
void TReader::SkipValueAt(int depth)
{
  if (depth > kMaxFilerDepth) throw EReadError(QStringLiteral("Property stream nested too deeply"));
  const TValueType type = ReadValue();
  switch (type) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
      break;
    case vaList:
      while (!EndOfList())
        SkipValueAt(depth + 1);
      ReadValue();
      break;
    case vaInt8:
      SkipBytes(1);
      break;
    case vaInt16:
      SkipBytes(2);
      break;
    case vaInt32:
    case vaSingle:
      SkipBytes(4);
      break;
    case vaInt64:
    case vaDouble:
    case vaDate:
    case vaCurrency:
      SkipBytes(8);
      break;
    case vaExtended:
      SkipBytes(10);
      break;
    case vaString:
    case vaIdent:
      SkipBytes(ReadByte());
      break;
    case vaLString:
    case vaUTF8String:
    case vaBinary:
      SkipBytes(ReadLength(1));
      break;
    case vaWString:
      // The length counts UTF-16 units, so 3 units skip 6 bytes.
      SkipBytes(ReadLength(2) * 2);
      break;
    case vaSet:
      for (uint8_t length = ReadByte(); length != 0; length = ReadByte())
        SkipBytes(length);
      break;
    case vaCollection:
      while (!EndOfList()) {
        const TValueType next = NextValue();
        // The item's order is optional, and only these three integer tags are recognized as one,
        // just as in ReadCollection.
        if (next == vaInt8 || next == vaInt16 || next == vaInt32) SkipValueAt(depth + 1);
        ReadListBegin();
        while (!EndOfList()) {
          SkipBytes(ReadByte());
          SkipValueAt(depth + 1);
        }
        ReadListEnd();
      }
      ReadListEnd();
      break;
  }
}

// The name is passed over undecoded, so PropName keeps its value.
void TReader::SkipProperty()
{
  SkipBytes(ReadByte());
  SkipValue();
}

// Finds the object that a dotted name leads to, then tries its published properties and, failing
// that, its DefineProperties. A published property therefore wins over a declared value of the
// same name.
void TReader::ReadProperty(TPersistent* Instance)
{
  const QString path = ReadStr();
  if (path.isEmpty()) throw EReadError(QStringLiteral("Invalid property name in property stream"));
  // A collection's items come back here through ReadCollection, so this check bounds the
  // recursion.
  if (FDepth >= kMaxFilerDepth) throw EReadError(QStringLiteral("Property stream nested too deeply"));
  auto unknown = [&path]() -> EReadError {
    return EReadError(QStringLiteral("Property %1 does not exist").arg(path));
  };
  // Walk the sub-objects of a dotted name.
  TObject* target = Instance;
  const QStringList segments = path.split(QLatin1Char('.'));
  // Stops before the last segment: "Font.Name" steps into Font and leaves Name to be looked up
  // there.
  for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
    const TPropInfo* prop = target ? GetPropInfo(target, segments[i]) : nullptr;
    if (!prop || !prop->IsSubObject()) throw unknown();
    // May give null, which raises the unknown-name error in the next round or right after the
    // loop.
    target = GetObjectProp(target, prop);
  }
  if (!target) throw unknown();
  const QString name = segments.last();

  // Saved and restored, so that a declaration may read nested properties.
  const QString outerName = FPropName;
  const bool outerHandled = FPropHandled;
  FPropName = name;
  // Cleared for this property; otherwise a nested read inside a ReadData procedure would find the
  // flag already set by the outer declaration and ignore its own.
  FPropHandled = false;
  ++FDepth;
  auto restore = [&] {
    --FDepth;
    FPropName = outerName;
    FPropHandled = outerHandled;
  };
  bool handled = false;
  try {
    if (const TPropInfo* prop = GetPropInfo(target, name)) {
      ReadPropValue(target, prop);
      handled = true;
    } else if (auto* persistent = dynamic_cast<TPersistent*>(target)) {
      persistent->DefineProperties(this);
      handled = FPropHandled;
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  if (!handled) throw unknown();
}

void TReader::ReadPropValue(TObject* Instance, const TPropInfo* Prop)
{
  const TTypeKind kind = Prop->Kind();
  if (kind == tkMethod) {
    // Code events cannot be bound from a stream.
    SkipValue();
    return;
  }
  // Class properties are let through without a setter because a collection is filled in place.
  // Component references are checked for one further down.
  if (kind != tkClass && !Prop->IsWritable())
    throw EReadError(QStringLiteral("Property %1 is read-only").arg(Prop->Name()));
  try {
    switch (kind) {
      case tkInteger:
        // An integer property may be stored as a named constant; the property's own text
        // conversion turns it into a number.
        if (NextValue() == vaIdent)
          SetPropText(Instance, Prop, ReadIdent());
        else
          SetOrdProp(Instance, Prop, ReadInteger());
        break;
      case tkChar:
      case tkWChar: {
        const TValueType next = NextValue();
        if (next == vaString || next == vaLString || next == vaWString || next == vaUTF8String)
          SetOrdProp(Instance, Prop, ReadChar().unicode());
        else
          SetOrdProp(Instance, Prop, ReadInteger());
        break;
      }
      case tkEnumeration: {
        const QString ident = ReadIdent();
        // A negative result stands for a name the enumeration lacks; it is refused before the
        // property is touched.
        const int value = GetEnumValue(Prop->PropType(), ident);
        if (value < 0) PropValueError();
        SetOrdProp(Instance, Prop, value);
        break;
      }
      case tkSet:
        SetOrdProp(Instance, Prop, StringToSet(Prop->PropType(), ReadSet().join(QLatin1Char(','))));
        break;
      case tkFloat:
        SetFloatProp(Instance, Prop, ReadFloat());
        break;
      case tkInt64:
        SetInt64Prop(Instance, Prop, ReadInt64());
        break;
      case tkString:
      case tkLString:
      case tkWString:
      case tkUString:
        SetStrProp(Instance, Prop, ReadString());
        break;
      case tkVariant:
        SetVariantProp(Instance, Prop, ReadVariant());
        break;
      case tkClass: {
        const TValueType next = NextValue();
        if (next == vaCollection) {
          auto* collection = dynamic_cast<TCollection*>(GetObjectProp(Instance, Prop));
          if (!collection) PropValueError();
          ReadCollection(collection);
        } else if (Prop->IsComponentRef() && Prop->IsWritable()) {
          if (next == vaNil) {
            ReadValue();
            SetObjectProp(Instance, Prop, nullptr);
          } else {
            CheckValue(vaIdent);
            const QString name = ReadStr();
            // The component may not have been read yet, so only its name is noted. The handle is
            // kept beside the pointer so that FixupReferences can tell whether the instance still
            // exists.
            FFixups.push_back({ObjectToHandle(Instance), Instance, Prop, name});
          }
        } else {
          // Sub-objects have no value of their own in the stream: their properties come under
          // dotted names. A class property that is neither a collection nor a writable reference
          // ends here.
          PropValueError();
        }
        break;
      }
      default:
        PropValueError();
    }
  } catch (const EPropertyError& e) {
    // Values that the property or a conversion rejects surface as stream errors, so callers handle
    // one kind of failure.
    throw EReadError(e.Message());
  } catch (const EConvertError& e) {
    throw EReadError(e.Message());
  }
}

std::vector<TReader::TFixup> TReader::TakeReferences()
{
  std::vector<TFixup> fixups;
  fixups.swap(FFixups);
  return fixups;
}

void TReader::FixupReferences()
{
  std::vector<TFixup> fixups;
  // Emptying the list first means that references queued while a setter runs wait for the next
  // call and do not disturb this loop.
  fixups.swap(FFixups);
  TComponent* root = Root();
  for (const TFixup& fixup : fixups) {
    // The stored pointer is only compared until the handle proves it current; using it earlier
    // could touch a freed object.
    if (TryHandleToObject(fixup.Handle) != fixup.Instance) continue;
    TComponent* found = nullptr;
    if (root && SameName(root->Name(), fixup.Name)) found = root;
    if (!found && root) found = root->FindComponent(fixup.Name);
    if (!found && FOnFindComponent) found = FOnFindComponent(fixup.Name);
    // The reference is already off the list, so a later call does not try it again.
    if (!found) continue;
    try {
      SetObjectProp(fixup.Instance, fixup.Prop, found);
    } catch (const EPropertyError&) {
      // A component of another class than the property's is not assigned.
    }
  }
}

// Only peeks at the tag, because the typed readers called below read it themselves; the two tags
// without such a reader are consumed here.
Variant TReader::ReadVariant()
{
  switch (NextValue()) {
    case vaNil:
      ReadValue();
      return Variant();
    case vaNull:
      ReadValue();
      return Variant::Null();
    // The kind follows the stored size, not the original one: an Integer variant of 5 is written
    // as vaInt8 and comes back as a signed char.
    case vaInt8:
      return Variant(static_cast<signed char>(ReadInteger()));
    case vaInt16:
      return Variant(static_cast<short>(ReadInteger()));
    case vaInt32:
      return Variant(static_cast<int>(ReadInteger()));
    case vaInt64:
      return Variant(static_cast<long long>(ReadInt64()));
    case vaExtended:
    case vaDouble:
      return Variant(ReadFloat());
    case vaSingle:
      return Variant(ReadSingle());
    case vaCurrency:
      return Variant::FromCurrencyScaled(ReadCurrency());
    case vaDate:
      return Variant::FromDate(ReadDate());
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
      return Variant(ReadString());
    case vaFalse:
    case vaTrue:
      return Variant(ReadBoolean());
    default:
      PropValueError();
  }
}

void TReader::ReadCollection(TCollection* Collection)
{
  // The tag is checked before Clear, so a value of the wrong kind leaves the existing items alone.
  CheckValue(vaCollection);
  Collection->BeginUpdate();
  try {
    Collection->Clear();
    while (!EndOfList()) {
      const TValueType next = NextValue();
      if (next == vaInt8 || next == vaInt16 || next == vaInt32) ReadInteger();  // the item's order, not used
      TCollectionItem* item = Collection->Add();
      ReadListBegin();
      while (!EndOfList())
        ReadProperty(item);
      ReadListEnd();
    }
    ReadListEnd();
  } catch (...) {
    // BeginUpdate needs its EndUpdate on this path too. After a failure the old items are gone and
    // those added so far remain.
    Collection->EndUpdate();
    throw;
  }
  Collection->EndUpdate();
}

void TReader::ReadProperties(TPersistent* Instance)
{
  while (!EndOfStream()) {
    if (NextValue() == vaNull) {
      ReadValue();
      return;
    }
    ReadProperty(Instance);
  }
}

// ---------------------------------------------------------------- TWriter

TWriter::TWriter(TStream& Stream) : TFiler(Stream) {}

TWriter::~TWriter() = default;

// WriteData has to write exactly one value after the name. With none or two, the reader would take
// the following bytes for the wrong thing.
void TWriter::DefineProperty(const QString& Name, const TReaderProc&, const TWriterProc& WriteData,
                             bool HasData)
{
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  WriteData(*this);
}

void TWriter::DefineBinaryProperty(const QString& Name, const TStreamProc&, const TStreamProc& WriteData,
                                   bool HasData)
{
  if (!HasData || !WriteData) return;
  TMemoryStream data;
  // Collected in memory first, because the length goes ahead of the bytes. If WriteData throws,
  // not even the name has been written.
  WriteData(data);
  WritePropName(Name);
  WriteBinary(data.Bytes());
}

void TWriter::Write(const void* Buffer, int64_t Count)
{
  Stream().WriteBuffer(Buffer, Count);
}

void TWriter::WriteValue(TValueType Value)
{
  const uint8_t tag = Value;
  Write(&tag, 1);
}

namespace {

// A value tag followed by the value's little-endian bytes.
template <class T>
void WriteTagged(TWriter& Writer, TValueType Tag, T Value)
{
  uint8_t raw[sizeof(T)];
  Writer.WriteValue(Tag);
  qToLittleEndian(Value, raw);
  Writer.Write(raw, sizeof(T));
}

}  // namespace

// The ranges are signed, so 127 fits vaInt8 while 200 already takes vaInt16.
void TWriter::WriteInteger(int64_t Value)
{
  if (Value >= -128 && Value <= 127) {
    WriteTagged(*this, vaInt8, int8_t(Value));
  } else if (Value >= -32768 && Value <= 32767) {
    WriteTagged(*this, vaInt16, int16_t(Value));
  } else if (Value >= std::numeric_limits<int32_t>::min() && Value <= std::numeric_limits<int32_t>::max()) {
    WriteTagged(*this, vaInt32, int32_t(Value));
  } else {
    WriteInt64(Value);
  }
}

void TWriter::WriteInt64(int64_t Value)
{
  WriteTagged(*this, vaInt64, Value);
}

// The wider format holds a finite double exactly, so ReadFloat gives back the same value.
void TWriter::WriteFloat(double Value)
{
  uint8_t raw[10];
  WriteValue(vaExtended);
  DoubleToExtended80(Value, raw);
  Write(raw, 10);
}

void TWriter::WriteSingle(float Value)
{
  WriteTagged(*this, vaSingle, Value);
}

void TWriter::WriteDouble(double Value)
{
  WriteTagged(*this, vaDouble, Value);
}

// The value comes already scaled: 1.5 is passed as 15000.
void TWriter::WriteCurrency(int64_t ScaledValue)
{
  WriteTagged(*this, vaCurrency, ScaledValue);
}

// The bytes equal those of WriteDouble; the separate tag is what lets ReadVariant give back a
// date.
void TWriter::WriteDate(double Value)
{
  WriteTagged(*this, vaDate, Value);
}

void TWriter::WriteBoolean(bool Value)
{
  WriteValue(Value ? vaTrue : vaFalse);
}

void TWriter::WriteString(const QString& Value)
{
  if (!IsAscii(Value)) {
    WriteUTF8String(Value);
    return;
  }
  const QByteArray bytes = Value.toLatin1();
  // 255 is the most a one-byte length can hold. An empty string takes this branch with length 0.
  if (bytes.size() <= 255) {
    WriteValue(vaString);
    const uint8_t length = uint8_t(bytes.size());
    Write(&length, 1);
  } else {
    WriteValue(vaLString);
    uint8_t raw[4];
    qToLittleEndian(int32_t(bytes.size()), raw);
    Write(raw, 4);
  }
  Write(bytes.constData(), bytes.size());
}

// The length is in units, not bytes: "AB" is stored with a count of 2 followed by 4 bytes.
void TWriter::WriteWideString(const QString& Value)
{
  WriteValue(vaWString);
  uint8_t raw[4];
  qToLittleEndian(int32_t(Value.size()), raw);
  Write(raw, 4);
  QByteArray units(Value.size() * 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < Value.size(); ++i)
    qToLittleEndian(Value.at(i).unicode(), units.data() + 2 * i);
  Write(units.constData(), units.size());
}

// The length is that of the encoded bytes, so a single "é" is stored with length 2.
void TWriter::WriteUTF8String(const QString& Value)
{
  const QByteArray bytes = Value.toUtf8();
  WriteValue(vaUTF8String);
  uint8_t raw[4];
  qToLittleEndian(int32_t(bytes.size()), raw);
  Write(raw, 4);
  Write(bytes.constData(), bytes.size());
}

// The spelling of these names is not kept: "TRUE" becomes vaTrue, which ReadIdent returns as
// "True".
void TWriter::WriteIdent(const QString& Ident)
{
  if (Ident.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
    WriteValue(vaFalse);
  } else if (Ident.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
    WriteValue(vaTrue);
  } else if (Ident.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0) {
    WriteValue(vaNil);
  } else if (Ident.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0) {
    WriteValue(vaNull);
  } else {
    WriteValue(vaIdent);
    WriteStr(Ident);
  }
}

// Empty members are left out because an empty name ends the set. Members a and b give the tag, 1,
// 'a', 1, 'b', 0.
void TWriter::WriteSet(const QStringList& Members)
{
  WriteValue(vaSet);
  for (const QString& member : Members)
    if (!member.isEmpty()) WriteStr(member);
  WriteStr(QString());
}

void TWriter::WriteBinary(const QByteArray& Bytes)
{
  WriteValue(vaBinary);
  uint8_t raw[4];
  qToLittleEndian(int32_t(Bytes.size()), raw);
  Write(raw, 4);
  Write(Bytes.constData(), Bytes.size());
}

void TWriter::WriteStr(const QString& Value)
{
  const QByteArray bytes = Value.toUtf8();
  // Counts encoded bytes, not characters: 128 two-byte letters are already too long. For a
  // property the limit covers the whole dotted path.
  if (bytes.size() > 255)
    throw EWriteError(QStringLiteral("Name too long for the property stream: %1").arg(Value.left(40)));
  const uint8_t length = uint8_t(bytes.size());
  Write(&length, 1);
  Write(bytes.constData(), bytes.size());
}

void TWriter::WriteVariant(const Variant& Value)
{
  switch (Value.VarType()) {
    case varEmpty:
      WriteValue(vaNil);
      break;
    case varNull:
      WriteValue(vaNull);
      break;
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
      // The integer kinds share the smallest-form encoding, so which of them it was is lost: a
      // Byte of 200 comes back as a 16-bit value.
      WriteInteger(Value.AsInt64());
      break;
    case varSingle:
      WriteSingle(float(Value.AsDouble()));
      break;
    case varDouble:
      WriteDouble(Value.AsDouble());
      break;
    case varCurrency:
      WriteCurrency(Value.AsCurrencyScaled());
      break;
    case varDate:
      WriteDate(Value.AsDate());
      break;
    case varBoolean:
      WriteBoolean(Value.AsBoolean());
      break;
    case varOleStr:
    case varString:
    case varUString:
      WriteString(Value.AsString());
      break;
    default:
      throw EWriteError(QStringLiteral("A variant of type %1 cannot be written to a property stream")
                            .arg(Value.VarType(), 4, 16, QLatin1Char('0')));
  }
}

// A null collection is written like an empty one, as the tag followed at once by vaNull. The items
// go through WriteProperties, each between vaList and vaNull.
void TWriter::WriteCollection(TCollection* Value)
{
  if (FDepth >= kMaxFilerDepth)
    throw EWriteError(QStringLiteral("Objects nested too deeply for the property stream"));
  WriteValue(vaCollection);
  if (Value) {
    const QString outerPath = FPropPath;
    TPersistent* outerAncestor = Ancestor();
    // Names inside an item are relative to the item, so the outer path must not be put before
    // them.
    FPropPath.clear();
    // The items are not matched with an ancestor's items, so their properties are compared with
    // plain defaults.
    SetAncestor(nullptr);
    ++FDepth;
    try {
      for (int i = 0; i < Value->Count(); ++i) {
        WriteListBegin();
        WriteProperties(Value->Items(i));
        WriteListEnd();
      }
    } catch (...) {
      --FDepth;
      FPropPath = outerPath;
      SetAncestor(outerAncestor);
      throw;
    }
    --FDepth;
    FPropPath = outerPath;
    SetAncestor(outerAncestor);
  }
  WriteListEnd();
}

// Published properties come first and declared values after them, in one flat sequence without an
// end marker; closing a list is left to the caller.
void TWriter::WriteProperties(TPersistent* Instance)
{
  if (!Instance) return;
  // Read-only values could not be read back; sub-objects are filled in place.
  for (const auto& prop : GetPropList(Instance))
    if (prop->Kind() != tkMethod && (prop->IsWritable() || prop->Kind() == tkClass) &&
        IsStoredProp(Instance, prop.get()) && !IsDefaultValue(Instance, prop.get()))
      WriteProperty(Instance, prop.get());
  Instance->DefineProperties(this);
}

void TWriter::WriteDefinedProperties(TPersistent* Instance)
{
  if (Instance) Instance->DefineProperties(this);
}

// Decides what WriteProperties leaves out. Without an ancestor of exactly the same class the
// declared defaults count; with one, its values do, so a value equal to the declared default is
// still written when the ancestor's differs.
bool TWriter::IsDefaultValue(TPersistent* Instance, const TPropInfo* Prop) const
{
  TPersistent* ancestor = Ancestor();
  if (!ancestor || ancestor->ClassType() != Instance->ClassType()) {
    // Besides the declared defaults, zero numbers and unassigned variants
    // are left out, as the stream's readers start from them.
    switch (Prop->Kind()) {
      case tkFloat: {
        const double value = GetFloatProp(Instance, Prop);
        // Negative zero equals 0 in a comparison, so the sign is tested as well; otherwise -0.0
        // would be lost.
        return value == 0 && !std::signbit(value);
      }
      case tkInt64:
        // A declared default decides if there is one; then a 0 that differs from it is written.
        return !Prop->HasDefault() ? GetInt64Prop(Instance, Prop) == 0 : IsDefaultPropValue(Instance, Prop);
      case tkVariant:
        return GetVariantProp(Instance, Prop).IsEmpty();
      default:
        return IsDefaultPropValue(Instance, Prop);
    }
  }
  switch (Prop->Kind()) {
    case tkClass: {
      TObject* value = GetObjectProp(Instance, Prop);
      TObject* other = GetObjectProp(ancestor, Prop);
      if (Prop->IsComponentRef()) {
        auto* a = static_cast<TComponent*>(value);
        auto* b = static_cast<TComponent*>(other);
        // The two objects may refer to different components that play the same part, so equal
        // names count as equal.
        return a == b || (a && b && SameName(a->Name(), b->Name()));
      }
      if (auto* collection = dynamic_cast<TCollection*>(value)) {
        // Equal when both write the same bytes.
        auto bytesOf = [this](TCollection* c) {
          TMemoryStream stream;
          TWriter writer(stream);
          // The root affects how component names are qualified, so without it the two texts could
          // differ from what this writer would produce.
          writer.SetRoot(Root());
          writer.WriteCollection(c);
          return stream.Bytes();
        };
        // A missing collection in the ancestor gives a null pointer here, which writes like an
        // empty one, so the two compare equal.
        return bytesOf(collection) == bytesOf(dynamic_cast<TCollection*>(other));
      }
      return false;  // sub-objects are compared property by property
    }
    case tkFloat:
      // A NaN is unequal even to itself and is therefore written each time.
      return GetFloatProp(Instance, Prop) == GetFloatProp(ancestor, Prop);
    case tkVariant:
      return GetVariantProp(Instance, Prop).IsIdentical(GetVariantProp(ancestor, Prop));
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      return GetStrProp(Instance, Prop) == GetStrProp(ancestor, Prop);
    case tkInt64:
      return GetInt64Prop(Instance, Prop) == GetInt64Prop(ancestor, Prop);
    default:
      return GetOrdProp(Instance, Prop) == GetOrdProp(ancestor, Prop);
  }
}

void TWriter::WriteProperty(TPersistent* Instance, const TPropInfo* Prop)
{
  switch (Prop->Kind()) {
    case tkInteger:
    case tkChar:
    case tkWChar:
      WritePropName(Prop->Name());
      WriteInteger(GetOrdProp(Instance, Prop));
      break;
    case tkEnumeration:
      WritePropName(Prop->Name());
      // An enumeration name like True or False turns into its bare tag in WriteIdent, and
      // ReadIdent turns it back.
      WriteIdent(GetEnumName(Prop->PropType(), int(GetOrdProp(Instance, Prop))));
      break;
    case tkSet: {
      const QString names = SetToString(Prop->PropType(), quint32(GetOrdProp(Instance, Prop)), false);
      WritePropName(Prop->Name());
      // Splitting an empty text would give a list with one empty entry instead of no entries.
      WriteSet(names.isEmpty() ? QStringList() : names.split(QLatin1Char(',')));
      break;
    }
    case tkFloat: {
      const double value = GetFloatProp(Instance, Prop);
      const QString& type = Prop->TypeName();
      WritePropName(Prop->Name());
      // The kind is the same for dates and numbers, so the declared type name is what selects the
      // vaDate tag.
      if (SameName(type, u"TDateTime") || SameName(type, u"TDate") || SameName(type, u"TTime"))
        WriteDate(value);
      else
        WriteFloat(value);
      break;
    }
    case tkInt64:
      WritePropName(Prop->Name());
      // Small values take the short forms, 2 bytes for 5 instead of 9; ReadInt64 accepts every
      // integer tag.
      WriteInteger(GetInt64Prop(Instance, Prop));
      break;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      WritePropName(Prop->Name());
      WriteString(GetStrProp(Instance, Prop));
      break;
    case tkVariant:
      WritePropName(Prop->Name());
      WriteVariant(GetVariantProp(Instance, Prop));
      break;
    case tkClass:
      // No name is written here, because a sub-object can produce several dotted names or none.
      WriteSubObject(Instance, Prop);
      break;
    default:
      break;
  }
}

// Handles three shapes of class property: a component reference as a name, a collection as one
// value, and another sub-object as its own properties under a longer path.
void TWriter::WriteSubObject(TPersistent* Instance, const TPropInfo* Prop)
{
  TObject* value = GetObjectProp(Instance, Prop);
  if (Prop->IsComponentRef()) {
    WritePropName(Prop->Name());
    auto* component = static_cast<TComponent*>(value);
    // A component without a name could not be found again when reading, so it is stored as no
    // reference.
    if (!component || component->Name().isEmpty()) {
      WriteValue(vaNil);
    } else {
      QString name = component->Name();
      TComponent* owner = component->Owner();
      // A component owned outside the root needs its owner's name to be found: Button1 owned by
      // Form2 is written as "Form2.Button1". The root itself stays unqualified, since
      // FixupReferences compares its plain name.
      if (owner && owner != Root() && component != Root() && !owner->Name().isEmpty())
        name = owner->Name() + QLatin1Char('.') + name;
      WriteIdent(name);
    }
    return;
  }
  if (auto* collection = dynamic_cast<TCollection*>(value)) {
    WritePropName(Prop->Name());
    WriteCollection(collection);
    return;
  }
  auto* sub = dynamic_cast<TPersistent*>(value);
  if (!sub) return;
  if (FDepth >= kMaxFilerDepth)
    throw EWriteError(QStringLiteral("Objects nested too deeply for the property stream"));
  const QString outerPath = FPropPath;
  TPersistent* outerAncestor = Ancestor();
  TPersistent* subAncestor = nullptr;
  // Prop describes a property of Instance's class, so it is applied to the ancestor only when the
  // classes match. Otherwise the sub-object is compared with its defaults.
  if (outerAncestor && outerAncestor->ClassType() == Instance->ClassType())
    subAncestor = dynamic_cast<TPersistent*>(GetObjectProp(outerAncestor, Prop));
  // Paths add up as objects nest: inside Font the prefix is "Font.", so its Name property is
  // written as "Font.Name".
  FPropPath += Prop->Name() + QLatin1Char('.');
  SetAncestor(subAncestor);
  ++FDepth;
  try {
    WriteProperties(sub);
  } catch (...) {
    --FDepth;
    FPropPath = outerPath;
    SetAncestor(outerAncestor);
    throw;
  }
  --FDepth;
  FPropPath = outerPath;
  SetAncestor(outerAncestor);
}

}  // namespace velmora
