// The dataset layer: field kinds and field objects, field definitions,
// datasets with their cursor, edit states, bookmarks and events, data
// sources and data links, parameters, and master-detail ranges.
//
// Every dataset of ours keeps the records it shows in memory: the store holds
// all records in their physical order, the view holds the ones the cursor
// walks (narrowed to the master's range, sorted by IndexFieldNames, filtered
// by the Filter text and OnFilterRecord). A subclass supplies the field definitions and fills the
// store when it opens (the client dataset from appends, the SQL datasets from
// a query), so navigation, bookmarks, Prior and RecordCount work the same
// over every source. A unidirectional dataset keeps only a window of its
// source's records instead (see IsUniDirectional).
//
// Field values live in one cell per field and record. A cell holds a Variant
// of the field's kind (Null for SQL NULL; the empty text stays distinct from
// Null); a blob cell holds its bytes and is Null or not by its Variant.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

#include "platform/base/Collection.h"
#include "platform/base/Component.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Method.h"
#include "platform/base/SysUtils.h"
#include "platform/base/TypInfo.h"
#include "platform/base/Variant.h"

namespace velmora {

class TDataSet;
class TDataSource;
class TField;
class TFields;
class TFieldDefs;
class TFilterExpression;
class TStream;
class TStrings;

VELMORA_DECLARE_EXCEPTION(EDatabaseError, Exception)

VELMORA_ENUM(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
             ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
             ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
             ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface,
             ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo)
VELMORA_ENUM(TDataSetState, dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter,
             dsNewValue, dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening)
VELMORA_ENUM(TFieldKind, fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate)
VELMORA_ENUM(TParamType, ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult)
VELMORA_ENUM(TLocateOption, loCaseInsensitive, loPartialKey)
VELMORA_SET(TLocateOptions, TLocateOption)
VELMORA_ENUM(TFilterOption, foCaseInsensitive, foNoPartialCompare)
VELMORA_SET(TFilterOptions, TFilterOption)

enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
  deParentScroll,
  deConnectChange,
  deReconcileError,
  deDisabledStateChange
};

// A bookmark names one record of a dataset for as long as the record exists
// (empty: no record).
using TBookmark = QByteArray;

using TDataSetNotifyEvent = TMethodPtr<void(TDataSet* DataSet)>;
using TFilterRecordEvent = TMethodPtr<void(TDataSet* DataSet, bool& Accept)>;
using TFieldNotifyEvent = TMethodPtr<void(TField* Sender)>;
// Supplies a field's text: `DisplayText` says whether for display or for editing.
using TFieldGetTextEvent = TMethodPtr<void(TField* Sender, QString& Text, bool DisplayText)>;

// True for the kinds whose values are byte blocks (blobs and memos).
bool IsBlobFieldType(TFieldType type);
// The platform's name of a kind ("ftString"...).
QString FieldTypeName(TFieldType type);

// Conversions between our date-times and Qt's (local time, milliseconds).
TDateTime QDateTimeToDateTime(const QDateTime& value);
QDateTime DateTimeToQDateTime(TDateTime value);

// --- records -----------------------------------------------------------------

// One value of a record, no bigger than a Variant. A blob or memo cell
// keeps its bytes in the same storage (a shared block, so copying a record
// copies no blob); Value() then reads Empty.
class TRecordCell {
 public:
  TRecordCell() = default;
  TRecordCell(Variant Value) : FValue(std::move(Value)) {}

  // The value; for blob fields Null, or Empty when the bytes hold the data.
  const Variant& Value() const { return FValue.VarType() == varUnknown ? BlobValue() : FValue; }
  void SetValue(Variant Value) { FValue = std::move(Value); }
  // The blob and memo data (empty unless set by SetBytes).
  const QByteArray& Bytes() const;
  // Keeps the bytes as the cell's data; Value() reads Empty after.
  void SetBytes(const QByteArray& Bytes);

 private:
  friend class TStoredRecord;
  const Variant& BlobValue() const;

  Variant FValue;  // the value, or a varUnknown holder of the blob bytes
};

// A record being edited, inserted or filled: its cells one by one.
struct TRecordData {
  quint64 Id = 0;  // stable for the record's life; its bookmark
  std::vector<TRecordCell> Cells;
};

// The texts of a dataset's stored records in UTF-8, and the records
// themselves, one after another in large blocks: a text costs its bytes and
// a short length prefix, a record its slots. A short text kept a moment ago
// is not kept again (names of places, codes and states repeat from record
// to record). Texts and records that go stay until the store is emptied.
class TRecordTexts {
 public:
  TRecordTexts() = default;
  TRecordTexts(const TRecordTexts&) = delete;
  TRecordTexts& operator=(const TRecordTexts&) = delete;

  // Keeps a text; returns where it is (until Clear).
  const char* Add(QStringView Text);
  static QString Get(const char* Where);
  // Room for `Size` bytes aligned to 8, until Clear.
  void* Allocate(size_t Size);
  void Clear();

 private:
  char* Room(size_t Size, size_t Alignment);
  const char** Recent(const char* Bytes, size_t Size);

  static constexpr size_t kBlockSize = 256 * 1024;
  static constexpr size_t kRecentCount = 512;  // texts remembered for reuse, by hash
  static constexpr size_t kReusable = 48;      // longest text (bytes) looked up among them
  std::vector<std::unique_ptr<char[]>> FBlocks;
  std::vector<std::unique_ptr<char[]>> FLarge;
  std::unique_ptr<const char*[]> FRecent;
  size_t FUsed = kBlockSize;  // bytes used in the last block
};

// A record as the store keeps it: one block in the dataset's texts holding
// its id and its values, so that a stored row costs little more than its
// data: a header of 16 bytes that holds the kinds of up to six values, then
// the values. Whole numbers, reals, dates, currency and Booleans take 8 bytes,
// texts of up to 7 UTF-8 bytes too, longer texts 8 bytes and their UTF-8
// bytes in the dataset's texts; any other value, and every calculated one, a
// whole cell. A stored record does not change, except its calculated values,
// which are set in place.
class TStoredRecord {
 public:
  struct TFree {
    void operator()(TStoredRecord* Record) const noexcept;
  };
  using TPtr = std::unique_ptr<TStoredRecord, TFree>;

  // A record of `Cells`; those from `FirstCalculated` on are calculated.
  // The record and its texts go to `Texts`, which must outlive it.
  static TPtr Make(quint64 Id, const std::vector<TRecordCell>& Cells, int FirstCalculated,
                   TRecordTexts& Texts);

  quint64 Id() const { return FId; }
  int Count() const { return int(FCount); }
  // The value of cell `Index` (< Count), as TRecordCell::Value reads it.
  Variant Value(int Index) const;
  TRecordCell Cell(int Index) const;
  // All cells, into `Cells` (resized to Count).
  void CopyTo(std::vector<TRecordCell>& Cells) const;
  // Sets a calculated cell in place; false (nothing set) for another cell.
  bool SetCalculated(int Index, const TRecordCell& Cell);

 private:
  enum TKind : quint8 {
    kEmpty,
    kNull,
    kInt32,
    kInt64,
    kDouble,
    kDate,
    kBoolean,
    kCurrency,
    kText,
    kCell,
    kShortText
  };
  static constexpr size_t kMaxCells = 0xFFFF;
  TStoredRecord() = default;
  ~TStoredRecord();
  // Where the 8-byte slots of a record of Count cells start.
  static size_t SlotsAt(size_t Count);
  quint8* Kinds() const;
  TKind Kind(int Index) const;
  char* Slot(int Index) const;
  template <class T>
  T* Tail(int Index) const;

  quint64 FId = 0;
  quint16 FCount = 0;
  // The kinds (one byte each) start here and go on past the header for more
  // than six cells; the 8-byte slots and the tail follow.
  quint8 FKinds[6] = {};
};

// --- field definitions -------------------------------------------------------

class TFieldDef : public TCollectionItem {
  VELMORA_CLASS(TFieldDef, TCollectionItem)

 public:
  explicit TFieldDef(TCollection* Collection = nullptr);

  const QString& Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  int Precision() const { return FPrecision; }
  void SetPrecision(int Value) { FPrecision = Value; }
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  // 1-based position among the definitions.
  int FieldNo() const { return Index() + 1; }

  void Assign(TPersistent* Source) override;

 protected:
  QString GetDisplayName() const override { return FName; }

 private:
  QString FName;
  TFieldType FDataType = ftUnknown;
  int FSize = 0;
  int FPrecision = 0;
  bool FRequired = false;
};

class TFieldDefs : public TOwnedCollection {
  VELMORA_CLASS(TFieldDefs, TOwnedCollection)

 public:
  explicit TFieldDefs(TDataSet* AOwner);

  TFieldDef* Items(int Index) const { return static_cast<TFieldDef*>(TCollection::Items(Index)); }
  TFieldDef* AddFieldDef() { return static_cast<TFieldDef*>(TCollection::Add()); }
  // Raises EDatabaseError "Duplicate field name 'X'" for a name already defined.
  TFieldDef* Add(const QString& Name, TFieldType DataType, int Size = 0, bool Required = false);
  // -1 / nullptr when no definition has the name (ignoring case).
  int IndexOf(const QString& Name) const;
  TFieldDef* FindDef(const QString& Name) const;
  // Raises EDatabaseError "Field 'X' not found".
  TFieldDef* Find(const QString& Name) const;
  // Refreshes the definitions from the dataset's source (a query's columns).
  void Update();
  TDataSet* DataSet() const { return FDataSet; }

 private:
  TDataSet* FDataSet;
};

// --- fields ------------------------------------------------------------------

class TField : public TComponent {
  VELMORA_CLASS(TField, TComponent)

 public:
  explicit TField(TComponent* AOwner);
  ~TField() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(FieldName);
    VELMORA_PROP(DisplayLabel);
    VELMORA_PROP(DisplayWidth);
    VELMORA_PROP(Required).Default(false);
    VELMORA_PROP(ReadOnly).Default(false);
    VELMORA_PROP(Visible).Default(true);
    VELMORA_EVENT(OnGetText);
  }

  TDataSet* DataSet() const { return FDataSet; }
  // Joins the dataset's field list (leaves the previous one). Raises
  // EDatabaseError while that dataset is open.
  void SetDataSet(TDataSet* Value);

  const QString& FieldName() const { return FFieldName; }
  void SetFieldName(const QString& Value) { FFieldName = Value; }
  TFieldType DataType() const { return FDataType; }
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  // 1-based number of the field's definition (0 for fields without storage).
  int FieldNo() const { return FFieldNo; }
  // Position in the dataset's field list.
  int Index() const;
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind Value) { FFieldKind = Value; }
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  // The field name unless set.
  QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const QString& Value) { FDisplayLabel = Value; }
  // Characters the field needs on display; a default by kind unless set.
  int DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : GetDefaultWidth(); }
  void SetDisplayWidth(int Value) { FDisplayWidth = Value; }
  // Format of DisplayText for numbers (FormatFloat) and dates (FormatDateTime).
  const QString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const QString& Value) { FDisplayFormat = Value; }

  virtual bool IsBlob() const { return false; }
  // No current record, or the value is Null.
  bool IsNull() const;

  // Reading from a dataset without a current record gives Null (and the
  // neutral value of each As* getter). Writing outside the edit and insert
  // states raises EDatabaseError "Dataset not in edit or insert mode".
  Variant Value() const { return GetAsVariant(); }
  void SetValue(const Variant& Value) { SetAsVariant(Value); }
  Variant AsVariant() const { return GetAsVariant(); }
  void SetAsVariant(const Variant& Value);
  QString AsString() const { return GetAsString(); }
  void SetAsString(const QString& Value) { SetAsStringValue(Value); }
  QString AsWideString() const { return GetAsString(); }
  void SetAsWideString(const QString& Value) { SetAsStringValue(Value); }
  qint32 AsInteger() const;
  void SetAsInteger(qint32 Value) { SetAsVariant(Variant(Value)); }
  qint64 AsLargeInt() const;
  void SetAsLargeInt(qint64 Value) { SetAsVariant(Variant(static_cast<long long>(Value))); }
  double AsFloat() const;
  void SetAsFloat(double Value) { SetAsVariant(Variant(Value)); }
  Currency AsCurrency() const;
  void SetAsCurrency(Currency Value) { SetAsVariant(Variant(Value)); }
  bool AsBoolean() const;
  void SetAsBoolean(bool Value) { SetAsVariant(Variant(Value)); }
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime Value) { SetAsVariant(Variant::FromDate(Value)); }
  // The value's bytes: a blob's data; other kinds their text in UTF-8.
  virtual QByteArray AsBytes() const;
  virtual void SetAsBytes(const QByteArray& Value);

  // The text for display (DisplayFormat, blob markers) and for editing.
  // OnGetText, when set, supplies both.
  QString DisplayText() const { return TextOf(true); }
  QString Text() const { return TextOf(false); }
  void SetText(const QString& Value) { SetAsStringValue(Value); }
  QString DisplayName() const { return DisplayLabel(); }
  // The value before the current edit (the posted value; Null while inserting).
  Variant OldValue() const;

  // Makes the value Null.
  void Clear() { SetAsVariant(Variant::Null()); }

  TFieldNotifyEvent OnChange;
  TFieldGetTextEvent OnGetText;

  // Internal: the dataset binds a field to its definition when it opens.
  void Bind(int FieldNo) { FFieldNo = FieldNo; }

 protected:
  TField(TComponent* AOwner, TFieldType DataType);

  virtual Variant GetAsVariant() const;
  virtual QString GetAsString() const;
  virtual void SetAsStringValue(const QString& Value) { SetAsVariant(Variant(Value)); }
  // Converts a value to the field's kind (Null stays Null); raises
  // EConvertError or EDatabaseError for values the field cannot take.
  virtual Variant Normalize(const Variant& Value) const { return Value; }
  virtual QString GetText(bool Display) const;
  virtual int GetDefaultWidth() const { return 10; }
  QString TextOf(bool Display) const;

  // The cell of the active record (nullptr without one) and writing it.
  const TRecordCell* Cell() const;
  TRecordCell& WritableCell();
  void Changed();
  [[noreturn]] void RaiseRangeError(const QString& Value, const QString& Min, const QString& Max) const;

  TFieldType FDataType = ftUnknown;
  int FSize = 0;

 private:
  friend class TFields;
  TDataSet* FDataSet = nullptr;
  QString FFieldName;
  QString FDisplayLabel;
  QString FDisplayFormat;
  int FFieldNo = 0;
  int FDisplayWidth = 0;
  TFieldKind FFieldKind = fkData;
  bool FRequired = false;
  bool FReadOnly = false;
  bool FVisible = true;
};

class TStringField : public TField {
  VELMORA_CLASS(TStringField, TField)

 public:
  explicit TStringField(TComponent* AOwner) : TField(AOwner, ftString) { FSize = 20; }

 protected:
  TStringField(TComponent* AOwner, TFieldType DataType) : TField(AOwner, DataType) { FSize = 20; }
  Variant Normalize(const Variant& Value) const override;
  int GetDefaultWidth() const override { return FSize; }
};

class TWideStringField : public TStringField {
  VELMORA_CLASS(TWideStringField, TStringField)

 public:
  explicit TWideStringField(TComponent* AOwner) : TStringField(AOwner, ftWideString) {}

 protected:
  TWideStringField(TComponent* AOwner, TFieldType DataType) : TStringField(AOwner, DataType) {}
};

class TNumericField : public TField {
  VELMORA_CLASS(TNumericField, TField)

 public:
  explicit TNumericField(TComponent* AOwner) : TField(AOwner, ftUnknown) {}

 protected:
  TNumericField(TComponent* AOwner, TFieldType DataType) : TField(AOwner, DataType) {}
  QString GetText(bool Display) const override;
};

class TIntegerField : public TNumericField {
  VELMORA_CLASS(TIntegerField, TNumericField)

 public:
  explicit TIntegerField(TComponent* AOwner) : TNumericField(AOwner, ftInteger) {}

 protected:
  TIntegerField(TComponent* AOwner, TFieldType DataType) : TNumericField(AOwner, DataType) {}
  Variant Normalize(const Variant& Value) const override;
  int GetDefaultWidth() const override { return 11; }
  virtual qint64 MinValue() const { return -2147483647LL - 1; }
  virtual qint64 MaxValue() const { return 2147483647LL; }
};

class TSmallintField : public TIntegerField {
  VELMORA_CLASS(TSmallintField, TIntegerField)

 public:
  explicit TSmallintField(TComponent* AOwner) : TIntegerField(AOwner, ftSmallint) {}

 protected:
  int GetDefaultWidth() const override { return 6; }
  qint64 MinValue() const override { return -32768; }
  qint64 MaxValue() const override { return 32767; }
};

class TWordField : public TIntegerField {
  VELMORA_CLASS(TWordField, TIntegerField)

 public:
  explicit TWordField(TComponent* AOwner) : TIntegerField(AOwner, ftWord) {}

 protected:
  int GetDefaultWidth() const override { return 5; }
  qint64 MinValue() const override { return 0; }
  qint64 MaxValue() const override { return 65535; }
};

class TAutoIncField : public TIntegerField {
  VELMORA_CLASS(TAutoIncField, TIntegerField)

 public:
  explicit TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner, ftAutoInc) {}
};

class TLargeintField : public TNumericField {
  VELMORA_CLASS(TLargeintField, TNumericField)

 public:
  explicit TLargeintField(TComponent* AOwner) : TNumericField(AOwner, ftLargeint) {}

 protected:
  Variant Normalize(const Variant& Value) const override;
  int GetDefaultWidth() const override { return 15; }
};

class TFloatField : public TNumericField {
  VELMORA_CLASS(TFloatField, TNumericField)

 public:
  explicit TFloatField(TComponent* AOwner) : TNumericField(AOwner, ftFloat) {}
  // Significant digits of the display text (15).
  int Precision() const { return FPrecision; }
  void SetPrecision(int Value) { FPrecision = Value; }

 protected:
  TFloatField(TComponent* AOwner, TFieldType DataType) : TNumericField(AOwner, DataType) {}
  Variant Normalize(const Variant& Value) const override;
  QString GetText(bool Display) const override;
  int FPrecision = 15;
};

// A float shown as money (the format settings' currency form).
class TCurrencyField : public TFloatField {
  VELMORA_CLASS(TCurrencyField, TFloatField)

 public:
  explicit TCurrencyField(TComponent* AOwner) : TFloatField(AOwner, ftCurrency) {}

 protected:
  QString GetText(bool Display) const override;
};

// Fixed-point numbers with 4 decimals, held as Currency.
class TBCDField : public TNumericField {
  VELMORA_CLASS(TBCDField, TNumericField)

 public:
  explicit TBCDField(TComponent* AOwner) : TNumericField(AOwner, ftBCD) {}

 protected:
  Variant Normalize(const Variant& Value) const override;
};

// Decimal numbers of larger precision; held as a float here.
class TFMTBCDField : public TNumericField {
  VELMORA_CLASS(TFMTBCDField, TNumericField)

 public:
  explicit TFMTBCDField(TComponent* AOwner) : TNumericField(AOwner, ftFMTBcd) {}

 protected:
  Variant Normalize(const Variant& Value) const override;
};

class TBooleanField : public TField {
  VELMORA_CLASS(TBooleanField, TField)

 public:
  explicit TBooleanField(TComponent* AOwner) : TField(AOwner, ftBoolean) {}

 protected:
  Variant Normalize(const Variant& Value) const override;
  QString GetAsString() const override;
  void SetAsStringValue(const QString& Value) override;
  int GetDefaultWidth() const override { return 5; }
};

class TDateTimeField : public TField {
  VELMORA_CLASS(TDateTimeField, TField)

 public:
  explicit TDateTimeField(TComponent* AOwner) : TField(AOwner, ftDateTime) {}

 protected:
  TDateTimeField(TComponent* AOwner, TFieldType DataType) : TField(AOwner, DataType) {}
  Variant Normalize(const Variant& Value) const override;
  QString GetText(bool Display) const override;
  QString GetAsString() const override { return GetText(false); }
  int GetDefaultWidth() const override { return 18; }
};

class TDateField : public TDateTimeField {
  VELMORA_CLASS(TDateField, TDateTimeField)

 public:
  explicit TDateField(TComponent* AOwner) : TDateTimeField(AOwner, ftDate) {}

 protected:
  int GetDefaultWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
  VELMORA_CLASS(TTimeField, TDateTimeField)

 public:
  explicit TTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftTime) {}

 protected:
  int GetDefaultWidth() const override { return 10; }
};

// The SQL time stamp (date and time of a server); a date-time value.
class TSQLTimeStampField : public TDateTimeField {
  VELMORA_CLASS(TSQLTimeStampField, TDateTimeField)

 public:
  explicit TSQLTimeStampField(TComponent* AOwner) : TDateTimeField(AOwner, ftTimeStamp) {}
};

class TBinaryField : public TField {
  VELMORA_CLASS(TBinaryField, TField)

 public:
  explicit TBinaryField(TComponent* AOwner) : TField(AOwner, ftBytes) {}
  QByteArray AsBytes() const override;
  void SetAsBytes(const QByteArray& Value) override;

 protected:
  TBinaryField(TComponent* AOwner, TFieldType DataType) : TField(AOwner, DataType) {}
  Variant GetAsVariant() const override;
  Variant Normalize(const Variant& Value) const override;
  QString GetAsString() const override;
};

class TBytesField : public TBinaryField {
  VELMORA_CLASS(TBytesField, TBinaryField)

 public:
  explicit TBytesField(TComponent* AOwner) : TBinaryField(AOwner, ftBytes) {}
};

class TVarBytesField : public TBinaryField {
  VELMORA_CLASS(TVarBytesField, TBinaryField)

 public:
  explicit TVarBytesField(TComponent* AOwner) : TBinaryField(AOwner, ftVarBytes) {}
};

// Blobs keep their bytes in the record. Every read is bounded by the bytes
// actually held: a read beyond them raises EDatabaseError rather than
// trusting a size from elsewhere.
class TBlobField : public TField {
  VELMORA_CLASS(TBlobField, TField)

 public:
  explicit TBlobField(TComponent* AOwner) : TField(AOwner, ftBlob) {}
  bool IsBlob() const override { return true; }
  // The blob kind proper (ftBlob, ftGraphic, ftTypedBinary, ftOraBlob...).
  void SetBlobType(TFieldType Value) { FDataType = Value; }
  TFieldType BlobType() const { return FDataType; }

  // The number of bytes held (0 for Null).
  qint64 BlobSize() const;
  // `Count` bytes from `Offset`; raises EDatabaseError when the range does
  // not lie within the bytes held.
  QByteArray ReadBlob(qint64 Offset, qint64 Count) const;
  QByteArray AsBytes() const override;
  void SetAsBytes(const QByteArray& Value) override;
  // Writes the bytes at the stream's position / replaces them with the rest
  // of the stream.
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);
  // Lines of a memo, or the bytes read as text, into / from a string list.
  void SaveToStrings(TStrings& Strings) const;
  void LoadFromFile(const QString& FileName);
  void SaveToFile(const QString& FileName) const;

 protected:
  TBlobField(TComponent* AOwner, TFieldType DataType) : TField(AOwner, DataType) {}
  Variant GetAsVariant() const override;
  void SetAsStringValue(const QString& Value) override { SetAsBytes(EncodeText(Value)); }
  QString GetAsString() const override { return DecodeText(AsBytes()); }
  Variant Normalize(const Variant& Value) const override { return Value; }
  QString GetText(bool Display) const override;
  // Text to and from the held bytes: the library's ANSI code page; UTF-16 LE
  // for wide memos.
  virtual QByteArray EncodeText(const QString& Text) const;
  virtual QString DecodeText(const QByteArray& Bytes) const;

 private:
  friend class TField;
  void WriteBytes(const QByteArray& Value, bool Null);
};

class TMemoField : public TBlobField {
  VELMORA_CLASS(TMemoField, TBlobField)

 public:
  explicit TMemoField(TComponent* AOwner) : TBlobField(AOwner, ftMemo) {}

 protected:
  TMemoField(TComponent* AOwner, TFieldType DataType) : TBlobField(AOwner, DataType) {}
  Variant GetAsVariant() const override;
};

class TWideMemoField : public TMemoField {
  VELMORA_CLASS(TWideMemoField, TMemoField)

 public:
  explicit TWideMemoField(TComponent* AOwner) : TMemoField(AOwner, ftWideMemo) {}

 protected:
  QByteArray EncodeText(const QString& Text) const override;
  QString DecodeText(const QByteArray& Bytes) const override;
};

class TGraphicField : public TBlobField {
  VELMORA_CLASS(TGraphicField, TBlobField)

 public:
  explicit TGraphicField(TComponent* AOwner) : TBlobField(AOwner, ftGraphic) {}
};

// Creates the field object for a kind (TField itself for kinds without a class).
TField* CreateFieldOfType(TFieldType type, TComponent* AOwner);

// The fields of a dataset, in order. The list owns them.
class TFields : public TObject {
  VELMORA_CLASS(TFields, TObject)

 public:
  explicit TFields(TDataSet* DataSet) : FDataSet(DataSet) {}
  ~TFields() override;
  TFields(const TFields&) = delete;
  TFields& operator=(const TFields&) = delete;

  int Count() const { return int(FList.size()); }
  // Raises EListError for an index outside the list.
  TField* Fields(int Index) const;
  TField* operator[](int Index) const { return Fields(Index); }
  // nullptr / EDatabaseError "Field 'X' not found" (names compared ignoring case).
  TField* FindField(const QString& FieldName) const;
  TField* FieldByName(const QString& FieldName) const;
  int IndexOf(const TField* Field) const;
  void Add(TField* Field);
  void Remove(TField* Field);
  // Frees every field.
  void Clear();
  void GetFieldNames(TStrings& List) const;
  TDataSet* DataSet() const { return FDataSet; }

 private:
  TDataSet* FDataSet;
  std::vector<TField*> FList;
};

// --- data sources and links --------------------------------------------------

// Something that follows a dataset through a data source: controls,
// master-detail links, the SQL datasets' parameter links.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  TDataSet* DataSet() const;
  // The source's dataset is open (and the source enabled).
  bool Active() const;

 protected:
  friend class TDataSource;
  virtual void DataEvent(TDataEvent Event) { (void)Event; }

 private:
  TDataSource* FDataSource = nullptr;
};

class TDataSource : public TComponent {
  VELMORA_CLASS(TDataSource, TComponent)

 public:
  explicit TDataSource(TComponent* AOwner = nullptr);
  ~TDataSource() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DataSet);
    VELMORA_PROP(Enabled).Default(true);
  }

  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // The dataset's state; dsInactive without a dataset or when disabled.
  TDataSetState State() const;

  TNotifyEvent OnStateChange;
  // Sender is the data source; the field is nullptr for a record-wide change.
  TMethodPtr<void(TObject* Sender, TField* Field)> OnDataChange;

  // Internal: the dataset tells its sources what happened.
  void DataEvent(TDataEvent Event);

 private:
  friend class TDataLink;
  friend class TDataSet;
  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  std::vector<TDataLink*> FLinks;
};

// --- parameters --------------------------------------------------------------

class TParam : public TCollectionItem {
  VELMORA_CLASS(TParam, TCollectionItem)

 public:
  explicit TParam(TCollection* Collection = nullptr);

  const QString& Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType Value) { FParamType = Value; }
  // A value was given (setting one binds the parameter).
  bool Bound() const { return FBound; }
  void SetBound(bool Value) { FBound = Value; }
  bool IsNull() const { return FValue.IsNull() || FValue.IsEmpty(); }

  const Variant& Value() const { return FValue; }
  // Stores the value and binds; the data type follows the value's kind while unknown.
  void SetValue(const Variant& Value);
  QString AsString() const { return VarToStr(FValue); }
  void SetAsString(const QString& Value);
  qint32 AsInteger() const { return IsNull() ? 0 : FValue.AsInteger(); }
  void SetAsInteger(qint32 Value);
  qint64 AsLargeInt() const { return IsNull() ? 0 : FValue.AsInt64(); }
  void SetAsLargeInt(qint64 Value);
  double AsFloat() const { return IsNull() ? 0 : FValue.AsDouble(); }
  void SetAsFloat(double Value);
  bool AsBoolean() const { return IsNull() ? false : FValue.AsBoolean(); }
  void SetAsBoolean(bool Value);
  TDateTime AsDateTime() const { return IsNull() ? 0 : FValue.AsDate(); }
  void SetAsDateTime(TDateTime Value);
  // The date (time) part of the value; setting one keeps the other part.
  TDateTime AsDate() const;
  void SetAsDate(TDateTime Value);
  TDateTime AsTime() const;
  void SetAsTime(TDateTime Value);
  Currency AsCurrency() const { return IsNull() ? Currency{} : FValue.AsCurrency(); }
  void SetAsCurrency(Currency Value);
  QString Text() const { return AsString(); }
  void SetText(const QString& Value) { SetAsString(Value); }
  QByteArray AsBytes() const { return FBytes; }
  void SetAsBytes(const QByteArray& Value);
  // Null, unbound, data type kept.
  void Clear();

  void Assign(TPersistent* Source) override;

 protected:
  QString GetDisplayName() const override { return FName; }

 private:
  QString FName;
  TFieldType FDataType = ftUnknown;
  TParamType FParamType = ptUnknown;
  Variant FValue;
  QByteArray FBytes;  // the value of a blob parameter
  bool FBound = false;
};

class TParams : public TOwnedCollection {
  VELMORA_CLASS(TParams, TOwnedCollection)

 public:
  explicit TParams(TPersistent* AOwner = nullptr);

  TParam* Items(int Index) const { return static_cast<TParam*>(TCollection::Items(Index)); }
  TParam* AddParam() { return static_cast<TParam*>(TCollection::Add()); }
  TParam* CreateParam(TFieldType DataType, const QString& Name, TParamType ParamType);
  // nullptr / EDatabaseError "Parameter 'X' not found" (ignoring case).
  TParam* FindParam(const QString& Name) const;
  TParam* ParamByName(const QString& Name) const;
  // Copies the values of same-named parameters of `Source`.
  void AssignValues(const TParams& Source);

  // Finds the parameters of an SQL text: text between equal quote characters
  // (' " `) is skipped; "::" is no parameter (it passes through unchanged, as
  // a cast); any other ":" starts a name that runs to the next blank, ",",
  // ";", ")", CR, LF or the end, or, when it begins with a quote character,
  // to the matching quote (quotes not part of the name). Returns the text
  // with each parameter replaced by "?" and puts the names in order of
  // appearance (duplicates included) into `Names`; with `DoCreate` the list
  // is rebuilt with one item per name (one per distinct name, ignoring case).
  QString ParseSQL(const QString& SQL, bool DoCreate, std::vector<QString>* Names = nullptr);

 protected:
  // Parameters of a class of their own (a TParam descendant).
  TParams(TPersistent* AOwner, TClass ItemClass) : TOwnedCollection(AOwner, ItemClass) {}
};

// --- datasets ----------------------------------------------------------------

class TDataSet : public TComponent {
  VELMORA_CLASS(TDataSet, TComponent)

 public:
  explicit TDataSet(TComponent* AOwner);
  ~TDataSet() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Active).Default(false);
    VELMORA_PROP(Filter);
    VELMORA_PROP(Filtered).Default(false);
    // The events, so that scripts can bind procedures to them.
    VELMORA_EVENT(BeforeOpen);
    VELMORA_EVENT(AfterOpen);
    VELMORA_EVENT(BeforeClose);
    VELMORA_EVENT(AfterClose);
    VELMORA_EVENT(BeforeInsert);
    VELMORA_EVENT(AfterInsert);
    VELMORA_EVENT(BeforeEdit);
    VELMORA_EVENT(AfterEdit);
    VELMORA_EVENT(BeforePost);
    VELMORA_EVENT(AfterPost);
    VELMORA_EVENT(BeforeCancel);
    VELMORA_EVENT(AfterCancel);
    VELMORA_EVENT(BeforeDelete);
    VELMORA_EVENT(AfterDelete);
    VELMORA_EVENT(BeforeScroll);
    VELMORA_EVENT(AfterScroll);
    VELMORA_EVENT(OnCalcFields);
    VELMORA_EVENT(OnNewRecord);
    VELMORA_EVENT(OnFilterRecord);
  }

  // --- opening and closing ---
  bool Active() const { return FState != dsInactive; }
  // Opening: BeforeOpen, the subclass opens its source, fields are made from
  // the definitions when the dataset has none of its own, the cursor goes to
  // the first record, AfterOpen. Closing: a pending edit is cancelled,
  // BeforeClose, the source closes, the fields made at opening are freed,
  // AfterClose.
  void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return FState; }

  // --- fields ---
  TFields& Fields() { return *FFields; }
  const TFields& Fields() const { return *FFields; }
  // Aggregates (none in this layer; kept for callers that list them).
  TFields& AggFields() { return *FAggFields; }
  TFieldDefs& FieldDefs() { return *FFieldDefs; }
  int FieldCount() const { return FFields->Count(); }
  TField* FindField(const QString& FieldName) const { return FFields->FindField(FieldName); }
  TField* FieldByName(const QString& FieldName) const { return FFields->FieldByName(FieldName); }
  // The fields' names, or the definitions' when no field exists (read from
  // the source while the dataset is closed and has none).
  void GetFieldNames(TStrings& List);
  // The value of a field of the current record by name.
  Variant FieldValues(const QString& FieldName) const { return FieldByName(FieldName)->Value(); }

  // --- navigation ---
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves by `Distance` records (negative: back); returns the distance moved.
  int MoveBy(int Distance);
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  bool IsEmpty() const { return FView.empty(); }
  // The current record's 1-based position in the view; 0 when there is
  // none, -1 while a new record is inserted.
  int RecNo() const;
  void SetRecNo(int Value);
  // Records in the view (the master's range, the filter).
  int RecordCount() const;
  // Finds the first record whose key fields (separated by ";") equal the key
  // values (one value, or an array of values) and makes it current.
  bool Locate(const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options);

  // --- bookmarks ---
  TBookmark GetBookmark() const;
  TBookmark Bookmark() const { return GetBookmark(); }
  // Raises EDatabaseError "Record not found" for a record that is not in the
  // view any more.
  void GotoBookmark(const TBookmark& Bookmark);
  void SetBookmark(const TBookmark& Bookmark) { GotoBookmark(Bookmark); }
  bool BookmarkValid(const TBookmark& Bookmark) const;
  // Order of two bookmarks' records in the view (0: the same record).
  int CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) const;
  void FreeBookmark(TBookmark& Bookmark) { Bookmark.clear(); }
  // Moves like First/Last/Next/Prior and tells whether a record was reached.
  bool FindFirst();
  bool FindLast();
  bool FindNext();
  bool FindPrior();

  // --- editing ---
  virtual bool CanModify() const { return !FReadOnly; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // A new empty record after the last / before the current one, in dsInsert.
  void Append();
  void Insert();
  // The current record in dsEdit (an empty dataset appends instead).
  void Edit();
  // Stores the record being edited or inserted. Raises EDatabaseError
  // "Field 'X' must have a value" for an empty required field and
  // "Dataset not in edit or insert mode" in other states.
  void Post();
  // Drops the changes of the record being edited or inserted.
  void Cancel();
  // Deletes the current record (cancels an insertion).
  void Delete();
  // Posts a modified record being edited or inserted and cancels an unmodified one.
  void CheckBrowseMode();
  bool Modified() const { return FModified; }
  // Re-reads the records from the source (the client dataset keeps its own).
  void Refresh();

  // --- master-detail by range ---
  // The records whose first index fields equal the master fields (names
  // separated by ";") of the master source's current record, sorted by
  // IndexFieldNames; a new record takes the master's values. A query may
  // take its master its own way instead (TSQLQuery.DataSource).
  TDataSource* MasterSource() const;
  void SetMasterSource(TDataSource* Value);
  const QString& MasterFields() const { return FMasterFields; }
  void SetMasterFields(const QString& Value);
  const QString& IndexFieldNames() const { return FIndexFieldNames; }
  void SetIndexFieldNames(const QString& Value);

  // --- data sources and controls ---
  // While disabled (counted), data sources are told nothing; the last
  // EnableControls tells them the dataset changed.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount > 0; }

  // --- filtering ---
  // While Filtered, the view holds the records that match the Filter text
  // (platform/data/DBFilter.h) and that OnFilterRecord accepts. A text that
  // is no filter raises EDatabaseError when it comes into use.
  const QString& Filter() const { return FFilter; }
  void SetFilter(const QString& Value);
  bool Filtered() const { return FFiltered; }
  void SetFiltered(bool Value);
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  void SetFilterOptions(TFilterOptions Value);

  // --- unidirectional reading ---
  // A unidirectional dataset reads its source forward as the cursor moves
  // and keeps a window of records: the current one and up to BufferRecords
  // before it, so memory is bounded by the window whatever the source's
  // size. Prior, bookmarks and Locate's matches work within the window
  // (Prior beyond it raises EDatabaseError) unless the source can be read
  // again cheaply (CursorReplays): then Prior before the window and a
  // bookmark of a record outside it read the source again up to that
  // record. First runs the source again
  // once the first record has left the window; Last reads to the end;
  // Locate searches forward from the first record; RecNo counts from the
  // source's first record; RecordCount reads the source once more through
  // a second cursor. IndexFieldNames only names the master's range fields
  // (records stay in the source's order). Only datasets that read their
  // source as a cursor (OpenCursor) can be unidirectional.
  bool IsUniDirectional() const { return FUniDirectional; }
  // Raises EDatabaseError while open, and for a dataset that keeps its records.
  void SetUniDirectional(bool Value);
  int BufferRecords() const { return FBufferRecords; }
  // At least 1.
  void SetBufferRecords(int Value);

  // --- events ---
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord;
  TFilterRecordEvent OnFilterRecord;
  // Sets the calculated fields (FieldKind fkCalculated) of a record, in the
  // state dsCalcFields: for every record when the view is put together and
  // for a record when it is posted. Other fields are read-only then.
  TDataSetNotifyEvent OnCalcFields;

  // --- internal (fields and links) ---
  const TRecordCell* ActiveCell(int FieldNo) const;
  TRecordCell& EditCell(int FieldNo);
  void FieldChanged(TField* Field);
  void DataEvent(TDataEvent Event);

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // The subclass opens its source: it fills FieldDefs when it has none and
  // puts the records into the store (StoreAppend). Raises on failure.
  virtual void InternalOpen() = 0;
  // The subclass closes its source; the base then drops the store unless
  // KeepsRecords.
  virtual void InternalClose() {}
  // Refreshes FieldDefs from the source without opening (a query's columns).
  virtual void InitFieldDefs() {}

  // A forward cursor over the source's records.
  class TRecordCursor {
   public:
    virtual ~TRecordCursor() = default;
    // The next record's cells, one per field definition; false at the end.
    virtual bool Fetch(std::vector<TRecordCell>& Cells) = 0;
  };
  // Runs the source and returns a cursor before its first record; fills
  // FieldDefs while the dataset opens (or has none). Unidirectional datasets
  // read through it; the base raises EDatabaseError.
  virtual std::unique_ptr<TRecordCursor> OpenCursor();
  // True when a cursor opened again reads the same records at little cost
  // (a copy the dataset keeps, not a statement run again): a record's
  // bookmark is then its position in the source, valid whether or not the
  // record is in the window.
  virtual bool CursorReplays() const { return false; }
  // The cursor of another dataset, for a dataset that reads the records of
  // that one (it is not opened; its field definitions are made).
  static std::unique_ptr<TRecordCursor> OpenCursorOf(TDataSet& Source) { return Source.OpenCursor(); }
  // Records stay in the store while the dataset is closed (client dataset).
  virtual bool KeepsRecords() const { return false; }
  // Before a posted record is stored (a subclass may refuse it).
  virtual void InternalPost(TRecordData& Record, bool Inserting) { (void)Record, (void)Inserting; }
  virtual void InternalDelete(const TStoredRecord& Record) { (void)Record; }
  // The master's record or state changed (master-detail).
  virtual void MasterChanged();

  // The store. StoreAppend keeps a record of `Cells` (made CellCount long).
  void StoreAppend(std::vector<TRecordCell>& Cells);
  void StoreClear();
  int StoreCount() const { return int(FStore.size()); }
  // Puts the view together again and the cursor on its first record.
  void RebuildView();
  // Cells per record: one per field definition.
  int CellCount() const { return FFieldDefs->Count() + FCalcCount; }

  void CheckActive() const;
  void CheckInactive() const;
  void SetState(TDataSetState Value);

 private:
  class TMasterLink;
  friend class TField;
  friend class TFieldDefs;
  friend class TDataSource;

  void CreateFields();
  // Runs OnCalcFields for a record and keeps the calculated values in it.
  // Returns the record, made again when its calculated cells could not be set in place.
  TStoredRecord* CalcRecord(TStoredRecord* Record);
  // The stored record made again with `Cells` (its id kept), in the store,
  // the view and the sorted list; the old one is freed.
  TStoredRecord* ReplaceStored(TStoredRecord* Record, const std::vector<TRecordCell>& Cells);
  // Records were freed or changed: the cells read of the current one are stale.
  void StoreChanged() { ++FStoreGeneration; }
  // Records made before calculated fields came get their cells.
  void ResizeStored();
  // The cell of the record under the cursor (nullptr when none).
  const TRecordCell* CurrentCell(size_t Index) const;
  void DestroyDefaultFields();
  // The master's range as (definition index, master value) pairs, worked
  // out once per view; `Active` false without a master link.
  struct TRange {
    bool Active = false;
    bool Empty = false;  // the master has no record: nothing is in range
    std::vector<std::pair<int, Variant>> Keys;
  };
  TRange MasterRange() const;
  bool AcceptRecord(const TStoredRecord& Record, const TRange& Range) const;
  // The index keys (definition indices of IndexFieldNames); empty when none.
  std::vector<int> IndexKeys() const;
  bool KeyLess(const TStoredRecord* a, const TStoredRecord* b, const std::vector<int>& keys) const;
  // Every record sorted by the index keys, for ranges found by binary search.
  void EnsureSorted(const std::vector<int>& keys);
  // Parses the filter text when filtering by it; raises for a bad text.
  void PrepareFilter();
  // Filter settings changed: the view follows when open.
  void FilterChanged();
  // The unidirectional window: a new cursor over the source with the view
  // on its first record; reading one more record into the view (false at
  // the source's end); dropping the records the window has left behind;
  // counting the records the view would take.
  void RestartCursor();
  void StartWindow();
  bool FetchRecord();
  // Moves the cursor forward, reading records as it goes, until `Reached`
  // holds for the current record; false (cursor on the last record) when
  // the source ends first. No scroll events.
  template <class TReached>
  bool WalkForward(const TReached& Reached);
  // Reads a replaying source again up to the record at view position
  // `Index` (0-based from the source's first record), or to the record
  // whose id is `Id`; false when there is none.
  bool ReplayToPosition(int Index);
  bool ReplayToId(quint64 Id);
  // A record outside the window that a replaying source can read again.
  bool Replayable(quint64 Id) const;
  void TrimWindow();
  int CountThrough();
  // Whether a record passes the filter and the master's range, its
  // calculated fields set; the record is made of `Cells` in `Texts`.
  bool Accepts(const std::vector<TRecordCell>& Cells, const TRange& Range, TRecordTexts& Texts);
  // The texts new records go to.
  TRecordTexts& Texts() { return *FTextSegments.back().Texts; }
  int ViewIndexOf(quint64 Id) const;
  void SetCursor(int Index);
  void DoScroll(int Index);
  void BeginInsertAppend(bool Append);
  std::vector<int> FieldNumbers(const QString& Names) const;
  void Fire(const TDataSetNotifyEvent& Event);

  TDataSetState FState = dsInactive;
  std::unique_ptr<TFields> FFields;
  std::unique_ptr<TFields> FAggFields;
  std::unique_ptr<TFieldDefs> FFieldDefs;
  std::vector<TField*> FDefaultFields;  // made at opening, freed at closing
  int FCalcCount = 0;                   // calculated fields; their cells follow the definitions'

  // The stored records' texts; they outlive the records. A unidirectional
  // dataset starts a segment every BufferRecords records and drops the
  // segments of records that left its window; otherwise there is one.
  struct TTextSegment {
    quint64 FirstId;  // the first record whose texts are here
    std::unique_ptr<TRecordTexts> Texts;
  };
  std::deque<TTextSegment> FTextSegments;
  std::vector<TStoredRecord::TPtr> FStore;
  std::vector<TStoredRecord*> FView;
  std::vector<TStoredRecord*> FSorted;  // the store in index order; valid unless FSortedDirty
  // The cells of the record under the cursor, as fields read them: each
  // made at its first read (FCurrentMade), all again when the cursor is on
  // another record or the store changed.
  mutable std::vector<TRecordCell> FCurrentCells;
  mutable std::vector<bool> FCurrentMade;
  mutable const TStoredRecord* FCurrentOf = nullptr;
  mutable quint64 FCurrentGeneration = 0;
  quint64 FStoreGeneration = 1;
  bool FSortedDirty = true;
  quint64 FNextId = 1;
  int FCursor = -1;
  bool FBof = true;
  bool FEof = true;

  TRecordData FBuffer;  // the record being edited or inserted
  // While set (counted), fields of a record being edited read its posted values.
  mutable int FReadOldValues = 0;
  bool FAppending = false;
  bool FModified = false;
  bool FReadOnly = false;

  int FDisableCount = 0;
  bool FFiltered = false;
  QString FFilter;
  TFilterOptions FFilterOptions;
  std::unique_ptr<TFilterExpression> FFilterExpr;
  std::vector<TDataSource*> FDataSources;

  std::unique_ptr<TMasterLink> FMasterLink;
  QString FMasterFields;
  QString FIndexFieldNames;

  bool FUniDirectional = false;
  int FBufferRecords = 1000;
  std::unique_ptr<TRecordCursor> FRecordCursor;  // while a unidirectional dataset is open
  bool FCursorAtEnd = true;                      // the cursor has read the source's last record
  int FWindowStart = 0;                          // records of the view that left the window
  quint64 FReadThrough = 0;                      // the highest id read since opening
  std::vector<TRecordCell> FFetchCells;
};

}  // namespace velmora
