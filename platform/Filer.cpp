/*
 * Reads and writes a binary property stream: a value is a type byte followed by its little-endian
 * payload, if it has one, and a property is a length-prefixed name followed by a value. An object
 * declares its properties in DefineProperties. The writer turns each declaration that has data
 * into a name and a value; the reader takes a name first, then runs the declarations and lets the
 * matching one consume the value. The pending name and the handled flag link these reader steps.
 * Lengths are checked against the bytes left before memory is allocated.
 */
#include "platform/Filer.h"

#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace velmora {

namespace {

// The 80-bit format stores the leading 1 of the mantissa in this bit; a double only implies it.
constexpr uint64_t kTopBit = uint64_t(1) << 63;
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
  // With a shift above 64 even the largest m is below half a unit, so it rounds to 0.
  if (shift > 64) return 0;
  // Shifting a 64-bit value by 64 is undefined in C++, so that case is handled apart: the whole of
  // m is remainder.
  const uint64_t quotient = shift == 64 ? 0 : m >> shift;
  const uint64_t remainder = shift == 64 ? m : m & ((uint64_t(1) << shift) - 1);
  const uint64_t half = uint64_t(1) << (shift - 1);
  // With shift 2, m = 6 (1.5) is a tie on the odd quotient 1 and gives 2; m = 10 (2.5) is a tie on
  // the even quotient 2 and stays 2.
  if (remainder > half || (remainder == half && (quotient & 1))) return quotient + 1;
  return quotient;
}

bool IsAscii(const QString& text)
{
  for (QChar c : text)
    if (c.unicode() > 0x7F) return false;
  return true;
}

}  // namespace

// The conversion is exact, because 52 fraction bits fit into the 64-bit mantissa. 1.0 becomes
// mantissa 2^63 with the exponent word 0x3FFF.
void DoubleToExtended80(double value, uint8_t bytes[10])
{
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint16_t sign = (bits >> 63) ? 0x8000 : 0;
  const int exponent = int((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
  // Zero keeps both of these at 0, so only the sign bit is added and -0.0 stays negative.
  uint64_t mantissa = 0;
  int biased = 0;
  if (exponent == 0x7FF) {
    // Infinity and NaN both use the highest exponent; a fraction of 0 leaves just the top bit,
    // which is infinity.
    biased = 0x7FFF;
    mantissa = kTopBit | (fraction << 11);
  } else if (exponent == 0) {
    if (fraction != 0) {
      // Subnormal double: normal in the wider exponent range.
      mantissa = fraction;
      int shift = 0;
      while (!(mantissa & kTopBit)) {
        mantissa <<= 1;
        ++shift;
      }
      // The value is fraction * 2^-1074. For the smallest double the fraction is 1 and shift ends
      // at 63, so the exponent is -1074 and 15309 is stored.
      biased = (63 - 1074 - shift) + kExtendedBias;
    }
  } else {
    mantissa = kTopBit | (fraction << 11);
    biased = exponent - kDoubleBias + kExtendedBias;
  }
  qToLittleEndian(mantissa, bytes);
  qToLittleEndian(uint16_t(sign | biased), bytes + 8);
}

// Narrows to the nearest double, ties to even. Values too large become infinity and values too
// small become a subnormal or zero, with the sign kept.
double Extended80ToDouble(const uint8_t bytes[10])
{
  uint64_t mantissa = qFromLittleEndian<uint64_t>(bytes);
  const uint16_t signExponent = qFromLittleEndian<uint16_t>(bytes + 8);
  const uint64_t sign = uint64_t(signExponent >> 15) << 63;
  const int biased = signExponent & 0x7FFF;
  uint64_t bits = sign;
  if (biased == 0x7FFF) {
    bits |= uint64_t(0x7FF) << 52;
    if (mantissa << 1)  // NaN: keep the payload's top bits, quiet
      bits |= (uint64_t(1) << 51) | ((mantissa << 1) >> 12);
  } else if (mantissa != 0) {
    // A stored exponent of 0 has the same scale as 1. The loop below then moves the leading 1 up
    // to the top bit, which it can only reach because the mantissa is not zero.
    int exponent = (biased == 0 ? 1 : biased) - kExtendedBias;
    while (!(mantissa & kTopBit)) {
      mantissa <<= 1;
      --exponent;
    }
    if (exponent >= -1022) {
      // Reduces 64 mantissa bits to 53. A mantissa of all ones rounds up to 2^53, one bit too
      // many, so it is halved and the exponent raised by one.
      uint64_t significand = ShiftRightRounded(mantissa, 11);
      if (significand >> 53) {
        significand >>= 1;
        ++exponent;
      }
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

// Called once per declaration while ReadProperty looks for the pending name. The first match wins
// and later ones return at once. The HasData argument plays no part in reading.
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
  // The whole block is taken off the main stream first, so the callback cannot read beyond it, and
  // bytes it leaves unread do not disturb the next property.
  TBytesStream data(ReadBinary());
  ReadData(data);
}

// Checks the count before reading, so a request for more than is left fails without consuming a
// part of it.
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
  // The product is formed in 64 bits, so a large count of two-byte units cannot overflow. The
  // result counts units, not bytes.
  if (length < 0 || int64_t(length) * unitSize > Stream().Size() - Stream().Position()) ReadError();
  return length;
}

[[noreturn]] void TReader::PropValueError()
{
  throw EReadError(QStringLiteral("Invalid property value"));
}

TValueType TReader::ReadValue()
{
  const uint8_t tag = ReadByte();
  if (tag > vaDouble) throw EReadError(QStringLiteral("Invalid value type %1 in property stream").arg(tag));
  return TValueType(tag);
}

// Peeks at the tag by stepping back one byte, so the stream must be able to seek.
TValueType TReader::NextValue()
{
  const TValueType value = ReadValue();
  Stream().Seek(-1, soCurrent);
  return value;
}

void TReader::CheckValue(TValueType Value)
{
  if (ReadValue() != Value) {
    // Steps back so that the position at the error is that of the unexpected tag.
    Stream().Seek(-1, soCurrent);
    PropValueError();
  }
}

bool TReader::EndOfList()
{
  return NextValue() == vaNull;
}

bool TReader::EndOfStream()
{
  return Stream().Position() >= Stream().Size();
}

// Expects the tag to have been read already, with nothing of its payload. The default case depends
// on that: its one-byte step back returns to the tag.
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
  // A 64-bit tag is refused even when its number is small; ReadInt64 accepts all four integer
  // sizes.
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

// Accepts the integer tags as well as the floating ones, because a whole number may have been
// stored in a shorter form.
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

// The result is in units of 1/10000. A vaCurrency payload is already scaled, while an integer is
// scaled here: 5 gives 50000. Floating tags are refused.
int64_t TReader::ReadCurrency()
{
  const TValueType type = ReadValue();
  if (type == vaCurrency) {
    uint8_t raw[8];
    Read(raw, 8);
    return qFromLittleEndian<int64_t>(raw);
  }
  const int64_t value = ReadIntegerPayload(type);
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 10000;
  // Checked before the multiplication, which would overflow beyond 922337203685477 in either
  // direction.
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

// Reads a bare string with no type tag: one length byte, then up to 255 bytes. Property names,
// identifiers and set members have this form.
QString TReader::ReadStr()
{
  const uint8_t length = ReadByte();
  QByteArray bytes(length, Qt::Uninitialized);
  Read(bytes.data(), length);
  return Utf8OrAnsiToText(bytes);
}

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
      // Only the UTF-8 tag states its encoding; for the older tag the helper has to decide from
      // the bytes.
      return type == vaUTF8String ? QString::fromUtf8(bytes) : Utf8OrAnsiToText(bytes);
    }
    case vaWString: {
      const int64_t length = ReadLength(2);
      QByteArray bytes(length * 2, Qt::Uninitialized);
      Read(bytes.data(), length * 2);
      QString text(length, Qt::Uninitialized);
      // Units are converted one at a time, so the result does not depend on the byte order of the
      // machine.
      for (int64_t i = 0; i < length; ++i)
        text[i] = QChar(qFromLittleEndian<uint16_t>(bytes.constData() + 2 * i));
      return text;
    }
    default:
      Stream().Seek(-1, soCurrent);
      PropValueError();
  }
}

// Returns the bytes of the two byte-string tags unchanged. Other string tags are decoded to text
// and then converted to the ANSI code page. The tag is only peeked at first, because ReadString
// must read it itself.
QByteArray TReader::ReadByteString()
{
  const TValueType type = NextValue();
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
  // Exactly one UTF-16 unit is accepted, so an empty string and a character stored as a surrogate
  // pair both fail.
  if (text.size() != 1) PropValueError();
  return text.at(0);
}

// Four words have tags of their own and no text; they come back in the fixed spelling used here.
// WriteIdent is the counterpart.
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
    // An empty name ends the set.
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

// Moves past one value without decoding it. Lists and collections recurse, and the depth limit
// keeps a deeply nested stream from exhausting the call stack.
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
      // EndOfList only peeks, so the end mark still has to be consumed.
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
      // ReadLength returns UTF-16 units, which take two bytes each.
      SkipBytes(ReadLength(2) * 2);
      break;
    case vaSet:
      for (uint8_t length = ReadByte(); length != 0; length = ReadByte())
        SkipBytes(length);
      break;
    case vaCollection:
      while (!EndOfList()) {
        const TValueType next = NextValue();
        // An item may start with an integer in front of its property list; it is skipped as an
        // ordinary value.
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

void TReader::SkipProperty()
{
  SkipBytes(ReadByte());
  SkipValue();
}

// Reads one property by running the instance's declarations against its name. The name is consumed
// before the search, so with a null instance or an unknown name the call throws with the value
// still unread.
void TReader::ReadProperty(TPersistent* Instance)
{
  const QString name = ReadStr();
  if (name.isEmpty()) throw EReadError(QStringLiteral("Invalid property name in property stream"));
  if (FDepth >= kMaxFilerDepth) throw EReadError(QStringLiteral("Property stream nested too deeply"));
  // Saved and restored, so that a declaration may read nested properties.
  const QString outerName = FPropName;
  const bool outerHandled = FPropHandled;
  FPropName = name;
  FPropHandled = false;
  ++FDepth;
  auto restore = [&] {
    --FDepth;
    FPropName = outerName;
    FPropHandled = outerHandled;
  };
  try {
    if (Instance) Instance->DefineProperties(this);
  } catch (...) {
    // The outer state is put back on failure too, so the reader's depth and pending name stay in
    // step with the calls still active.
    restore();
    throw;
  }
  // Must be taken before restore(), which overwrites the flag with the outer property's.
  const bool handled = FPropHandled;
  restore();
  if (!handled) throw EReadError(QStringLiteral("Property %1 does not exist").arg(name));
}

// Reads until the end of the stream or a list end, which is consumed. An empty stream is accepted.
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

// Writes the name, then leaves the value to the callback, which has to write exactly one value for
// the stream to stay readable. Nothing is written when HasData is false.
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
  // The data is collected in memory because its length must precede it. The name follows only
  // afterwards, so a callback that throws leaves no half-written property.
  TMemoryStream data;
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

// Picks the shortest tag that holds the value: 127 takes one payload byte, 128 takes two, 40000
// takes four. Beyond 32 bits it becomes a vaInt64, which ReadInteger refuses.
void TWriter::WriteInteger(int64_t Value)
{
  uint8_t raw[8];
  if (Value >= -128 && Value <= 127) {
    WriteValue(vaInt8);
    raw[0] = uint8_t(int8_t(Value));
    Write(raw, 1);
  } else if (Value >= -32768 && Value <= 32767) {
    WriteValue(vaInt16);
    qToLittleEndian(int16_t(Value), raw);
    Write(raw, 2);
  } else if (Value >= std::numeric_limits<int32_t>::min() && Value <= std::numeric_limits<int32_t>::max()) {
    WriteValue(vaInt32);
    qToLittleEndian(int32_t(Value), raw);
    Write(raw, 4);
  } else {
    WriteInt64(Value);
  }
}

void TWriter::WriteInt64(int64_t Value)
{
  uint8_t raw[8];
  WriteValue(vaInt64);
  qToLittleEndian(Value, raw);
  Write(raw, 8);
}

// Stores the 80-bit form, which holds every double exactly; ReadFloat rounds it back to the same
// number.
void TWriter::WriteFloat(double Value)
{
  uint8_t raw[10];
  WriteValue(vaExtended);
  DoubleToExtended80(Value, raw);
  Write(raw, 10);
}

void TWriter::WriteSingle(float Value)
{
  uint8_t raw[4];
  WriteValue(vaSingle);
  qToLittleEndian(Value, raw);
  Write(raw, 4);
}

void TWriter::WriteDouble(double Value)
{
  uint8_t raw[8];
  WriteValue(vaDouble);
  qToLittleEndian(Value, raw);
  Write(raw, 8);
}

// Expects the amount already multiplied by 10000 and stores it as it is, as ReadCurrency returns
// it.
void TWriter::WriteCurrency(int64_t ScaledValue)
{
  uint8_t raw[8];
  WriteValue(vaCurrency);
  qToLittleEndian(ScaledValue, raw);
  Write(raw, 8);
}

void TWriter::WriteDate(double Value)
{
  uint8_t raw[8];
  WriteValue(vaDate);
  qToLittleEndian(Value, raw);
  Write(raw, 8);
}

void TWriter::WriteBoolean(bool Value)
{
  WriteValue(Value ? vaTrue : vaFalse);
}

void TWriter::WriteString(const QString& Value)
{
  // Text beyond ASCII goes out as UTF-8, so the plain string tags carry only bytes that mean the
  // same in either encoding.
  if (!IsAscii(Value)) {
    WriteUTF8String(Value);
    return;
  }
  const QByteArray bytes = Value.toLatin1();
  // The short form has a one-byte length; from 256 characters on the four-byte form is needed.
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

void TWriter::WriteWideString(const QString& Value)
{
  WriteValue(vaWString);
  uint8_t raw[4];
  // The length is in UTF-16 units, matching ReadLength(2), not in bytes.
  qToLittleEndian(int32_t(Value.size()), raw);
  Write(raw, 4);
  QByteArray units(Value.size() * 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < Value.size(); ++i)
    qToLittleEndian(Value.at(i).unicode(), units.data() + 2 * i);
  Write(units.constData(), units.size());
}

void TWriter::WriteUTF8String(const QString& Value)
{
  const QByteArray bytes = Value.toUtf8();
  WriteValue(vaUTF8String);
  uint8_t raw[4];
  qToLittleEndian(int32_t(bytes.size()), raw);
  Write(raw, 4);
  Write(bytes.constData(), bytes.size());
}

// Words with their own tag are matched without regard to case, so "TRUE" is read back as "True".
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
  // The limit applies to the UTF-8 bytes, not the characters, because the length has to fit in one
  // byte: 128 two-byte letters are already too long.
  if (bytes.size() > 255)
    throw EWriteError(QStringLiteral("Name too long for the property stream: %1").arg(Value.left(40)));
  const uint8_t length = uint8_t(bytes.size());
  Write(&length, 1);
  Write(bytes.constData(), bytes.size());
}

// Writes no end mark. If anything follows in the stream the caller has to add one, since
// ReadProperties would take the next bytes for another property.
void TWriter::WriteProperties(TPersistent* Instance)
{
  if (Instance) Instance->DefineProperties(this);
}

}  // namespace velmora
