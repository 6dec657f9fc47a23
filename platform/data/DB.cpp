/*
 * Holds the records of a dataset in memory and gives access to them through fields, with
 * parameters, data sources and links beside it. Records are packed into blocks the dataset owns; a
 * view of pointers lists those that pass the filter and the master's range, and the cursor is an
 * index into that view. Fields ask the dataset for a cell, and its state decides whether that
 * comes from the edit buffer or the current record; Post turns the buffer into a stored record.
 * Moves and state changes travel through data sources to links, which is also how a detail dataset
 * follows its master. In unidirectional mode the same store and view hold a moving window over a
 * forward cursor.
 */
#include "platform/data/DB.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "platform/base/Encoding.h"
#include "platform/base/Finally.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/base/VarCompare.h"
#include "platform/data/DBFilter.h"

namespace velmora {

namespace {

QString Quoted(const QString& name)
{
  return QLatin1Char('\'') + name + QLatin1Char('\'');
}

// Puts the component's name in front when it has one, as in "Query1: message". Being noreturn, it
// can end functions that must otherwise return a value, such as TBinaryField::Normalize and
// OpenCursor.
[[noreturn]] void DatabaseError(const QString& message, const TComponent* component = nullptr)
{
  if (component && !component->Name().isEmpty())
    throw EDatabaseError(component->Name() + QStringLiteral(": ") + message);
  throw EDatabaseError(message);
}

// Names separated by ";" (blanks around them dropped; empty names skipped).
std::vector<QString> SplitNames(const QString& names)
{
  std::vector<QString> result;
  for (const QString& part : names.split(QLatin1Char(';'))) {
    QString name = part.trimmed();
    if (!name.isEmpty()) result.push_back(name);
  }
  return result;
}

// Equality of two values that never raises: values that cannot be compared differ.
bool SameValue(const Variant& a, const Variant& b, bool caseInsensitive = false, bool partial = false)
{
  // Null equals Null and nothing else, so a Null key of the master matches the detail records
  // whose key is Null.
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  try {
    if (a.IsString() || b.IsString()) {
      // A text against another kind goes to the library's comparison unless an option asks for
      // text matching. With partial set both sides become text and a must begin with b, so the
      // number 123 is found by "12"; the record's value therefore has to be passed first.
      if (!(a.IsString() && b.IsString()) && !caseInsensitive && !partial) return a == b;
      const QString sa = VarToStr(a), sb = VarToStr(b);
      const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
      if (partial) return sa.startsWith(sb, cs);
      return sa.compare(sb, cs) == 0;
    }
    return a == b;
  } catch (const Exception&) {
    return false;
  }
}

// Order of two values for sorting: Null first (before Empty too), then the
// library's order of values.
int CompareValues(const Variant& a, const Variant& b)
{
  // Two Nulls give 0 - 0 = 0, a Null on the left gives 0 - 1 = -1 and a Null on the right gives 1.
  if (a.IsNull() || b.IsNull()) return int(!a.IsNull()) - int(!b.IsNull());
  return VarCompareValue(a, b);
}

// Day 0 of a TDateTime is 1899-12-30; this is the number of days from there to the day on which
// Unix time starts.
constexpr qint64 UnixEpochDays = 25569;

// Bytes as the platform's byte array Variant (indexed from 0).
Variant BytesVariant(const QByteArray& bytes)
{
  // For no bytes the bounds are 0 and -1 and the loop sets nothing.
  Variant result = VarArrayCreate({0, int(bytes.size()) - 1}, varByte);
  for (int i = 0; i < bytes.size(); ++i)
    result.SetElement({i}, Variant(static_cast<unsigned char>(bytes[i])));
  return result;
}  // 1970-01-01 as a TDateTime

}  // namespace

// --- records -----------------------------------------------------------------

namespace {
// The bytes of a blob cell, shared by the copies of the cell.
class TCellBytes : public VariantInterface {
 public:
  explicit TCellBytes(const QByteArray& bytes) : Bytes(bytes) {}
  const QByteArray Bytes;
};

// Null for a value that is not a byte holder, so the answer also tells a cell with bytes from a
// plain one. The pointer is good only as long as the cell keeps its value.
const TCellBytes* CellBytes(const Variant& value)
{
  // The cell keeps its own reference, so the holder outlives the temporary.
  return value.VarType() == varUnknown ? dynamic_cast<const TCellBytes*>(value.AsInterface().get()) : nullptr;
}
}  // namespace

// A cell with bytes answers Empty here, which keeps it from reading as Null while hiding the
// holder object. The static value is needed because a reference is returned.
const Variant& TRecordCell::BlobValue() const
{
  static const Variant empty;
  return CellBytes(FValue) ? empty : FValue;
}

const QByteArray& TRecordCell::Bytes() const
{
  static const QByteArray none;
  const TCellBytes* holder = CellBytes(FValue);
  return holder ? holder->Bytes : none;
}

void TRecordCell::SetBytes(const QByteArray& Bytes)
{
  // No bytes are stored as Empty and not as Null, so a blob of length zero stays different from a
  // missing one.
  FValue = Bytes.isEmpty() ? Variant() : Variant::FromInterface(std::make_shared<TCellBytes>(Bytes), false);
}

// A record is one piece of memory: the header, one kind byte per cell, one 8-byte slot per cell,
// then the cells that do not fit a slot. This is the offset of the slots, rounded up to a multiple
// of 8: were FKinds at offset 10, a record of 3 cells would have 13 bytes in front and its slots
// at 16.
size_t TStoredRecord::SlotsAt(size_t Count)
{
  return (offsetof(TStoredRecord, FKinds) + Count + 7) & ~size_t(7);
}

quint8* TStoredRecord::Kinds() const
{
  return const_cast<quint8*>(reinterpret_cast<const quint8*>(this)) + offsetof(TStoredRecord, FKinds);
}

TStoredRecord::TKind TStoredRecord::Kind(int Index) const
{
  return TKind(Kinds()[Index]);
}

// Reads FCount to find the slots, so Make has to set the count before it asks for one.
char* TStoredRecord::Slot(int Index) const
{
  return const_cast<char*>(reinterpret_cast<const char*>(this)) + SlotsAt(FCount) + 8 * size_t(Index);
}

// The slot holds an offset from the start of the record, not a pointer. This is meaningful for a
// cell of kind kCell only; other kinds keep a value or a text address in the slot.
template <class T>
T* TStoredRecord::Tail(int Index) const
{
  quint64 offset = 0;
  std::memcpy(&offset, Slot(Index), sizeof offset);
  return reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + offset);
}

// Hands out memory from the end of the current block and never takes single pieces back. A request
// above a quarter of a block gets memory of its own, so that it does not waste the rest of the
// block in use.
char* TRecordTexts::Room(size_t Size, size_t Alignment)
{
  if (Size > kBlockSize / 4) {
    // Blocks of operator new[] are aligned for any record.
    FLarge.push_back(std::make_unique_for_overwrite<char[]>(Size));
    return FLarge.back().get();
  }
  // Rounds up to the alignment, which must be a power of two: with 13 bytes used and an alignment
  // of 8, (13 + 7) & ~7 gives 16.
  size_t at = (FUsed + Alignment - 1) & ~(Alignment - 1);
  // What is left of the old block is given up. When there is no block, Clear leaves FUsed at the
  // block size, so a request for memory fails this test and makes the first one.
  if (at + Size > kBlockSize) {
    FBlocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    at = 0;
  }
  FUsed = at + Size;
  return FBlocks.back().get() + at;
}

void* TRecordTexts::Allocate(size_t Size)
{
  return Room(Size, 8);
}

// A hash of the bytes picks one place in a fixed table. The place remembers the text last put
// there, so two texts that share it merely push each other out and Add stores the text again. The
// table is made on first use, with null pointers in it.
const char** TRecordTexts::Recent(const char* Bytes, size_t Size)
{
  if (!FRecent) FRecent = std::make_unique<const char*[]>(kRecentCount);
  quint32 hash = 2166136261u;
  for (size_t i = 0; i < Size; ++i)
    hash = (hash ^ quint8(Bytes[i])) * 16777619u;
  return &FRecent[hash % kRecentCount];
}

// Stores the text as its size in bytes followed by its UTF-8 bytes, and returns where it begins.
// Equal short texts may share one copy, so a stored text must not be changed in place; it goes
// when the whole object is cleared.
const char* TRecordTexts::Add(QStringView Text)
{
  // Mostly ASCII: copied as it is; other texts through the converter.
  QByteArray converted;
  qsizetype size = Text.size();
  for (QChar c : Text) {
    if (c.unicode() >= 0x80) {
      converted = Text.toUtf8();
      size = converted.size();
      break;
    }
  }
  char prefix[5];
  int prefixSize = 0;
  // The size takes 7 bits per byte, lowest first, with the top bit set while more bytes follow. A
  // size of 300 gives 0xAC (44 and the top bit) and then 0x02, since 2 * 128 + 44 = 300. Five
  // bytes are enough for 32 bits.
  for (auto rest = quint32(size);; rest >>= 7) {
    prefix[prefixSize++] = char((rest & 0x7F) | (rest >= 0x80 ? 0x80 : 0));
    if (rest < 0x80) break;
  }
  // A short text is looked up among the ones kept a moment ago.
  const char** recent = nullptr;
  char local[kReusable];
  if (size_t(size) <= kReusable) {
    const char* bytes = converted.constData();
    // A null converted array marks the ASCII case, where the bytes still have to be taken from the
    // UTF-16 text.
    if (converted.isNull()) {
      for (qsizetype i = 0; i < size; ++i)
        local[i] = char(Text[i].unicode());
      bytes = local;
    }
    recent = Recent(bytes, size_t(size));
    const char* known = *recent;
    // The prefixes are compared first, so the bytes are compared only when both texts have the
    // same size.
    if (known && std::memcmp(known, prefix, size_t(prefixSize)) == 0 &&
        std::memcmp(known + prefixSize, bytes, size_t(size)) == 0)
      return known;
  }
  char* where = Room(size_t(prefixSize) + size_t(size), 1);
  std::memcpy(where, prefix, size_t(prefixSize));
  char* to = where + prefixSize;
  if (!converted.isNull()) {
    std::memcpy(to, converted.constData(), size_t(size));
  } else {
    for (qsizetype i = 0; i < size; ++i)
      to[i] = char(Text[i].unicode());
  }
  if (recent) *recent = where;
  return where;
}

// Reverses the form Add wrote: 0xAC 0x02 gives 44 + (2 << 7) = 300 bytes to decode. An empty text
// comes back as an empty string that is not null.
QString TRecordTexts::Get(const char* Where)
{
  const char* at = Where;
  quint32 size = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = quint8(*at++);
    size |= quint32(byte & 0x7F) << shift;
    if (!(byte & 0x80)) break;
  }
  return size == 0 ? QString(QLatin1String("")) : QString::fromUtf8(at, qsizetype(size));
}

// Everything handed out before becomes invalid, records included, so the records have to be
// destroyed first.
void TRecordTexts::Clear()
{
  // The first block serves again (a dataset's filter tries records one by one).
  if (FBlocks.size() > 1) FBlocks.resize(1);
  FLarge.clear();
  // Without this, Add could find a text by a pointer into memory that is about to be written over.
  if (FRecent) std::fill_n(FRecent.get(), kRecentCount, nullptr);
  FUsed = 0;
  if (FBlocks.empty()) FUsed = kBlockSize;
}

namespace {
// A text of up to 7 UTF-8 bytes as the 8 bytes of a slot: its size, then
// its bytes. False for a longer text.
bool ShortTextBits(const QString& text, qint64& bits)
{
  // A UTF-16 unit takes at least one byte in UTF-8, so more than 7 units cannot fit. Fewer may
  // still be too long, which the size after conversion decides.
  if (text.size() > 7) return false;
  char slot[8] = {};
  qsizetype size = text.size();
  bool ascii = true;
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = text[i].unicode();
    if (c >= 0x80) {
      ascii = false;
      break;
    }
    slot[i + 1] = char(c);
  }
  if (!ascii) {
    const QByteArray converted = text.toUtf8();
    if (converted.size() > 7) return false;
    size = converted.size();
    // Writes over the ASCII characters the loop had already copied. A text of 6 units with one
    // two-byte character makes 7 bytes and still fits.
    std::memcpy(slot + 1, converted.constData(), size_t(size));
  }
  slot[0] = char(size);
  std::memcpy(&bits, slot, sizeof bits);
  return true;
}

QString ShortText(qint64 bits)
{
  char slot[8];
  std::memcpy(slot, &bits, sizeof slot);
  return slot[0] == 0 ? QString(QLatin1String("")) : QString::fromUtf8(slot + 1, qsizetype(slot[0]));
}
}  // namespace

// Works in two passes: the first adds up the cells that need room behind the slots, the second
// fills the record. Cells from FirstCalculated on are kept as whole cells whatever they hold, so
// that SetCalculated can overwrite them later without making the record again.
TStoredRecord::TPtr TStoredRecord::Make(quint64 Id, const std::vector<TRecordCell>& Cells,
                                        int FirstCalculated, TRecordTexts& Texts)
{
  const size_t size = Cells.size();
  // The count is narrowed to 16 bits below, so the limit has to be tested before that.
  if (size > kMaxCells) DatabaseError(QStringLiteral("A record has more than %1 values").arg(kMaxCells));
  const int count = int(size);
  auto kindOf = [&](int i) {
    if (i >= FirstCalculated) return kCell;
    switch (Cells[size_t(i)].FValue.VarType()) {
      case varEmpty:
        return kEmpty;
      case varNull:
        return kNull;
      case varInteger:
        return kInt32;
      case varInt64:
        return kInt64;
      case varDouble:
        return kDouble;
      case varDate:
        return kDate;
      case varBoolean:
        return kBoolean;
      case varCurrency:
        return kCurrency;
      case varUString:
        // UTF-8 keeps any text but one with a lone surrogate.
        return Cells[size_t(i)].FValue.AsString().isValidUtf16() ? kText : kCell;
      default:
        return kCell;
    }
  };
  size_t tail = 0;
  for (int i = 0; i < count; ++i)
    if (kindOf(i) == kCell) tail += sizeof(TRecordCell);
  // The first free offset behind the slots. It is a multiple of 8, and the assertion below makes
  // that enough for the cells placed there.
  size_t at = SlotsAt(size) + 8 * size;
  static_assert(alignof(TStoredRecord) <= 8 && alignof(TRecordCell) <= 8);
  TPtr record(new (Texts.Allocate(at + tail)) TStoredRecord());
  record->FId = Id;
  record->FCount = quint16(count);
  // Every kind reads Empty until its value is in place, so that a record
  // left half made frees only what it holds.
  quint8* kinds = record->Kinds();
  std::memset(kinds, kEmpty, size);
  char* base = reinterpret_cast<char*>(record.get());
  for (int i = 0; i < count; ++i) {
    const Variant& value = Cells[size_t(i)].FValue;
    // This must answer as it did in the first pass, or the room for the tail would not match. A
    // short text changes its kind afterwards, which needs no tail room.
    TKind kind = kindOf(i);
    qint64 bits = 0;
    switch (kind) {
      case kEmpty:
      case kNull:
        break;
      case kInt32:
        bits = value.AsInteger();
        break;
      case kInt64:
        bits = value.AsInt64();
        break;
      case kDouble:
      case kDate: {
        const double real = kind == kDate ? value.AsDate() : value.AsDouble();
        std::memcpy(&bits, &real, sizeof real);
        break;
      }
      case kBoolean:
        bits = value.AsBoolean() ? 1 : 0;
        break;
      case kCurrency:
        bits = value.AsCurrencyScaled();
        break;
      case kText: {
        const QString text = value.AsString();
        // A text of up to 7 bytes lives in the slot itself; a longer one goes into Texts and the
        // slot keeps its address, so the record may not outlive Texts.
        if (ShortTextBits(text, bits))
          kind = kShortText;
        else
          bits = qint64(reinterpret_cast<quintptr>(Texts.Add(text)));
        break;
      }
      case kShortText:
        break;
      case kCell:
        new (base + at) TRecordCell(Cells[size_t(i)]);
        bits = qint64(at);
        at += sizeof(TRecordCell);
        break;
    }
    std::memcpy(record->Slot(i), &bits, sizeof bits);
    kinds[i] = kind;
  }
  return record;
}

// Cells of kind kCell own something and need their destructor. Other kinds are plain bits in the
// slot or texts that belong to the dataset.
TStoredRecord::~TStoredRecord()
{
  for (int i = 0; i < Count(); ++i)
    if (Kind(i) == kCell) Tail<TRecordCell>(i)->~TRecordCell();
}

void TStoredRecord::TFree::operator()(TStoredRecord* Record) const noexcept
{
  // The memory is the dataset's texts' until they are emptied.
  if (Record) Record->~TStoredRecord();
}

// Turns the bits Make wrote back into a Variant of the same type. Both kinds of text give an
// ordinary string, so callers do not see which one was used.
Variant TStoredRecord::Value(int Index) const
{
  qint64 bits = 0;
  std::memcpy(&bits, Slot(Index), sizeof bits);
  double real = 0;
  switch (Kind(Index)) {
    case kEmpty:
      return Variant();
    case kNull:
      return Variant::Null();
    case kInt32:
      return Variant(int(bits));
    case kInt64:
      return Variant(static_cast<long long>(bits));
    case kDouble:
      std::memcpy(&real, &bits, sizeof real);
      return Variant(real);
    case kDate:
      std::memcpy(&real, &bits, sizeof real);
      return Variant::FromDate(real);
    case kBoolean:
      return Variant(bits != 0);
    case kCurrency:
      return Variant::FromCurrencyScaled(bits);
    case kText:
      return Variant(TRecordTexts::Get(reinterpret_cast<const char*>(quintptr(bits))));
    case kShortText:
      return Variant(ShortText(bits));
    case kCell:
      return Tail<TRecordCell>(Index)->Value();
  }
  return Variant();
}

// A whole cell is copied as it is, which keeps the bytes of a blob; the rest is rebuilt from its
// value.
TRecordCell TStoredRecord::Cell(int Index) const
{
  return Kind(Index) == kCell ? *Tail<TRecordCell>(Index) : TRecordCell(Value(Index));
}

void TStoredRecord::CopyTo(std::vector<TRecordCell>& Cells) const
{
  Cells.resize(FCount);
  for (int i = 0; i < Count(); ++i)
    Cells[size_t(i)] = Cell(i);
}

// False tells CalcRecord that the record has no whole cell at this place and must be made again.
bool TStoredRecord::SetCalculated(int Index, const TRecordCell& Cell)
{
  if (Index < 0 || Index >= Count() || Kind(Index) != kCell) return false;
  *Tail<TRecordCell>(Index) = Cell;
  return true;
}

bool IsBlobFieldType(TFieldType type)
{
  switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo:
      return true;
    default:
      return false;
  }
}

QString FieldTypeName(TFieldType type)
{
  const TTypeInfo* info = TypeInfoOf<TFieldType>();
  return GetEnumName(info, int(type));
}

// An invalid value gives 0. Noon on 1970-01-01 gives 0 + 25569 + 0.5.
TDateTime QDateTimeToDateTime(const QDateTime& value)
{
  if (!value.isValid()) return 0;
  const QDate date = value.date();
  const QTime time = value.time();
  const double days = double(date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) + UnixEpochDays;
  const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / double(MSecsPerDay) : 0.0;
  // Before day 0 the time is counted away from zero, as a TDateTime keeps it: 06:00 on 1899-12-29
  // is -1.25, not -0.75.
  return days >= 0 ? days + fraction : days - fraction;
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
  int y, m, d, h, n, s, ms;
  DecodeDateTime(value, y, m, d, h, n, s, ms);
  if (y == 0) return QDateTime();
  return QDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

// --- field definitions -------------------------------------------------------

TFieldDef::TFieldDef(TCollection* Collection) : TCollectionItem(Collection) {}

void TFieldDef::Assign(TPersistent* Source)
{
  if (auto* def = dynamic_cast<TFieldDef*>(Source)) {
    FName = def->FName;
    FDataType = def->FDataType;
    FSize = def->FSize;
    FPrecision = def->FPrecision;
    FRequired = def->FRequired;
    return;
  }
  TCollectionItem::Assign(Source);
}

TFieldDefs::TFieldDefs(TDataSet* AOwner)
    : TOwnedCollection(AOwner, TFieldDef::StaticClass()), FDataSet(AOwner)
{
}

TFieldDef* TFieldDefs::Add(const QString& Name, TFieldType DataType, int Size, bool Required)
{
  // Tested before the item is added, so a refused name leaves no half-filled definition behind.
  if (IndexOf(Name) >= 0)
    DatabaseError(QStringLiteral("Duplicate field name %1").arg(Quoted(Name)), FDataSet);
  TFieldDef* def = AddFieldDef();
  def->SetName(Name);
  def->SetDataType(DataType);
  def->SetSize(Size);
  def->SetRequired(Required);
  return def;
}

int TFieldDefs::IndexOf(const QString& Name) const
{
  for (int i = 0; i < Count(); ++i)
    if (SameName(Items(i)->Name(), Name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::FindDef(const QString& Name) const
{
  const int i = IndexOf(Name);
  return i < 0 ? nullptr : Items(i);
}

TFieldDef* TFieldDefs::Find(const QString& Name) const
{
  TFieldDef* def = FindDef(Name);
  if (!def) DatabaseError(QStringLiteral("Field %1 not found").arg(Quoted(Name)), FDataSet);
  return def;
}

void TFieldDefs::Update()
{
  if (FDataSet) FDataSet->InitFieldDefs();
}

// --- fields ------------------------------------------------------------------

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::TField(TComponent* AOwner, TFieldType DataType) : TComponent(AOwner), FDataType(DataType) {}

// Takes the field off its dataset's list, which would otherwise keep a dangling pointer.
// TFields::Clear unlinks a field before it frees it, so this does nothing then.
TField::~TField()
{
  if (FDataSet) FDataSet->FFields->Remove(this);
}

// Both datasets must be closed, since field numbers are bound while a dataset opens. FDataSet is
// not set here: TFields::Add and Remove set it together with the list.
void TField::SetDataSet(TDataSet* Value)
{
  if (Value == FDataSet) return;
  if (FDataSet) {
    FDataSet->CheckInactive();
    FDataSet->FFields->Remove(this);
  }
  if (Value) {
    Value->CheckInactive();
    Value->FFields->Add(this);
  }
}

int TField::Index() const
{
  return FDataSet ? FDataSet->FFields->IndexOf(this) : -1;
}

// Field numbers start at 1, and 0 stands for a field without a definition. A null answer is read
// as Null by IsNull and GetAsVariant.
const TRecordCell* TField::Cell() const
{
  if (!FDataSet || FFieldNo <= 0) return nullptr;
  return FDataSet->ActiveCell(FFieldNo);
}

// Leaves the test of the dataset's state to EditCell. The reference points into the edit buffer,
// so it should be used before anything can resize or clear that buffer.
TRecordCell& TField::WritableCell()
{
  if (!FDataSet) DatabaseError(QStringLiteral("Field %1 has no dataset").arg(Quoted(FFieldName)));
  if (FReadOnly)
    DatabaseError(QStringLiteral("Field %1 cannot be modified").arg(Quoted(DisplayLabel())), FDataSet);
  if (FFieldNo <= 0)
    DatabaseError(QStringLiteral("Field %1 has no storage").arg(Quoted(DisplayLabel())), FDataSet);
  return FDataSet->EditCell(FFieldNo);
}

// The dataset is told first, so its modified mark is set by the time the OnChange handler runs.
void TField::Changed()
{
  if (FDataSet) FDataSet->FieldChanged(this);
  if (OnChange) OnChange(this);
}

void TField::RaiseRangeError(const QString& Value, const QString& Min, const QString& Max) const
{
  DatabaseError(QStringLiteral("%1 is not a valid value for field %2. The allowed range is %3 to %4")
                    .arg(Value, Quoted(DisplayLabel()), Min, Max),
                FDataSet);
}

bool TField::IsNull() const
{
  const TRecordCell* cell = Cell();
  return !cell || cell->Value().IsNull();
}

Variant TField::GetAsVariant() const
{
  const TRecordCell* cell = Cell();
  return cell ? cell->Value() : Variant::Null();
}

void TField::SetAsVariant(const Variant& Value)
{
  // A blob goes its own way because it is stored as bytes, not as a normalized Variant. Null and
  // Empty both clear it, an array is read as one byte per element from its own lower bound, and
  // other values are encoded as text.
  if (IsBlob()) {
    auto* blob = static_cast<TBlobField*>(this);
    if (Value.IsNull() || Value.IsEmpty()) {
      blob->WriteBytes(QByteArray(), true);
    } else if (Value.IsArray()) {
      QByteArray bytes;
      const int low = Value.LowBound(1), high = Value.HighBound(1);
      bytes.reserve(std::max(0, high - low + 1));
      for (int i = low; i <= high; ++i)
        bytes.append(char(Value.GetElement({i}).AsInteger()));
      blob->WriteBytes(bytes, false);
    } else {
      blob->SetAsStringValue(Value.AsString());
    }
    return;
  }
  // Converted before the cell is asked for, so a value that fails its range or type check raises
  // with the buffer untouched.
  const Variant normalized = (Value.IsNull() || Value.IsEmpty()) ? Variant::Null() : Normalize(Value);
  TRecordCell& cell = WritableCell();
  cell.SetValue(normalized);
  Changed();
}

QString TField::GetAsString() const
{
  return VarToStr(GetAsVariant());
}

// Null reads as 0 here and in the number and date accessors below, and as false in AsBoolean;
// where that matters, IsNull has to be asked first.
qint32 TField::AsInteger() const
{
  const Variant v = GetAsVariant();
  return v.IsNull() ? 0 : v.AsInteger();
}

qint64 TField::AsLargeInt() const
{
  const Variant v = GetAsVariant();
  return v.IsNull() ? 0 : v.AsInt64();
}

double TField::AsFloat() const
{
  const Variant v = GetAsVariant();
  return v.IsNull() ? 0 : v.AsDouble();
}

Currency TField::AsCurrency() const
{
  const Variant v = GetAsVariant();
  return v.IsNull() ? Currency{} : v.AsCurrency();
}

bool TField::AsBoolean() const
{
  const Variant v = GetAsVariant();
  return v.IsNull() ? false : v.AsBoolean();
}

TDateTime TField::AsDateTime() const
{
  const Variant v = GetAsVariant();
  return v.IsNull() ? 0 : v.AsDate();
}

QByteArray TField::AsBytes() const
{
  return IsNull() ? QByteArray() : GetAsString().toUtf8();
}

void TField::SetAsBytes(const QByteArray& Value)
{
  SetAsStringValue(QString::fromUtf8(Value));
}

QString TField::GetText(bool Display) const
{
  (void)Display;
  return GetAsString();
}

// A handler replaces the default text completely: it starts from an empty string, and one that
// sets nothing leaves the field blank.
QString TField::TextOf(bool Display) const
{
  if (!OnGetText) return GetText(Display);
  QString text;
  OnGetText(const_cast<TField*>(this), text, Display);
  return text;
}

Variant TField::OldValue() const
{
  if (!FDataSet) return Variant::Null();
  // While the count is above zero, ActiveCell reads the stored record in place of the edit buffer,
  // and finds no cell at all for a new record. It is lowered again even when reading raises.
  ++FDataSet->FReadOldValues;
  TFinally done([&] { --FDataSet->FReadOldValues; });
  return GetAsVariant();
}

// Cuts a longer text without an error: with FSize 5, "abcdefg" is kept as "abcde". A size of 0
// means no limit.
Variant TStringField::Normalize(const Variant& Value) const
{
  QString text = Value.AsString();
  if (FSize > 0 && text.size() > FSize) text.truncate(FSize);
  return Variant(text);
}

QString TNumericField::GetText(bool Display) const
{
  const Variant v = GetAsVariant();
  if (v.IsNull()) return QString();
  if (Display && !DisplayFormat().isEmpty()) return FormatFloat(DisplayFormat(), v.AsDouble());
  return v.AsString();
}

Variant TIntegerField::Normalize(const Variant& Value) const
{
  // Read in 64 bits, so that the range is tested on the full number before it is narrowed.
  const qint64 v = Value.AsInt64();
  if (v < MinValue() || v > MaxValue())
    RaiseRangeError(QString::number(v), QString::number(MinValue()), QString::number(MaxValue()));
  return Variant(qint32(v));
}

Variant TLargeintField::Normalize(const Variant& Value) const
{
  return Variant(static_cast<long long>(Value.AsInt64()));
}

Variant TFloatField::Normalize(const Variant& Value) const
{
  const double v = Value.AsDouble();
  // Infinities and NaN are refused here, so a float field set through a Variant does not hold
  // them.
  if (!std::isfinite(v))
    RaiseRangeError(Value.AsString(), QStringLiteral("-1.7E308"), QStringLiteral("1.7E308"));
  return Variant(v);
}

QString TFloatField::GetText(bool Display) const
{
  const Variant v = GetAsVariant();
  if (v.IsNull()) return QString();
  if (Display && !DisplayFormat().isEmpty()) return FormatFloat(DisplayFormat(), v.AsDouble());
  return FloatToStrF(v.AsDouble(), ffGeneral, FPrecision, 0);
}

// Has three forms: the display format when there is one, the currency form for display, and plain
// fixed decimals when the text is not for display.
QString TCurrencyField::GetText(bool Display) const
{
  const Variant v = GetAsVariant();
  if (v.IsNull()) return QString();
  if (Display && !DisplayFormat().isEmpty()) return FormatFloat(DisplayFormat(), v.AsDouble());
  if (Display) return FloatToStrF(v.AsDouble(), ffCurrency, FPrecision, FormatSettings().CurrencyDecimals);
  return FloatToStrF(v.AsDouble(), ffFixed, FPrecision, FormatSettings().CurrencyDecimals);
}

Variant TBCDField::Normalize(const Variant& Value) const
{
  return Variant(Value.AsCurrency());
}

Variant TFMTBCDField::Normalize(const Variant& Value) const
{
  return Variant(Value.AsDouble());
}

Variant TBooleanField::Normalize(const Variant& Value) const
{
  return Variant(Value.AsBoolean());
}

QString TBooleanField::GetAsString() const
{
  const Variant v = GetAsVariant();
  if (v.IsNull()) return QString();
  return v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
}

// Blank text clears the field. Any text that is not one of the listed words raises before the
// field is touched.
void TBooleanField::SetAsStringValue(const QString& Value)
{
  const QString text = Value.trimmed();
  if (text.isEmpty()) {
    Clear();
  } else if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
             text.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 ||
             text.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1")) {
    SetAsBoolean(true);
  } else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ||
             text.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0 ||
             text.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0")) {
    SetAsBoolean(false);
  } else {
    throw EConvertError(
        QStringLiteral("'%1' is not a valid boolean value for field %2").arg(Value, Quoted(DisplayLabel())));
  }
}

Variant TDateTimeField::Normalize(const Variant& Value) const
{
  double v = Value.AsDate();
  if (!std::isfinite(v)) throw EConvertError(QStringLiteral("Invalid date-time value"));
  // A date field keeps the whole days and a time field the fraction: 45000.75 is stored as 45000
  // or as 0.75. The absolute value serves dates before day 0, where -1.25 also means the time
  // 0.25.
  if (FDataType == ftDate) v = std::trunc(v);
  if (FDataType == ftTime) v = std::fabs(v - std::trunc(v));
  return Variant::FromDate(v);
}

QString TDateTimeField::GetText(bool Display) const
{
  const Variant v = GetAsVariant();
  if (v.IsNull()) return QString();
  const TDateTime value = v.AsDate();
  if (Display && !DisplayFormat().isEmpty()) return FormatDateTime(DisplayFormat(), value);
  switch (FDataType) {
    case ftDate:
      return DateToStr(value);
    case ftTime:
      return TimeToStr(value);
    default:
      return DateTimeToStr(value);
  }
}

QByteArray TBinaryField::AsBytes() const
{
  const TRecordCell* cell = Cell();
  return cell && !cell->Value().IsNull() ? cell->Bytes() : QByteArray();
}

void TBinaryField::SetAsBytes(const QByteArray& Value)
{
  TRecordCell& cell = WritableCell();
  // Longer values are cut to the field's size, as TStringField does with text.
  cell.SetBytes((FSize > 0 && Value.size() > FSize) ? Value.left(FSize) : Value);
  Changed();
}

Variant TBinaryField::GetAsVariant() const
{
  const TRecordCell* cell = Cell();
  if (!cell || cell->Value().IsNull()) return Variant::Null();
  return BytesVariant(cell->Bytes());
}

// Reached through SetAsVariant for a value that is not Null or Empty. Those two skip the
// normalizing, so such a field can still be cleared.
Variant TBinaryField::Normalize(const Variant& Value) const
{
  (void)Value;
  DatabaseError(QStringLiteral("Field %1 takes bytes only").arg(Quoted(DisplayLabel())), DataSet());
}

QString TBinaryField::GetAsString() const
{
  return QString::fromLatin1(AsBytes().toHex());
}

qint64 TBlobField::BlobSize() const
{
  const TRecordCell* cell = Cell();
  return cell && !cell->Value().IsNull() ? cell->Bytes().size() : 0;
}

QByteArray TBlobField::ReadBlob(qint64 Offset, qint64 Count) const
{
  const qint64 size = BlobSize();
  // Compared as Count > size - Offset because Offset + Count could overflow. For 10 bytes, a read
  // of 3 at offset 8 fails, as only 2 are left.
  if (Offset < 0 || Count < 0 || Offset > size || Count > size - Offset)
    DatabaseError(QStringLiteral("Blob read of %1 bytes at %2 lies outside the %3 bytes of field %4")
                      .arg(Count)
                      .arg(Offset)
                      .arg(size)
                      .arg(Quoted(DisplayLabel())),
                  DataSet());
  // A field without a cell has size 0, so only a read of 0 bytes gets here without one; it must
  // return before Cell() is dereferenced.
  if (Count == 0) return QByteArray();
  return Cell()->Bytes().mid(Offset, Count);
}

QByteArray TBlobField::AsBytes() const
{
  return ReadBlob(0, BlobSize());
}

void TBlobField::SetAsBytes(const QByteArray& Value)
{
  WriteBytes(Value, false);
}

// Null and an empty array are kept apart: the first makes IsNull true, the second stores a value
// of length zero.
void TBlobField::WriteBytes(const QByteArray& Value, bool Null)
{
  TRecordCell& cell = WritableCell();
  if (Null)
    cell.SetValue(Variant::Null());
  else
    cell.SetBytes(Value);
  Changed();
}

void TBlobField::SaveToStream(TStream& Stream) const
{
  const QByteArray bytes = AsBytes();
  if (!bytes.isEmpty()) Stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TBlobField::LoadFromStream(TStream& Stream)
{
  SetAsBytes(Stream.ReadToEnd());
}

void TBlobField::SaveToStrings(TStrings& Strings) const
{
  Strings.SetText(GetAsString());
}

void TBlobField::LoadFromFile(const QString& FileName)
{
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TBlobField::SaveToFile(const QString& FileName) const
{
  TFileStream stream(FileName, fmCreate);
  SaveToStream(stream);
}

Variant TBlobField::GetAsVariant() const
{
  const TRecordCell* cell = Cell();
  if (!cell || cell->Value().IsNull()) return Variant::Null();
  return BytesVariant(AsBytes());
}

// For display a blob is shown by a marker instead of its content, in capitals when it has a value
// and in small letters when it is Null: (MEMO) or (memo).
QString TBlobField::GetText(bool Display) const
{
  if (!Display) return GetAsString();
  QString marker;
  switch (FDataType) {
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
      marker = QStringLiteral("MEMO");
      break;
    case ftWideMemo:
      marker = QStringLiteral("WIDEMEMO");
      break;
    case ftGraphic:
      marker = QStringLiteral("GRAPHIC");
      break;
    default:
      marker = QStringLiteral("BLOB");
      break;
  }
  return QLatin1Char('(') + (IsNull() ? marker.toLower() : marker) + QLatin1Char(')');
}

// Has to stay the counterpart of DecodeText; a class that changes one changes both, as
// TWideMemoField does.
QByteArray TBlobField::EncodeText(const QString& Text) const
{
  return TEncoding::ANSI().GetBytes(Text);
}

QString TBlobField::DecodeText(const QByteArray& Bytes) const
{
  return TEncoding::ANSI().GetString(Bytes);
}

Variant TMemoField::GetAsVariant() const
{
  if (IsNull()) return Variant::Null();
  return Variant(GetAsString());
}

QByteArray TWideMemoField::EncodeText(const QString& Text) const
{
  return TEncoding::Unicode().GetBytes(Text);
}

QString TWideMemoField::DecodeText(const QByteArray& Bytes) const
{
  return TEncoding::Unicode().GetString(Bytes);
}

// Picks the class for a field type. Where several types share a blob class, the field is told
// which type it stands for. Other types get a plain TField, and with a null owner the caller has
// to free the field.
TField* CreateFieldOfType(TFieldType type, TComponent* AOwner)
{
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftGuid: {
      auto* field = new TStringField(AOwner);
      return field;
    }
    case ftWideString:
    case ftFixedWideChar:
      return new TWideStringField(AOwner);
    case ftSmallint:
      return new TSmallintField(AOwner);
    case ftInteger:
      return new TIntegerField(AOwner);
    case ftWord:
      return new TWordField(AOwner);
    case ftAutoInc:
      return new TAutoIncField(AOwner);
    case ftLargeint:
      return new TLargeintField(AOwner);
    case ftBoolean:
      return new TBooleanField(AOwner);
    case ftFloat:
      return new TFloatField(AOwner);
    case ftCurrency:
      return new TCurrencyField(AOwner);
    case ftBCD:
      return new TBCDField(AOwner);
    case ftFMTBcd:
      return new TFMTBCDField(AOwner);
    case ftDate:
      return new TDateField(AOwner);
    case ftTime:
      return new TTimeField(AOwner);
    case ftDateTime:
      return new TDateTimeField(AOwner);
    case ftTimeStamp:
      return new TSQLTimeStampField(AOwner);
    case ftBytes:
      return new TBytesField(AOwner);
    case ftVarBytes:
      return new TVarBytesField(AOwner);
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob: {
      auto* field = new TMemoField(AOwner);
      field->SetBlobType(type);
      return field;
    }
    case ftWideMemo:
      return new TWideMemoField(AOwner);
    case ftGraphic:
      return new TGraphicField(AOwner);
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob: {
      auto* field = new TBlobField(AOwner);
      field->SetBlobType(type);
      return field;
    }
    default:
      return new TField(AOwner);
  }
}

TFields::~TFields()
{
  Clear();
}

TField* TFields::Fields(int Index) const
{
  if (Index < 0 || Index >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FList[size_t(Index)];
}

TField* TFields::FindField(const QString& FieldName) const
{
  for (TField* field : FList)
    if (SameName(field->FieldName(), FieldName)) return field;
  return nullptr;
}

TField* TFields::FieldByName(const QString& FieldName) const
{
  TField* field = FindField(FieldName);
  if (!field) DatabaseError(QStringLiteral("Field %1 not found").arg(Quoted(FieldName)), FDataSet);
  return field;
}

int TFields::IndexOf(const TField* Field) const
{
  auto it = std::find(FList.begin(), FList.end(), Field);
  return it == FList.end() ? -1 : int(it - FList.begin());
}

void TFields::Add(TField* Field)
{
  FList.push_back(Field);
  Field->FDataSet = FDataSet;
}

// Clears the back pointer only when the field was on this list, so a field of another dataset is
// left as it is.
void TFields::Remove(TField* Field)
{
  auto it = std::find(FList.begin(), FList.end(), Field);
  if (it == FList.end()) return;
  FList.erase(it);
  Field->FDataSet = nullptr;
}

// A field is taken off the list and unlinked before it is freed, because its destructor would
// otherwise call Remove on the list being emptied.
void TFields::Clear()
{
  while (!FList.empty()) {
    TField* field = FList.back();
    FList.pop_back();
    field->FDataSet = nullptr;
    field->Free();
  }
}

void TFields::GetFieldNames(TStrings& List) const
{
  List.BeginUpdate();
  TFinally done([&] { List.EndUpdate(); });
  List.Clear();
  for (TField* field : FList)
    List.Add(field->FieldName());
}

// --- data sources and links --------------------------------------------------

TDataLink::~TDataLink()
{
  SetDataSource(nullptr);
}

// Keeps both sides in step: the link leaves the old source's list before it joins the new one, so
// a source does not hold a link that has moved on.
void TDataLink::SetDataSource(TDataSource* Value)
{
  if (Value == FDataSource) return;
  if (FDataSource) {
    auto& links = FDataSource->FLinks;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
  FDataSource = Value;
  if (FDataSource) FDataSource->FLinks.push_back(this);
}

TDataSet* TDataLink::DataSet() const
{
  return FDataSource ? FDataSource->DataSet() : nullptr;
}

// A disabled source reports dsInactive, so a link on it counts as inactive even while the dataset
// is open.
bool TDataLink::Active() const
{
  return FDataSource && FDataSource->State() != dsInactive;
}

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource()
{
  SetDataSet(nullptr);
  // Copied because SetDataSource takes the link off FLinks during the loop.
  const std::vector<TDataLink*> links = FLinks;
  for (TDataLink* link : links)
    link->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* Value)
{
  if (Value == FDataSet) return;
  if (FDataSet) {
    auto& sources = FDataSet->FDataSources;
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
  }
  FDataSet = Value;
  if (FDataSet) FDataSet->FDataSources.push_back(this);
  DataEvent(deUpdateState);
}

void TDataSource::SetEnabled(bool Value)
{
  if (Value == FEnabled) return;
  FEnabled = Value;
  // Reported as a change of state, since State() answers dsInactive for a disabled source.
  DataEvent(deUpdateState);
}

TDataSetState TDataSource::State() const
{
  return FDataSet && FEnabled ? FDataSet->State() : dsInactive;
}

void TDataSource::DataEvent(TDataEvent Event)
{
  if (Event == deUpdateState) {
    if (OnStateChange) OnStateChange(this);
  } else if (Event == deDataSetChange || Event == deDataSetScroll || Event == deRecordChange) {
    if (OnDataChange) OnDataChange(this, nullptr);
  }
  // A disabled source still passes on changes of state, by which its links learn that it is off.
  // Its own handlers above run either way.
  if (!FEnabled && Event != deUpdateState) return;
  const std::vector<TDataLink*> links = FLinks;
  // A handler may detach other links while the event goes round. The loop runs over a copy and
  // looks a pointer up in the live list before it is used, so a link that has left is skipped.
  for (TDataLink* link : links)
    if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end()) link->DataEvent(Event);
}

// --- parameters --------------------------------------------------------------

TParam::TParam(TCollection* Collection) : TCollectionItem(Collection) {}

// A parameter holds either a Variant or bytes, so setting one drops the other. The type is taken
// from the value only while it is unknown; a declared type stays, and a value of an unlisted kind
// such as Null leaves it unknown.
void TParam::SetValue(const Variant& Value)
{
  FValue = Value;
  FBytes.clear();
  FBound = true;
  if (FDataType != ftUnknown) return;
  switch (Value.VarType()) {
    case varSmallint:
    case varShortInt:
    case varByte:
      FDataType = ftSmallint;
      break;
    case varInteger:
    case varWord:
      FDataType = ftInteger;
      break;
    case varLongWord:
    case varInt64:
    case varUInt64:
      FDataType = ftLargeint;
      break;
    case varSingle:
    case varDouble:
      FDataType = ftFloat;
      break;
    case varCurrency:
      FDataType = ftCurrency;
      break;
    case varDate:
      FDataType = ftDateTime;
      break;
    case varBoolean:
      FDataType = ftBoolean;
      break;
    case varUString:
    case varOleStr:
    case varString:
      FDataType = ftWideString;
      break;
    default:
      break;
  }
}

void TParam::SetAsString(const QString& Value)
{
  // Set before SetValue, which would otherwise choose ftWideString from the value. The setters
  // below do the same for their own types.
  if (FDataType == ftUnknown) FDataType = ftString;
  SetValue(Variant(Value));
}

void TParam::SetAsInteger(qint32 Value)
{
  if (FDataType == ftUnknown) FDataType = ftInteger;
  SetValue(Variant(Value));
}

void TParam::SetAsLargeInt(qint64 Value)
{
  if (FDataType == ftUnknown) FDataType = ftLargeint;
  SetValue(Variant(static_cast<long long>(Value)));
}

void TParam::SetAsFloat(double Value)
{
  if (FDataType == ftUnknown) FDataType = ftFloat;
  SetValue(Variant(Value));
}

void TParam::SetAsBoolean(bool Value)
{
  if (FDataType == ftUnknown) FDataType = ftBoolean;
  SetValue(Variant(Value));
}

void TParam::SetAsDateTime(TDateTime Value)
{
  if (FDataType == ftUnknown) FDataType = ftDateTime;
  SetValue(Variant::FromDate(Value));
}

void TParam::SetAsBytes(const QByteArray& Value)
{
  if (FDataType == ftUnknown) FDataType = ftBlob;
  // Written directly and not through SetValue, which would clear the bytes.
  FValue = Variant();
  FBytes = Value;
  FBound = true;
}

TDateTime TParam::AsDate() const
{
  return std::trunc(AsDateTime());
}

// Replaces the day and keeps the time already there: with 45000.25 stored, setting 45010.9 gives
// 45010.25. A Null parameter starts with no time.
void TParam::SetAsDate(TDateTime Value)
{
  if (FDataType == ftUnknown) FDataType = ftDate;
  const TDateTime old = IsNull() ? 0 : AsDateTime();
  SetValue(Variant::FromDate(std::trunc(Value) + (old - std::trunc(old))));
}

TDateTime TParam::AsTime() const
{
  const TDateTime v = AsDateTime();
  return std::fabs(v - std::trunc(v));
}

void TParam::SetAsTime(TDateTime Value)
{
  if (FDataType == ftUnknown) FDataType = ftTime;
  const TDateTime old = IsNull() ? 0 : std::trunc(AsDateTime());
  SetValue(Variant::FromDate(old + std::fabs(Value - std::trunc(Value))));
}

void TParam::SetAsCurrency(Currency Value)
{
  if (FDataType == ftUnknown) FDataType = ftCurrency;
  SetValue(Variant(Value));
}

// Differs from setting Null through SetValue, which marks the parameter as bound. The type stays
// in both cases.
void TParam::Clear()
{
  FValue = Variant::Null();
  FBytes.clear();
  FBound = false;
}

void TParam::Assign(TPersistent* Source)
{
  if (auto* param = dynamic_cast<TParam*>(Source)) {
    FName = param->FName;
    FDataType = param->FDataType;
    FParamType = param->FParamType;
    FValue = param->FValue;
    FBytes = param->FBytes;
    FBound = param->FBound;
    return;
  }
  TCollectionItem::Assign(Source);
}

TParams::TParams(TPersistent* AOwner) : TOwnedCollection(AOwner, TParam::StaticClass()) {}

TParam* TParams::CreateParam(TFieldType DataType, const QString& Name, TParamType ParamType)
{
  TParam* param = AddParam();
  param->SetName(Name);
  param->SetDataType(DataType);
  param->SetParamType(ParamType);
  return param;
}

TParam* TParams::FindParam(const QString& Name) const
{
  for (int i = 0; i < Count(); ++i)
    if (SameName(Items(i)->Name(), Name)) return Items(i);
  return nullptr;
}

TParam* TParams::ParamByName(const QString& Name) const
{
  TParam* param = FindParam(Name);
  if (!param) throw EDatabaseError(QStringLiteral("Parameter %1 not found").arg(Quoted(Name)));
  return param;
}

// Matches by name, not by place. A parameter found in Source takes over its type and direction as
// well as its value; one without a match keeps what it has.
void TParams::AssignValues(const TParams& Source)
{
  for (int i = 0; i < Source.Count(); ++i)
    if (TParam* param = FindParam(Source.Items(i)->Name())) param->Assign(Source.Items(i));
}

// Replaces named parameters by "?" in one pass. From "a=:x and b=:y or c=:x" come "a=? and b=? or
// c=?", the names x, y, x in order of use and, with DoCreate, two parameters x and y. A caller
// binding by position needs the list of names for that reason.
QString TParams::ParseSQL(const QString& SQL, bool DoCreate, std::vector<QString>* Names)
{
  auto isQuote = [](QChar c) {
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`');
  };
  auto endsName = [](QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char(')') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t');
  };
  QString result;
  result.reserve(SQL.size());
  std::vector<QString> found;
  const qsizetype n = SQL.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = SQL[i];
    const QChar next = i + 1 < n ? SQL[i + 1] : QChar();
    // Quoted text is copied unread, so a ":" in it is no parameter. A doubled quote inside simply
    // reads as two quoted texts in a row.
    if (isQuote(c)) {
      qsizetype j = i + 1;
      while (j < n && SQL[j] != c)
        ++j;
      const qsizetype end = std::min(j + 1, n);
      result += SQL.mid(i, end - i);
      i = end;
    } else if ((c == u'-' && next == u'-') || (c == u'/' && next == u'*')) {
      // A comment holds no parameters: "--" to the end of the line, "/*"
      // to "*/" (or the end of the text). It goes as one blank, since the
      // database driver would take a ":name" in it for a placeholder; a
      // hint ("/*+") or a server's conditional text ("/*!") stays.
      const bool line = c == u'-';
      const qsizetype close = line ? SQL.indexOf(u'\n', i + 2) : SQL.indexOf(QLatin1String("*/"), i + 2);
      const qsizetype end = close < 0 ? n : close + (line ? 0 : 2);
      const QChar mark = i + 2 < n ? SQL[i + 2] : QChar();
      if (!line && (mark == u'+' || mark == u'!'))
        result += SQL.mid(i, end - i);
      else
        result += QLatin1Char(' ');
      i = end;
    } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
      // A double colon is SQL text, such as a type cast, and is taken whole so that its second
      // colon does not start a name.
      result += QStringLiteral("::");
      i += 2;
    } else if (c == QLatin1Char(':')) {
      qsizetype j = i + 1;
      QString name;
      if (j < n && isQuote(SQL[j])) {
        const QChar q = SQL[j];
        qsizetype k = j + 1;
        while (k < n && SQL[k] != q)
          ++k;
        name = SQL.mid(j + 1, k - j - 1);
        j = std::min(k + 1, n);
      } else {
        qsizetype k = j;
        while (k < n && !endsName(SQL[k]))
          ++k;
        name = SQL.mid(j, k - j);
        j = k;
      }
      // A colon without a name after it stays in the text, and scanning goes on at the next
      // character.
      if (name.isEmpty()) {
        result += c;
        i += 1;
        continue;
      }
      found.push_back(name);
      result += QLatin1Char('?');
      i = j;
    } else {
      result += c;
      ++i;
    }
  }
  if (DoCreate) {
    // The present parameters are copied before Clear, so that one whose name occurs again keeps
    // its value and type when the SQL changes.
    TParams old(nullptr);
    old.Assign(this);
    Clear();
    for (const QString& name : found) {
      if (FindParam(name)) continue;
      TParam* param = AddParam();
      param->SetName(name);
      param->SetParamType(ptInput);
      if (TParam* previous = old.FindParam(name)) param->Assign(previous);
    }
  }
  // Moved out last, since the loop above still reads the list.
  if (Names) *Names = std::move(found);
  return result;
}

// --- datasets ----------------------------------------------------------------

class TDataSet::TMasterLink : public TDataLink {
 public:
  explicit TMasterLink(TDataSet* Detail) : FDetail(Detail) {}

 protected:
  void DataEvent(TDataEvent Event) override
  {
    // Moves and posted changes of the master refresh the detail. A change to a single field does
    // not, so the detail keeps its records while the master is being typed in.
    switch (Event) {
      case deUpdateState:
      case deDataSetChange:
      case deDataSetScroll:
      case deRecordChange:
        FDetail->MasterChanged();
        break;
      default:
        break;
    }
  }

 private:
  TDataSet* FDetail;
};

TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner),
      FFields(std::make_unique<TFields>(this)),
      FAggFields(std::make_unique<TFields>(this)),
      FFieldDefs(std::make_unique<TFieldDefs>(this)),
      FMasterLink(std::make_unique<TMasterLink>(this))
{
  // There has to be a segment from the start, because FetchRecord looks at the last one without a
  // test.
  FTextSegments.push_back({FNextId, std::make_unique<TRecordTexts>()});
}

TDataSet::~TDataSet()
{
  FMasterLink->SetDataSource(nullptr);
  // Copied because SetDataSet removes the source from FDataSources during the loop.
  const std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* source : sources)
    source->SetDataSet(nullptr);
  FState = dsInactive;
  FFields->Clear();
  FAggFields->Clear();
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation)
{
  TComponent::Notification(AComponent, Operation);
  // The master's data source is being destroyed, so the link must let go of it. The view is
  // rebuilt without the range unless this dataset is being destroyed too.
  if (Operation == opRemove && AComponent && FMasterLink->DataSource() == AComponent) {
    FMasterLink->SetDataSource(nullptr);
    if (!(ComponentState().Contains(csDestroying))) MasterChanged();
  }
}

void TDataSet::CheckActive() const
{
  if (!Active()) DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"), this);
}

void TDataSet::CheckInactive() const
{
  if (Active()) DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"), this);
}

void TDataSet::Fire(const TDataSetNotifyEvent& Event)
{
  if (Event) Event(this);
}

// Changes the state and tells the listeners at once. Post, Cancel and SetActive assign FState
// themselves, because their view and cursor are not ready to be read at that point.
void TDataSet::SetState(TDataSetState Value)
{
  if (FState == Value) return;
  FState = Value;
  FModified = false;
  DataEvent(deUpdateState);
}

// While controls are disabled nothing goes out, and that includes detail datasets, whose master
// link listens through a data source. EnableControls makes up for it with one state and one data
// event.
void TDataSet::DataEvent(TDataEvent Event)
{
  if (FDisableCount > 0) return;
  const std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* source : sources)
    if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
      source->DataEvent(Event);
}

void TDataSet::DisableControls()
{
  ++FDisableCount;
}

void TDataSet::EnableControls()
{
  // An extra call without its DisableControls is ignored, so the count cannot go below zero.
  if (FDisableCount == 0) return;
  if (--FDisableCount == 0) {
    DataEvent(deUpdateState);
    DataEvent(deDataSetChange);
  }
}

void TDataSet::SetActive(bool Value)
{
  if (Value == Active()) return;
  if (Value) {
    Fire(BeforeOpen);
    // Assigned without an event; MasterChanged ignores a dataset in this state, whose view is
    // built below anyway.
    FState = dsOpening;
    try {
      // A replaying source numbers its records from 1: ids are positions.
      if (FUniDirectional && CursorReplays()) FNextId = 1;
      FReadThrough = 0;
      if (!KeepsRecords()) StoreClear();
      if (FUniDirectional)
        FRecordCursor = OpenCursor();
      else
        InternalOpen();
      // Binds the fields and counts the calculated ones. ResizeStored needs that count to give the
      // records made while opening their further cells, and the filter and the view need both.
      CreateFields();
      ResizeStored();
      FState = dsBrowse;
      PrepareFilter();
      if (FUniDirectional)
        StartWindow();
      else
        RebuildView();
    } catch (...) {
      // Undoes a failed opening. An error from InternalClose is swallowed so that the first one
      // reaches the caller. No event goes out, because the listeners were not told of the opening
      // yet.
      FState = dsInactive;
      FRecordCursor.reset();
      try {
        InternalClose();
      } catch (...) {
      }
      DestroyDefaultFields();
      if (!KeepsRecords()) StoreClear();
      FView.clear();
      throw;
    }
    FModified = false;
    DataEvent(deUpdateState);
    Fire(AfterOpen);
  } else {
    // Closing throws a pending edit away; a caller that wants to keep it has to post first.
    if (FState == dsEdit || FState == dsInsert) Cancel();
    Fire(BeforeClose);
    FRecordCursor.reset();
    try {
      InternalClose();
    } catch (...) {
      // The dataset counts as closed even when its source fails to close, and the listeners hear
      // of it before the error goes on.
      FState = dsInactive;
      DestroyDefaultFields();
      FView.clear();
      DataEvent(deUpdateState);
      throw;
    }
    FState = dsInactive;
    DestroyDefaultFields();
    FView.clear();
    FCursor = -1;
    FBof = FEof = true;
    // A dataset that keeps its records has them again at the next opening.
    if (!KeepsRecords()) StoreClear();
    DataEvent(deUpdateState);
    Fire(AfterClose);
  }
}

void TDataSet::CreateFields()
{
  // Fields set up beforehand are used as they are. Otherwise one is made per definition and noted
  // in FDefaultFields, so that closing removes just those.
  if (FFields->Count() == 0) {
    for (int i = 0; i < FFieldDefs->Count(); ++i) {
      TFieldDef* def = FFieldDefs->Items(i);
      TField* field = CreateFieldOfType(def->DataType(), nullptr);
      field->SetFieldName(def->Name());
      if (def->Size() > 0) field->SetSize(def->Size());
      field->SetRequired(def->Required());
      FFields->Add(field);
      FDefaultFields.push_back(field);
    }
  }
  // Every data field finds its definition by name (fields without one hold
  // no value); calculated fields get the cells after the definitions'.
  FCalcCount = 0;
  for (int i = 0; i < FFields->Count(); ++i) {
    TField* field = FFields->Fields(i);
    if (field->FieldKind() == fkCalculated || field->FieldKind() == fkInternalCalc) {
      // With 3 definitions the first calculated field gets number 4 and the next one 5.
      field->Bind(FFieldDefs->Count() + ++FCalcCount);
      continue;
    }
    const int def = FFieldDefs->IndexOf(field->FieldName());
    field->Bind(def < 0 ? 0 : def + 1);
  }
}

void TDataSet::DestroyDefaultFields()
{
  for (TField* field : FDefaultFields) {
    FFields->Remove(field);
    field->Free();
  }
  FDefaultFields.clear();
}

void TDataSet::GetFieldNames(TStrings& List)
{
  if (FFields->Count() > 0) {
    FFields->GetFieldNames(List);
    return;
  }
  // A dataset not yet opened reads its definitions from its source.
  if (!Active() && FFieldDefs->Count() == 0) FFieldDefs->Update();
  List.BeginUpdate();
  TFinally done([&] { List.EndUpdate(); });
  List.Clear();
  for (int i = 0; i < FFieldDefs->Count(); ++i)
    List.Add(FFieldDefs->Items(i)->Name());
}

// Fills up short records, so that the calculated cells exist from the start. The view is left
// alone: FetchRecord adds the record there itself.
void TDataSet::StoreAppend(std::vector<TRecordCell>& Cells)
{
  if (int(Cells.size()) < CellCount()) Cells.resize(size_t(CellCount()));
  FStore.push_back(TStoredRecord::Make(FNextId++, Cells, FFieldDefs->Count(), Texts()));
  FSortedDirty = true;
}

// Records made before the calculated fields were counted are made again with more cells. They keep
// their ids, so bookmarks still find them.
void TDataSet::ResizeStored()
{
  std::vector<TRecordCell> cells;
  for (auto& record : FStore) {
    if (record->Count() >= CellCount()) continue;
    record->CopyTo(cells);
    cells.resize(size_t(CellCount()));
    record = TStoredRecord::Make(record->Id(), cells, FFieldDefs->Count(), Texts());
    FSortedDirty = true;
  }
  StoreChanged();
}

// Record has to belong to FStore. The view and the sorted list are pointed at the new record
// before the old one is destroyed by the assignment into the store. After the call Record is
// invalid and the caller goes on with the answer.
TStoredRecord* TDataSet::ReplaceStored(TStoredRecord* Record, const std::vector<TRecordCell>& Cells)
{
  TStoredRecord::TPtr made = TStoredRecord::Make(Record->Id(), Cells, FFieldDefs->Count(), Texts());
  TStoredRecord* result = made.get();
  std::replace(FView.begin(), FView.end(), Record, result);
  std::replace(FSorted.begin(), FSorted.end(), Record, result);
  auto it = std::find_if(FStore.begin(), FStore.end(), [&](const auto& r) { return r.get() == Record; });
  if (it != FStore.end()) *it = std::move(made);
  StoreChanged();
  return result;
}

void TDataSet::StoreClear()
{
  FView.clear();
  FSorted.clear();
  FSortedDirty = true;
  // The records lie in memory of the text segments and are destroyed there, so they must go before
  // the segments. The new segment is stamped with FNextId, so a caller that starts the ids over
  // has to do it before this call.
  FStore.clear();
  FTextSegments.clear();
  FTextSegments.push_back({FNextId, std::make_unique<TRecordTexts>()});
  StoreChanged();
  FCursor = -1;
  FBof = FEof = true;
}

// The numbers start at 0 and index a record's cells, unlike a field's own number, which starts at
// 1.
std::vector<int> TDataSet::FieldNumbers(const QString& Names) const
{
  std::vector<int> result;
  for (const QString& name : SplitNames(Names)) {
    const int def = FFieldDefs->IndexOf(name);
    if (def < 0) DatabaseError(QStringLiteral("Field %1 not found").arg(Quoted(name)), this);
    result.push_back(def);
  }
  return result;
}

TDataSource* TDataSet::MasterSource() const
{
  return FMasterLink->DataSource();
}

void TDataSet::SetMasterSource(TDataSource* Value)
{
  // A master whose own chain of masters leads back here would make every
  // move of one refresh the other without end.
  std::vector<const TDataSet*> chain;
  for (const TDataSet* ds = Value ? Value->DataSet() : nullptr; ds;
       ds = ds->MasterSource() ? ds->MasterSource()->DataSet() : nullptr) {
    if (ds == this) DatabaseError(QStringLiteral("Circular datalinks are not allowed"), this);
    // Ends the walk when it meets a ring of masters that this dataset is not part of.
    if (std::find(chain.begin(), chain.end(), ds) != chain.end()) break;
    chain.push_back(ds);
  }
  if (TDataSource* old = FMasterLink->DataSource()) old->RemoveFreeNotification(this);
  FMasterLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  MasterChanged();
}

void TDataSet::SetMasterFields(const QString& Value)
{
  FMasterFields = Value;
  MasterChanged();
}

void TDataSet::SetIndexFieldNames(const QString& Value)
{
  FIndexFieldNames = Value;
  FSortedDirty = true;
  if (Active()) {
    CheckBrowseMode();
    RebuildView();
    DataEvent(deDataSetChange);
  }
}

void TDataSet::MasterChanged()
{
  // Nothing to refresh while closed, and opening builds the view itself.
  if (!Active() || FState == dsOpening) return;
  CheckBrowseMode();
  RebuildView();
  DataEvent(deDataSetChange);
}

// An expression that cannot be parsed raises here; SetFiltered and SetFilter catch that and put
// the old setting back.
void TDataSet::PrepareFilter()
{
  if (FFiltered && !FFilter.trimmed().isEmpty() && FFieldDefs->Count() > 0)
    FFilterExpr = std::make_unique<TFilterExpression>(FFilter, *FFieldDefs, FFilterOptions);
  else
    FFilterExpr.reset();
}

void TDataSet::FilterChanged()
{
  if (!Active()) {
    FFilterExpr.reset();
    return;
  }
  CheckBrowseMode();
  PrepareFilter();
  RebuildView();
  DataEvent(deDataSetChange);
}

void TDataSet::SetFiltered(bool Value)
{
  if (Value == FFiltered) return;
  FFiltered = Value;
  // If the filter fails, the flag is turned back and the view is built again for the old setting
  // before the error goes on. SetFilter does the same with its text.
  try {
    FilterChanged();
  } catch (...) {
    FFiltered = !Value;
    FilterChanged();
    throw;
  }
}

void TDataSet::SetFilter(const QString& Value)
{
  if (Value == FFilter) return;
  const QString old = FFilter;
  FFilter = Value;
  try {
    FilterChanged();
  } catch (...) {
    FFilter = old;
    FilterChanged();
    throw;
  }
}

void TDataSet::SetFilterOptions(TFilterOptions Value)
{
  if (Value == FFilterOptions) return;
  FFilterOptions = Value;
  FilterChanged();
}

// Pairs the first master field with the first index field, and so on. With master field CustNo and
// index fields "CustNo;Date" the range has one key, and Date only sorts. An open master without
// records gives an empty range, so the detail shows nothing.
TDataSet::TRange TDataSet::MasterRange() const
{
  TRange range;
  if (!FMasterLink->Active() || FMasterFields.isEmpty()) return range;
  range.Active = true;
  TDataSet* master = FMasterLink->DataSet();
  if (master->IsEmpty()) {
    range.Empty = true;
    return range;
  }
  const std::vector<QString> masterNames = SplitNames(FMasterFields);
  const std::vector<QString> indexNames = SplitNames(FIndexFieldNames);
  for (size_t i = 0; i < masterNames.size() && i < indexNames.size(); ++i) {
    TField* masterField = master->FindField(masterNames[i]);
    const int def = FFieldDefs->IndexOf(indexNames[i]);
    if (!masterField || def < 0) continue;
    range.Keys.emplace_back(def, masterField->Value());
  }
  return range;
}

// The range is tested first, then the filter expression, then the event handler. The handler reads
// fields through FBuffer, which is emptied afterwards, so this must not run while the buffer holds
// an edit.
bool TDataSet::AcceptRecord(const TStoredRecord& Record, const TRange& Range) const
{
  if (Range.Empty) return false;
  for (const auto& [def, value] : Range.Keys)
    if (!SameValue(Record.Value(def), value)) return false;
  if (FFiltered && FFilterExpr && !FFilterExpr->Matches(Record)) return false;
  if (FFiltered && OnFilterRecord) {
    // The filter reads fields of the record being decided on.
    auto* self = const_cast<TDataSet*>(this);
    const TDataSetState state = self->FState;
    self->FState = dsFilter;
    Record.CopyTo(self->FBuffer.Cells);
    bool accept = true;
    TFinally restore([&] {
      self->FState = state;
      self->FBuffer.Cells.clear();
    });
    OnFilterRecord(self, accept);
    return accept;
  }
  return true;
}

// An unknown index field gives no keys, and the view then falls back to the order of the store
// instead of failing.
std::vector<int> TDataSet::IndexKeys() const
{
  if (FIndexFieldNames.isEmpty()) return {};
  try {
    return FieldNumbers(FIndexFieldNames);
  } catch (const EDatabaseError&) {
    return {};
  }
}

bool TDataSet::KeyLess(const TStoredRecord* a, const TStoredRecord* b, const std::vector<int>& keys) const
{
  for (int key : keys) {
    const int c = CompareValues(a->Value(key), b->Value(key));
    if (c != 0) return c < 0;
  }
  return false;
}

void TDataSet::EnsureSorted(const std::vector<int>& keys)
{
  // The sorted list is kept between rebuilds, so moves of the master need no new sort. Code that
  // changes the records or the index fields has to set FSortedDirty.
  if (!FSortedDirty && FSorted.size() == FStore.size()) return;
  FSorted.clear();
  FSorted.reserve(FStore.size());
  for (auto& record : FStore)
    FSorted.push_back(record.get());
  // Stable, so records with equal keys stay in the order of the store.
  std::stable_sort(FSorted.begin(), FSorted.end(),
                   [&](const TStoredRecord* a, const TStoredRecord* b) { return KeyLess(a, b, keys); });
  FSortedDirty = false;
}

namespace {
// Values that order alike under CompareValues: both texts, both numbers (or
// dates), both Booleans. Only then may a range be found by binary search.
bool SameOrderKind(const Variant& a, const Variant& b)
{
  if (a.IsString() || b.IsString()) return a.IsString() && b.IsString();
  if (a.IsBoolean() || b.IsBoolean()) return a.IsBoolean() && b.IsBoolean();
  return a.IsNumeric() && b.IsNumeric();
}
}  // namespace

// Builds the view from nothing and puts the cursor on the first record; a caller that wants to
// stay on its record has to look it up afterwards.
void TDataSet::RebuildView()
{
  if (FUniDirectional) {
    RestartCursor();
    return;
  }
  FView.clear();
  const TRange range = MasterRange();
  const std::vector<int> keys = IndexKeys();
  if (keys.empty()) {
    FView.reserve(FStore.size());
    for (auto& record : FStore) {
      // Calculated before it is tested, so that filters can use calculated values. The answer may
      // be a new record in place of the old one; it takes the same place in the store and the
      // sorted list, so the loops here stay valid.
      TStoredRecord* calculated = CalcRecord(record.get());
      if (AcceptRecord(*calculated, range)) FView.push_back(calculated);
    }
  } else if (!range.Empty) {
    EnsureSorted(keys);
    auto lo = FSorted.begin(), hi = FSorted.end();
    // The master's values select a slice of the sorted records when they are
    // the first index fields and order like the field values.
    size_t prefix = 0;
    while (prefix < range.Keys.size() && prefix < keys.size() && range.Keys[prefix].first == keys[prefix]) {
      const Variant& value = range.Keys[prefix].second;
      bool usable = !value.IsNull();
      if (usable) {
        // The first value in the slice that is not Null stands for the kind of the whole column.
        for (auto it = lo; it != hi; ++it) {
          const Variant cell = (*it)->Value(keys[prefix]);
          if (!cell.IsNull()) {
            usable = SameOrderKind(cell, value);
            break;
          }
        }
      }
      if (!usable) break;
      const size_t k = prefix;
      auto cellLess = [&](const TStoredRecord* r, const Variant& v) {
        return CompareValues(r->Value(keys[k]), v) < 0;
      };
      auto valueLess = [&](const Variant& v, const TStoredRecord* r) {
        return CompareValues(v, r->Value(keys[k])) < 0;
      };
      // Narrows the slice found so far, in which the records are sorted by this key. For sorted
      // values 1, 2, 2, 5 and the master's value 2 the bounds enclose the two middle records.
      lo = std::lower_bound(lo, hi, value, cellLess);
      hi = std::upper_bound(lo, hi, value, valueLess);
      ++prefix;
    }
    // AcceptRecord tests the range keys again, so a search that stopped early costs time but lets
    // no wrong record in.
    for (auto it = lo; it != hi; ++it) {
      TStoredRecord* calculated = CalcRecord(*it);
      if (AcceptRecord(*calculated, range)) FView.push_back(calculated);
    }
  }
  FCursor = FView.empty() ? -1 : 0;
  FBof = true;
  FEof = FView.empty();
}

int TDataSet::ViewIndexOf(quint64 Id) const
{
  for (size_t i = 0; i < FView.size(); ++i)
    if (FView[i]->Id() == Id) return int(i);
  return -1;
}

// The state decides where fields read. An edit or insert reads the buffer, or the stored values
// while OldValue asks; the filter and calculation handlers read the buffer, which then holds the
// record in question; browsing reads the current record. Other states have no cell.
const TRecordCell* TDataSet::ActiveCell(int FieldNo) const
{
  const size_t index = size_t(FieldNo - 1);
  switch (FState) {
    case dsEdit:
      if (FReadOldValues > 0) return CurrentCell(index);
      return index < FBuffer.Cells.size() ? &FBuffer.Cells[index] : nullptr;
    case dsInsert:
      if (FReadOldValues > 0) return nullptr;
      return index < FBuffer.Cells.size() ? &FBuffer.Cells[index] : nullptr;
    case dsFilter:
    case dsCalcFields:
      return index < FBuffer.Cells.size() ? &FBuffer.Cells[index] : nullptr;
    case dsBrowse:
      return CurrentCell(index);
    default:
      return nullptr;
  }
}

const TRecordCell* TDataSet::CurrentCell(size_t Index) const
{
  if (FCursor < 0 || FCursor >= int(FView.size())) return nullptr;
  const TStoredRecord* record = FView[size_t(FCursor)];
  if (Index >= size_t(record->Count())) return nullptr;
  // Cells are made one by one as fields read them.
  if (FCurrentOf != record || FCurrentGeneration != FStoreGeneration) {
    FCurrentCells.resize(size_t(record->Count()));
    FCurrentMade.assign(size_t(record->Count()), false);
    FCurrentOf = record;
    FCurrentGeneration = FStoreGeneration;
  }
  if (!FCurrentMade[Index]) {
    FCurrentCells[Index] = record->Cell(int(Index));
    FCurrentMade[Index] = true;
  }
  return &FCurrentCells[Index];
}

TRecordCell& TDataSet::EditCell(int FieldNo)
{
  if (FState == dsCalcFields) {
    // While calculating, the handler may set just the cells behind the definitions; the buffer
    // there holds a copy of a stored record, and the data cells are not written back when the
    // calculated ones are set in place.
    if (FieldNo <= FFieldDefs->Count())
      DatabaseError(QStringLiteral("Only calculated fields can be set while fields are calculated"), this);
  } else if (FState != dsEdit && FState != dsInsert) {
    DatabaseError(QStringLiteral("Dataset not in edit or insert mode"), this);
  }
  const size_t index = size_t(FieldNo - 1);
  if (index >= FBuffer.Cells.size()) FBuffer.Cells.resize(index + 1);
  return FBuffer.Cells[index];
}

// Runs OnCalcFields on a copy of the record and stores the calculated cells. The state and the
// edit buffer are saved and put back, so it can be called from any state. Callers must go on with
// the answer, since Record may have been replaced.
TStoredRecord* TDataSet::CalcRecord(TStoredRecord* Record)
{
  if (FCalcCount == 0 || !OnCalcFields) return Record;
  const int first = FFieldDefs->Count();
  const TDataSetState state = FState;
  TRecordData saved = std::move(FBuffer);
  Record->CopyTo(FBuffer.Cells);
  if (int(FBuffer.Cells.size()) < CellCount()) FBuffer.Cells.resize(size_t(CellCount()));
  // Set to Null on each run, so a field the handler leaves alone does not keep its former value.
  for (int i = first; i < CellCount(); ++i)
    FBuffer.Cells[size_t(i)] = TRecordCell(Variant::Null());
  FState = dsCalcFields;
  TStoredRecord* result = Record;
  {
    // Runs when the enclosing block ends, also after an error in the handler. The block is needed
    // because this sets result, which must be done before the return reads it.
    TFinally restore([&] {
      // The calculated cells are set in place; a record made before they
      // existed is made again with them.
      bool inPlace = true;
      for (int i = first; i < CellCount() && size_t(i) < FBuffer.Cells.size(); ++i)
        inPlace = Record->SetCalculated(i, FBuffer.Cells[size_t(i)]) && inPlace;
      if (inPlace)
        StoreChanged();
      else
        result = ReplaceStored(Record, FBuffer.Cells);
      FState = state;
      FBuffer = std::move(saved);
    });
    OnCalcFields(this);
  }
  return result;
}

void TDataSet::FieldChanged(TField* Field)
{
  (void)Field;
  // Setting a calculated field is not an edit: it marks nothing as modified and sends no event.
  if (FState == dsCalcFields) return;
  FModified = true;
  DataEvent(deFieldChange);
}

void TDataSet::SetCursor(int Index)
{
  FCursor = Index;
}

// Moves the cursor and tells the listeners. FBof and FEof are left to the callers, which set them
// afterwards.
void TDataSet::DoScroll(int Index)
{
  Fire(BeforeScroll);
  SetCursor(Index);
  DataEvent(deDataSetScroll);
  Fire(AfterScroll);
}

void TDataSet::First()
{
  CheckActive();
  CheckBrowseMode();
  // The first records have already left the window, so the source has to be read again from its
  // start.
  if (FWindowStart > 0) {
    Fire(BeforeScroll);
    RestartCursor();
    DataEvent(deDataSetScroll);
    Fire(AfterScroll);
    return;
  }
  DoScroll(FView.empty() ? -1 : 0);
  FBof = true;
  FEof = FView.empty();
}

void TDataSet::Last()
{
  CheckActive();
  CheckBrowseMode();
  if (FUniDirectional) {
    // The cursor follows the reading, so the window keeps moving.
    Fire(BeforeScroll);
    SetCursor(int(FView.size()) - 1);
    while (FetchRecord())
      SetCursor(int(FView.size()) - 1);
    DataEvent(deDataSetScroll);
    Fire(AfterScroll);
  } else {
    DoScroll(int(FView.size()) - 1);
  }
  FEof = true;
  FBof = FView.empty();
}

void TDataSet::Next()
{
  CheckActive();
  CheckBrowseMode();
  // Past the last record held, a unidirectional dataset tries to read one more. FEof is set only
  // by the move that finds none, so it stays false on the last record itself. FetchRecord may trim
  // the window and lower FCursor, which is why the new place is worked out after it.
  if (FCursor + 1 >= int(FView.size()) && !(FUniDirectional && FetchRecord())) {
    FEof = true;
    return;
  }
  DoScroll(FCursor + 1);
  FBof = false;
  FEof = false;
}

void TDataSet::Prior()
{
  CheckActive();
  CheckBrowseMode();
  if (FCursor <= 0) {
    if (FWindowStart > 0) {
      if (!CursorReplays())
        DatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset before its window"),
                      this);
      Fire(BeforeScroll);
      // The wanted position is passed by value, before the restart sets FWindowStart back to 0.
      // Stepping back over the window's edge thus reads the source again from its start.
      ReplayToPosition(FWindowStart - 1);
      DataEvent(deDataSetScroll);
      Fire(AfterScroll);
      FBof = FEof = false;
      return;
    }
    FBof = true;
    return;
  }
  DoScroll(FCursor - 1);
  FBof = false;
  FEof = false;
}

// Answers how far the cursor really moved. Of 5 records with the cursor at index 3, a distance of
// 4 is cut to index 4: the answer is 1 and FEof is set.
int TDataSet::MoveBy(int Distance)
{
  CheckActive();
  CheckBrowseMode();
  if (FView.empty() || Distance == 0) return 0;
  if (FUniDirectional) {
    // Step by step: the window moves with the cursor.
    int moved = 0;
    while (moved != Distance) {
      // Trimming lowers FCursor and raises FWindowStart by the same number, so their sum is the
      // true position before and after a step.
      const int before = FCursor + FWindowStart;
      Distance > 0 ? Next() : Prior();
      if (FCursor + FWindowStart == before) break;
      moved += Distance > 0 ? 1 : -1;
    }
    return moved;
  }
  const int target = std::clamp(FCursor + Distance, 0, int(FView.size()) - 1);
  const int moved = target - FCursor;
  if (moved != 0) DoScroll(target);
  FBof = Distance < 0 && moved != Distance;
  FEof = Distance > 0 && moved != Distance;
  if (moved != 0 && Distance > 0) FBof = false;
  if (moved != 0 && Distance < 0) FEof = false;
  return moved;
}

// Counts from 1 and includes the records that have left the window: 200 dropped and the cursor at
// index 5 give 206. A record being inserted has -1, and no record gives 0.
int TDataSet::RecNo() const
{
  if (!Active()) return 0;
  if (FState == dsInsert) return -1;
  return FCursor < 0 ? 0 : FWindowStart + FCursor + 1;
}

int TDataSet::RecordCount() const
{
  if (!Active()) return 0;
  // A full count reads the whole source through a cursor of its own at each call.
  if (FUniDirectional) return const_cast<TDataSet*>(this)->CountThrough();
  return int(FView.size());
}

void TDataSet::SetRecNo(int Value)
{
  CheckActive();
  CheckBrowseMode();
  // Moves relative to the current record. If the end comes first, the test below raises with the
  // cursor on the last record reached.
  if (FUniDirectional && Value >= 1 && RecNo() > 0) MoveBy(Value - RecNo());
  if (FUniDirectional && RecNo() == Value) return;
  if (FUniDirectional || Value < 1 || Value > int(FView.size()))
    DatabaseError(QStringLiteral("Record number %1 out of range").arg(Value), this);
  DoScroll(Value - 1);
  FBof = FEof = false;
}

// Needs as many values as key fields; a value that is not an array counts as one. The view is
// searched from its first record, and the cursor stays where it was when nothing matches, except
// in a unidirectional dataset, which has to move it to search.
bool TDataSet::Locate(const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options)
{
  CheckActive();
  CheckBrowseMode();
  const std::vector<int> keys = FieldNumbers(KeyFields);
  std::vector<Variant> values;
  if (KeyValues.IsArray()) {
    for (int i = KeyValues.LowBound(1); i <= KeyValues.HighBound(1); ++i)
      values.push_back(KeyValues.GetElement({i}));
  } else {
    values.push_back(KeyValues);
  }
  if (values.size() != keys.size()) DatabaseError(QStringLiteral("Key fields and values do not match"), this);
  const bool ci = Options.Contains(loCaseInsensitive), partial = Options.Contains(loPartialKey);
  auto matches = [&](const TStoredRecord* record) {
    for (size_t k = 0; k < keys.size(); ++k)
      if (!SameValue(record->Value(keys[k]), values[k], ci, partial)) return false;
    return true;
  };
  if (FUniDirectional) {
    // Forward from the first record; the cursor moves with the search, so
    // the window keeps moving (no scroll events until a match).
    First();
    if (FCursor < 0) return false;
    // A failed search has read the source to its end, so the cursor is left on the last record
    // with FEof set.
    if (!WalkForward([&] { return matches(FView[size_t(FCursor)]); })) {
      FEof = true;
      return false;
    }
    DoScroll(FCursor);
    FBof = FEof = false;
    return true;
  }
  for (size_t r = 0; r < FView.size(); ++r) {
    if (matches(FView[r])) {
      DoScroll(int(r));
      FBof = FEof = false;
      return true;
    }
  }
  return false;
}

// --- the unidirectional window ---

void TDataSet::SetUniDirectional(bool Value)
{
  CheckInactive();
  // Opening in this mode empties the store, which would lose records that are meant to be kept.
  if (Value && KeepsRecords())
    DatabaseError(QStringLiteral("A dataset that keeps its records cannot be unidirectional"), this);
  FUniDirectional = Value;
}

void TDataSet::SetBufferRecords(int Value)
{
  FBufferRecords = std::max(Value, 1);
}

std::unique_ptr<TDataSet::TRecordCursor> TDataSet::OpenCursor()
{
  DatabaseError(QStringLiteral("The dataset cannot read its records as a cursor"), this);
}

void TDataSet::RestartCursor()
{
  FRecordCursor.reset();
  // Must come before StoreClear, which stamps the first text segment with this number. For a
  // source that cannot replay, the ids go on growing, so an old bookmark does not hit a different
  // record.
  if (CursorReplays()) FNextId = 1;
  StoreClear();
  FRecordCursor = OpenCursor();
  StartWindow();
}

// Reads one record ahead, so FBof and FEof are right as soon as the dataset is open. With FCursor
// at -1 meanwhile, TrimWindow drops nothing.
void TDataSet::StartWindow()
{
  FView.clear();
  FWindowStart = 0;
  FCursorAtEnd = false;
  FCursor = -1;
  FetchRecord();
  FCursor = FView.empty() ? -1 : 0;
  FBof = true;
  FEof = FView.empty();
}

// Builds a trial record that does not enter the store. It lies in Texts and is destroyed before
// the return, so the caller may clear Texts right after.
bool TDataSet::Accepts(const std::vector<TRecordCell>& Cells, const TRange& Range, TRecordTexts& Texts)
{
  TStoredRecord::TPtr probe = TStoredRecord::Make(0, Cells, FFieldDefs->Count(), Texts);
  // A record made with all its cells takes its calculated values in place.
  return AcceptRecord(*CalcRecord(probe.get()), Range);
}

// Reads on until a record passes the range and the filter and adds that one to the store and the
// view. The cursor's index is not advanced here, but trimming may lower it.
bool TDataSet::FetchRecord()
{
  if (!FRecordCursor || FCursorAtEnd) return false;
  const TRange range = MasterRange();
  const bool narrowed = range.Active || FFiltered;
  TRecordTexts probeTexts;
  while (FRecordCursor->Fetch(FFetchCells)) {
    if (int(FFetchCells.size()) < CellCount()) FFetchCells.resize(size_t(CellCount()));
    if (narrowed) {
      const bool accepted = Accepts(FFetchCells, range, probeTexts);
      probeTexts.Clear();
      // The id still counts the record, so ids stay positions in the source.
      if (!accepted) {
        ++FNextId;
        continue;
      }
    }
    // Starts a new segment every FBufferRecords ids, so that TrimWindow can free texts piece by
    // piece: with 100, segments begin at ids 1, 101 and so on, as 101 - 1 reaches 100.
    if (FNextId - FTextSegments.back().FirstId >= quint64(FBufferRecords))
      FTextSegments.push_back({FNextId, std::make_unique<TRecordTexts>()});
    StoreAppend(FFetchCells);
    // The highest id read since opening. It survives a restart of the cursor, so bookmarks from a
    // longer earlier pass stay replayable.
    FReadThrough = std::max(FReadThrough, FStore.back()->Id());
    FView.push_back(CalcRecord(FStore.back().get()));
    TrimWindow();
    return true;
  }
  // Remembered so that later calls do not ask an exhausted cursor again.
  FCursorAtEnd = true;
  return false;
}

// Tests the current record before it moves, and reads further records as needed. It sends no
// scroll events; those are up to the callers.
template <class TReached>
bool TDataSet::WalkForward(const TReached& Reached)
{
  while (FCursor >= 0) {
    if (Reached()) return true;
    if (FCursor + 1 >= int(FView.size()) && !FetchRecord()) return false;
    SetCursor(FCursor + 1);
  }
  return false;
}

bool TDataSet::ReplayToPosition(int Index)
{
  RestartCursor();
  return WalkForward([&] { return FWindowStart + FCursor >= Index; });
}

// Stops at the first id that is not smaller. Ids grow along the source and rejected records leave
// gaps, so stopping at a greater one means the record no longer passes the filter or range.
bool TDataSet::ReplayToId(quint64 Id)
{
  // Forward from the current record when the record lies ahead of it.
  if (FCursor < 0 || FView[size_t(FCursor)]->Id() > Id) RestartCursor();
  return WalkForward([&] { return FView[size_t(FCursor)]->Id() >= Id; }) &&
         FView[size_t(FCursor)]->Id() == Id;
}

void TDataSet::TrimWindow()
{
  // Records go in batches of BufferRecords, once that many lie before the
  // ones the window keeps; the store and the view hold the same records.
  const int drop = FCursor - FBufferRecords;
  if (drop < FBufferRecords) return;
  FView.erase(FView.begin(), FView.begin() + drop);
  FStore.erase(FStore.begin(), FStore.begin() + drop);
  FCursor -= drop;
  FWindowStart += drop;
  const quint64 oldest = FView.empty() ? FNextId : FView.front()->Id();
  // The first segment can go once the next one begins at or before the oldest record kept, as no
  // remaining record lies in it. This must follow the erasing above, because records are destroyed
  // in the memory of their segment.
  while (FTextSegments.size() > 1 && FTextSegments[1].FirstId <= oldest)
    FTextSegments.pop_front();
  StoreChanged();
}

// Uses its own cursor, cells and texts, so the window stays as it is. The same range and filter
// apply as in FetchRecord, which makes the count agree with the records a full read would show.
int TDataSet::CountThrough()
{
  std::unique_ptr<TRecordCursor> cursor = OpenCursor();
  const TRange range = MasterRange();
  const bool narrowed = range.Active || FFiltered;
  std::vector<TRecordCell> cells;
  TRecordTexts texts;
  int count = 0;
  while (cursor->Fetch(cells)) {
    if (int(cells.size()) < CellCount()) cells.resize(size_t(CellCount()));
    if (!narrowed || Accepts(cells, range, texts)) ++count;
    texts.Clear();
  }
  return count;
}

// A bookmark is the 8 bytes of the record's id, not its place, so it outlives sorting and
// filtering. A record being inserted has no id yet and gives an empty bookmark.
TBookmark TDataSet::GetBookmark() const
{
  if (!Active() || FState == dsInsert || FCursor < 0 || FCursor >= int(FView.size())) return TBookmark();
  const quint64 id = FView[size_t(FCursor)]->Id();
  return TBookmark(reinterpret_cast<const char*>(&id), sizeof(id));
}

namespace {
// Leaves id alone when the size is wrong. GotoBookmark relies on that: its id stays 0, which
// Replayable refuses.
bool BookmarkId(const TBookmark& Bookmark, quint64& id)
{
  if (Bookmark.size() != qsizetype(sizeof(quint64))) return false;
  std::memcpy(&id, Bookmark.constData(), sizeof(id));
  return true;
}
}  // namespace

void TDataSet::GotoBookmark(const TBookmark& Bookmark)
{
  CheckActive();
  CheckBrowseMode();
  quint64 id = 0;
  const int index = BookmarkId(Bookmark, id) ? ViewIndexOf(id) : -1;
  if (index < 0 && Replayable(id)) {
    Fire(BeforeScroll);
    const bool found = ReplayToId(id);
    // Sent even when the record was not found, since the replay has moved the cursor by then.
    DataEvent(deDataSetScroll);
    Fire(AfterScroll);
    if (!found) DatabaseError(QStringLiteral("Record not found"), this);
    FBof = FEof = false;
    return;
  }
  if (index < 0) DatabaseError(QStringLiteral("Record not found"), this);
  DoScroll(index);
  FBof = FEof = false;
}

bool TDataSet::Replayable(quint64 Id) const
{
  // Ids are positions in a source that replays, from 1 to the highest one read so far.
  return FUniDirectional && CursorReplays() && Id >= 1 && Id <= FReadThrough;
}

bool TDataSet::BookmarkValid(const TBookmark& Bookmark) const
{
  quint64 id = 0;
  return Active() && BookmarkId(Bookmark, id) && (ViewIndexOf(id) >= 0 || Replayable(id));
}

int TDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) const
{
  quint64 a = 0, b = 0;
  const bool va = BookmarkId(Bookmark1, a), vb = BookmarkId(Bookmark2, b);
  // A malformed bookmark sorts before a good one, and two malformed ones are equal.
  if (!va || !vb) return int(va) - int(vb);
  if (a == b) return 0;
  // A unidirectional view keeps the source's order, whose ids grow.
  if (FUniDirectional) return a < b ? -1 : 1;
  // Order in the view counts first. A record outside the view has index -1 and so comes before
  // those in it; two such records go by their ids.
  const int ia = ViewIndexOf(a), ib = ViewIndexOf(b);
  if (ia != ib) return ia < ib ? -1 : 1;
  return a < b ? -1 : 1;
}

bool TDataSet::FindFirst()
{
  First();
  return !IsEmpty();
}

bool TDataSet::FindLast()
{
  Last();
  return !IsEmpty();
}

bool TDataSet::FindNext()
{
  const int before = FCursor;
  Next();
  return FCursor != before;
}

bool TDataSet::FindPrior()
{
  const int before = FCursor;
  Prior();
  return FCursor != before;
}

void TDataSet::BeginInsertAppend(bool Append)
{
  CheckActive();
  if (!CanModify()) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
  CheckBrowseMode();
  Fire(BeforeInsert);
  Fire(BeforeScroll);
  // With no current record to insert before, an insert becomes an append.
  FAppending = Append || FView.empty() || FCursor < 0;
  FBuffer.Id = 0;
  FBuffer.Cells.assign(size_t(CellCount()), TRecordCell(Variant::Null()));
  SetState(dsInsert);
  // A new detail record takes the master's link values.
  if (FMasterLink->Active() && !FMasterFields.isEmpty()) {
    TDataSet* master = FMasterLink->DataSet();
    const std::vector<QString> masterNames = SplitNames(FMasterFields);
    const std::vector<QString> indexNames = SplitNames(FIndexFieldNames);
    for (size_t i = 0; i < masterNames.size() && i < indexNames.size(); ++i) {
      TField* masterField = master->FindField(masterNames[i]);
      const int def = FFieldDefs->IndexOf(indexNames[i]);
      // Written into the buffer directly, so no OnChange handler runs and the field's checks are
      // not applied.
      if (masterField && def >= 0) FBuffer.Cells[size_t(def)].SetValue(masterField->Value());
    }
  }
  // Cleared before OnNewRecord: the link values alone do not count as a change, but values set in
  // the handler do. CheckBrowseMode cancels a new record without changes.
  FModified = false;
  Fire(OnNewRecord);
  DataEvent(deDataSetChange);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

void TDataSet::Append()
{
  BeginInsertAppend(true);
}

void TDataSet::Insert()
{
  BeginInsertAppend(false);
}

void TDataSet::Edit()
{
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) return;
  // Editing an empty dataset starts a new record. Append makes its own test for a read-only
  // dataset.
  if (FView.empty()) {
    Append();
    return;
  }
  if (!CanModify()) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
  Fire(BeforeEdit);
  // Takes the id and a full copy of the cells, so the stored record stays as it was until Post and
  // OldValue can still read it.
  FBuffer.Id = FView[size_t(FCursor)]->Id();
  FView[size_t(FCursor)]->CopyTo(FBuffer.Cells);
  FBuffer.Cells.resize(size_t(CellCount()));
  SetState(dsEdit);
  DataEvent(deRecordChange);
  Fire(AfterEdit);
}

void TDataSet::Post()
{
  CheckActive();
  if (FState != dsEdit && FState != dsInsert)
    DatabaseError(QStringLiteral("Dataset not in edit or insert mode"), this);
  // Fired before the required fields are tested, so a handler can still fill them in.
  Fire(BeforePost);
  for (int i = 0; i < FFields->Count(); ++i) {
    TField* field = FFields->Fields(i);
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData && field->IsNull())
      DatabaseError(QStringLiteral("Field %1 must have a value").arg(Quoted(field->DisplayLabel())), this);
  }
  const bool inserting = FState == dsInsert;
  // Called before the store changes. If it raises, the dataset stays in its edit or insert state
  // with the buffer intact, and the user can correct the values.
  InternalPost(FBuffer, inserting);
  TStoredRecord* target = nullptr;
  if (int(FBuffer.Cells.size()) < CellCount()) FBuffer.Cells.resize(size_t(CellCount()));
  if (inserting) {
    TStoredRecord::TPtr record = TStoredRecord::Make(FNextId++, FBuffer.Cells, FFieldDefs->Count(), Texts());
    target = record.get();
    if (FAppending || FCursor < 0 || FCursor >= int(FView.size())) {
      FStore.push_back(std::move(record));
    } else {
      // An inserted record goes in front of the current one in the store. Without index fields
      // that is also its place in the view.
      TStoredRecord* before = FView[size_t(FCursor)];
      auto it = std::find_if(FStore.begin(), FStore.end(), [&](const auto& r) { return r.get() == before; });
      FStore.insert(it, std::move(record));
    }
  } else {
    target = ReplaceStored(FView[size_t(FCursor)], FBuffer.Cells);
  }
  // Emptied before the record is calculated and tested below, as both use this buffer.
  FBuffer.Cells.clear();
  FState = dsBrowse;
  FModified = false;
  target = CalcRecord(target);
  // Keep the view: an appended record that the view accepts joins it at its
  // place (the end unless sorted); anything else puts the view together again.
  FSortedDirty = true;
  if (inserting && FAppending) {
    const TRange range = MasterRange();
    if (AcceptRecord(*target, range)) {
      const std::vector<int> keys = IndexKeys();
      auto at = keys.empty() ? FView.end()
                             : std::upper_bound(FView.begin(), FView.end(), target,
                                                [&](const TStoredRecord* a, const TStoredRecord* b) {
                                                  return KeyLess(a, b, keys);
                                                });
      const auto inserted = FView.insert(at, target);
      FCursor = int(inserted - FView.begin());
    } else if (FCursor >= int(FView.size())) {
      FCursor = int(FView.size()) - 1;
    }
  } else {
    // RebuildView puts the cursor on the first record, so the posted one is looked up by its id.
    // If the filter, range or master now hides it, the cursor stays as near its old place as the
    // view allows.
    const int previous = FCursor;
    RebuildView();
    const int index = ViewIndexOf(target->Id());
    FCursor = index >= 0 ? index
                         : (FView.empty() ? -1 : std::min<int>(std::max(previous, 0), int(FView.size()) - 1));
  }
  FBof = FEof = false;
  if (FView.empty()) FBof = FEof = true;
  DataEvent(deUpdateState);
  DataEvent(deDataSetChange);
  Fire(AfterPost);
}

// Edits live in the buffer alone, so dropping it restores the record. The cursor did not move when
// the insert began and needs only its bounds checked.
void TDataSet::Cancel()
{
  if (FState != dsEdit && FState != dsInsert) return;
  Fire(BeforeCancel);
  FBuffer.Cells.clear();
  FState = dsBrowse;
  FModified = false;
  if (FCursor >= int(FView.size())) FCursor = int(FView.size()) - 1;
  DataEvent(deUpdateState);
  DataEvent(deDataSetChange);
  Fire(AfterCancel);
}

void TDataSet::Delete()
{
  CheckActive();
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  if (FView.empty()) DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"), this);
  if (!CanModify()) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
  CheckBrowseMode();
  Fire(BeforeDelete);
  TStoredRecord* doomed = FView[size_t(FCursor)];
  // Comes before the record is removed, so an error leaves the view and the store as they were.
  InternalDelete(*doomed);
  FView.erase(FView.begin() + FCursor);
  auto it = std::find_if(FStore.begin(), FStore.end(), [&](const auto& r) { return r.get() == doomed; });
  // The sorted list holds a pointer to the record and is emptied before the record is destroyed.
  FSorted.clear();
  FSortedDirty = true;
  if (it != FStore.end()) FStore.erase(it);
  StoreChanged();
  // The index stays, so the cursor now stands on the record after the deleted one, or on the new
  // last one.
  if (FCursor >= int(FView.size())) FCursor = int(FView.size()) - 1;
  FEof = FView.empty() || false;
  FBof = FView.empty();
  DataEvent(deDataSetChange);
  Fire(AfterDelete);
  Fire(AfterScroll);
}

// Ends a pending edit before a move or a rebuild: posted if something changed, cancelled if not.
// An error in Post goes on to the caller and stops the move.
void TDataSet::CheckBrowseMode()
{
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) {
    // Lets links hand over what they still hold, which may set FModified; the test has to come
    // after it.
    DataEvent(deCheckBrowseMode);
    if (FModified)
      Post();
    else
      Cancel();
  }
}

void TDataSet::Refresh()
{
  CheckActive();
  CheckBrowseMode();
  const TBookmark bookmark = GetBookmark();
  if (FUniDirectional) {
    RestartCursor();
    DataEvent(deDataSetChange);
    return;
  }
  if (!KeepsRecords()) {
    StoreClear();
    InternalClose();
    InternalOpen();
    // Records made by InternalOpen may lack the calculated cells, which CreateFields has provided
    // for already.
    ResizeStored();
  }
  PrepareFilter();
  RebuildView();
  quint64 id = 0;
  // RebuildView has put the cursor on the first record; it goes back to the former one if that id
  // is still in the view.
  if (BookmarkId(bookmark, id) && ViewIndexOf(id) >= 0) FCursor = ViewIndexOf(id);
  DataEvent(deDataSetChange);
}

}  // namespace velmora
