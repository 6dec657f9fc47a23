// The binary property stream of the platform's component streaming: the
// filer with its defined properties, and the reader and writer of tagged
// values.
//
// A stream of defined properties is a sequence of (name, value): the name as
// a one-byte length and its UTF-8 bytes, the value as a one-byte tag
// (TValueType) and its payload, little-endian:
//   vaNull, vaFalse, vaTrue, vaNil         no payload (vaNull ends a list)
//   vaList                                 values up to vaNull
//   vaInt8, vaInt16, vaInt32, vaInt64      1, 2, 4, 8 bytes, signed
//   vaExtended                             10 bytes, 80-bit extended
//   vaSingle, vaDouble, vaDate             4, 8, 8 bytes, IEEE (a date is days since 1899-12-30)
//   vaCurrency                             8 bytes, signed, scaled by 10,000
//   vaString, vaIdent                      1-byte length, bytes
//   vaLString, vaUTF8String, vaBinary      4-byte length, bytes
//   vaWString                              4-byte count of UTF-16 units, units
//   vaSet                                  names (1-byte length, bytes) up to an empty name
//   vaCollection                           items up to vaNull; each item an optional
//                                          integer (its order), then a vaList of properties
//
// An object's properties are its published properties (platform/TypInfo.h),
// each under its name, a sub-object's under "Sub.Name", then the values it
// declares in DefineProperties. Enumerations are written as identifiers, sets
// as member names, component references as the component's name (resolved
// when reading by FixupReferences), collections as vaCollection.
//
// The reader checks every length against the bytes left in the stream and
// raises EReadError for truncated data ("Stream read error"), a value of the
// wrong kind ("Invalid property value"), an unknown tag and lists nested deeper
// than kMaxFilerDepth.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/Object.h"
#include "platform/base/Variant.h"

namespace velmora {

class TCollection;
class TPropInfo;
class TStream;
class TReader;
class TWriter;

enum TValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
};

// Lists and collections nested deeper than this are refused.
inline constexpr int kMaxFilerDepth = 64;

using TReaderProc = std::function<void(TReader& Reader)>;
using TWriterProc = std::function<void(TWriter& Writer)>;
using TStreamProc = std::function<void(TStream& Stream)>;

// 80-bit extended values (8 bytes of mantissa with its integer bit, then 2
// bytes of sign and exponent). A double converts exactly; back, the value is
// rounded to the nearest double (ties to even), overflowing to infinity.
void DoubleToExtended80(double value, uint8_t bytes[10]);
double Extended80ToDouble(const uint8_t bytes[10]);

class TFiler : public TObject {
  VELMORA_CLASS(TFiler, TObject)

 public:
  explicit TFiler(TStream& Stream);
  ~TFiler() override;

  TStream& Stream() const { return FStream; }
  // The component the stream belongs to (names are resolved under it).
  TComponent* Root() const { return FRoot; }
  void SetRoot(TComponent* Value) { FRoot = Value; }
  // While writing: the object this one is compared with, so that
  // DefineProperties can declare a value only when it differs (none by default).
  TPersistent* Ancestor() const { return FAncestor; }
  void SetAncestor(TPersistent* Value) { FAncestor = Value; }

  // Declares a value of the object whose properties are read or written.
  // The writer writes the name and calls `WriteData` when `HasData` is true;
  // the reader calls `ReadData` when the name is the one being read.
  virtual void DefineProperty(const QString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                              bool HasData) = 0;
  // The same for a block of bytes, stored as vaBinary; the procedures get a
  // memory stream positioned at its start.
  virtual void DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData,
                                    const TStreamProc& WriteData, bool HasData) = 0;

 private:
  TStream& FStream;
  TComponent* FRoot = nullptr;
  TPersistent* FAncestor = nullptr;
};

class TReader : public TFiler {
  VELMORA_CLASS(TReader, TFiler)

 public:
  explicit TReader(TStream& Stream);
  ~TReader() override;

  void DefineProperty(const QString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;

  // Reads the next tag. NextValue peeks at it without moving on.
  TValueType ReadValue();
  TValueType NextValue();
  // Raises "Invalid property value" unless the next tag is `Value`, which is read.
  void CheckValue(TValueType Value);
  // True when the next tag is vaNull (not read).
  bool EndOfList();
  // True when no byte is left in the stream.
  bool EndOfStream();
  void ReadListBegin() { CheckValue(vaList); }
  void ReadListEnd() { CheckValue(vaNull); }

  // vaInt8, vaInt16, vaInt32.
  int32_t ReadInteger();
  // Any integer tag, vaInt64 included.
  int64_t ReadInt64();
  // The floating-point readers take vaExtended, vaDouble and vaSingle alike,
  // and any integer.
  double ReadFloat();
  float ReadSingle();
  double ReadDouble();
  // vaCurrency: the value scaled by 10,000, or an integer (scaled here).
  int64_t ReadCurrency();
  // vaDate: days since 1899-12-30, or an integer.
  double ReadDate();
  bool ReadBoolean();
  // vaString, vaLString, vaWString or vaUTF8String. Byte strings are decoded
  // as UTF-8 when valid, else in the library's ANSI code page (windows-1252
  // when that is UTF-8).
  QString ReadString();
  QString ReadWideString() { return ReadString(); }
  // The same as bytes: a byte string as stored, a wide or UTF-8 string in the
  // library's ANSI code page.
  QByteArray ReadByteString();
  // The first character of a one-character string.
  QChar ReadChar();
  // vaIdent, or vaFalse / vaTrue / vaNil / vaNull as "False", "True", "nil", "Null".
  QString ReadIdent();
  // vaSet: the member names.
  QStringList ReadSet();
  // vaBinary: the bytes.
  QByteArray ReadBinary();
  // vaNil gives Empty, vaNull Null; numbers, strings, Booleans, dates and
  // currency values their Variant kinds.
  Variant ReadVariant();
  // vaCollection: the collection's items are replaced by the items read.
  void ReadCollection(TCollection* Collection);
  // A name: one-byte length and its bytes, without a tag.
  QString ReadStr();

  // Skips one value of any kind, lists and collections included.
  void SkipValue();
  // Skips one property: its name and its value.
  void SkipProperty();

  // The name of the property being read (empty once a declaration took it).
  const QString& PropName() const { return FPropName; }
  // Reads one property (name and value) into `Instance`: a published
  // property of that name, else a value the object declares in its
  // DefineProperties. A dotted name first walks published sub-objects (never
  // into other components). An unknown name raises EReadError "Property X
  // does not exist".
  void ReadProperty(TPersistent* Instance);
  // Reads properties into `Instance` until the stream ends or a vaNull
  // (which is read) closes them.
  void ReadProperties(TPersistent* Instance);
  // Sets a published property from the next value.
  void ReadPropValue(TObject* Instance, const TPropInfo* Prop);

  // Component references read so far wait for FixupReferences, which looks
  // each name up as Root itself, among Root's components, then through
  // OnFindComponent. An unresolved reference leaves the property as it was;
  // a reference whose object was freed meanwhile is dropped.
  using TFindComponentEvent = std::function<TComponent*(const QString& Name)>;
  void SetOnFindComponent(const TFindComponentEvent& Value) { FOnFindComponent = Value; }
  void FixupReferences();
  int PendingReferences() const { return static_cast<int>(FFixups.size()); }
  // A pending reference: Instance (whose object handle is Handle) names the
  // component Name in its property Prop.
  struct TFixup {
    qint64 Handle;
    TObject* Instance;
    const TPropInfo* Prop;
    QString Name;
  };
  // Hands the pending references to a caller that resolves them itself
  // later, in reading order, and forgets them.
  std::vector<TFixup> TakeReferences();

  // Reads exactly `Count` bytes, or raises "Stream read error".
  void Read(void* Buffer, int64_t Count);

 private:
  uint8_t ReadByte();
  int64_t ReadLength(int unitSize);
  int64_t ReadIntegerPayload(TValueType type);
  [[noreturn]] void PropValueError();
  void SkipValueAt(int depth);
  void SkipBytes(int64_t count);

  QString FPropName;
  bool FPropHandled = false;
  int FDepth = 0;
  std::vector<TFixup> FFixups;
  TFindComponentEvent FOnFindComponent;
};

class TWriter : public TFiler {
  VELMORA_CLASS(TWriter, TFiler)

 public:
  explicit TWriter(TStream& Stream);
  ~TWriter() override;

  void DefineProperty(const QString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;

  void WriteValue(TValueType Value);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }

  // In the smallest integer form that holds the value (vaInt8 ... vaInt64).
  void WriteInteger(int64_t Value);
  // Always vaInt64.
  void WriteInt64(int64_t Value);
  void WriteFloat(double Value);  // vaExtended
  void WriteSingle(float Value);
  void WriteDouble(double Value);
  void WriteCurrency(int64_t ScaledValue);
  void WriteDate(double Value);
  void WriteBoolean(bool Value);
  // ASCII text as vaString (up to 255 bytes) or vaLString; any other as
  // vaUTF8String.
  void WriteString(const QString& Value);
  // vaWString.
  void WriteWideString(const QString& Value);
  // vaUTF8String.
  void WriteUTF8String(const QString& Value);
  void WriteChar(QChar Value) { WriteString(QString(Value)); }
  // "False", "True", "nil" and "Null" (any case) as their own tags, any other
  // name as vaIdent.
  void WriteIdent(const QString& Ident);
  void WriteSet(const QStringList& Members);
  void WriteBinary(const QByteArray& Bytes);
  // A name without a tag. Raises EWriteError above 255 UTF-8 bytes.
  void WriteStr(const QString& Value);
  // The name with the path of the sub-object being written ("Font.Name").
  void WritePropName(const QString& Name) { WriteStr(FPropPath + Name); }
  // Empty: nil; Null: vaNull; integers in their smallest form; Single,
  // Double, Currency and Date in their own tags; Booleans; strings. Other
  // kinds raise EWriteError.
  void WriteVariant(const Variant& Value);
  void WriteCollection(TCollection* Value);

  // Writes the stored published properties that differ from their default
  // (or, with an Ancestor of the same class, from the ancestor's value), then
  // the values `Instance` declares in DefineProperties.
  void WriteProperties(TPersistent* Instance);
  // Only the values `Instance` declares in DefineProperties.
  void WriteDefinedProperties(TPersistent* Instance);
  void WriteProperty(TPersistent* Instance, const TPropInfo* Prop);

  void Write(const void* Buffer, int64_t Count);

 private:
  bool IsDefaultValue(TPersistent* Instance, const TPropInfo* Prop) const;
  void WriteSubObject(TPersistent* Instance, const TPropInfo* Prop);

  QString FPropPath;
  int FDepth = 0;
};

}  // namespace velmora
