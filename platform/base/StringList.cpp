/*
 * Implements line lists in two layers: a base that builds text, name=value, delimited, streaming
 * and file operations out of a few virtual primitives, and a concrete list that stores string and
 * object pairs in a vector. Base operations reach the storage through Get, Put, Add, Insert,
 * Delete and Clear, so the rules on sorting, duplicates and ownership apply to loaded and parsed
 * lines too. Multi-step changes sit between BeginUpdate and EndUpdate, and each catch block closes
 * the bracket before rethrowing, because an unbalanced count would silence change events from then
 * on.
 */
#include "platform/base/StringList.h"

#include <algorithm>
#include <numeric>

#include "platform/base/Exceptions.h"
#include "platform/base/Filer.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/TextCase.h"

namespace velmora {

namespace {

// Lists compare and sort in the one collation of the platform
// (TextCase.h): ignoring case unless the list is case-sensitive.
int CompareIgnoreCase(QStringView a, QStringView b)
{
  return AnsiCompareText(a, b);
}

int CompareWithCase(QStringView a, QStringView b)
{
  return AnsiCompareStr(a, b);
}

// Counts the space and every code unit below it as blank, so tabs, line breaks and other control
// characters are included. A no-break space (U+00A0) is not blank here.
bool IsBlank(QChar c)
{
  return c.unicode() <= ' ';
}

// Raised where a caller picks the position or text of a line in a sorted list, since either could
// break the order that the binary search in Find depends on.
[[noreturn]] void SortedListError()
{
  throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
}

}  // namespace

// TStrings

TStrings::TStrings() = default;
TStrings::~TStrings() = default;

void TStrings::ListIndexError(int index)
{
  throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// The base stores no objects: this yields null and PutObject drops its argument. A subclass that
// keeps objects must override both.
TObject* TStrings::GetObject(int) const
{
  return nullptr;
}

void TStrings::PutObject(int, TObject*) {}

// Replaces a line through Delete and InsertObject, for subclasses that have no direct way to
// overwrite one. The object is read first because Delete removes it along with the line.
void TStrings::Put(int index, const QString& s)
{
  TObject* object = GetObject(index);
  BeginUpdate();
  try {
    Delete(index);
    InsertObject(index, s, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(const QString& s1, const QString& s2) const
{
  return CompareIgnoreCase(s1, s2);
}

void TStrings::BeginUpdate()
{
  // The notification comes before the increment: TStringList fires its events only while the count
  // is 0. EndUpdate mirrors this by decrementing first. Nested brackets change only the count.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate()
{
  // An unmatched call is ignored, so the count cannot go negative.
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

// Appending is insertion at Count, so a subclass only has to supply Insert. TStringList overrides
// this, because its Insert refuses sorted lists.
int TStrings::Add(const QString& s)
{
  const int index = GetCount();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(const QString& s, TObject* object)
{
  const int index = Add(s);
  PutObject(index, object);
  return index;
}

void TStrings::AddStrings(const TStrings& strings)
{
  // Taken first, so that a list can add its own lines.
  const int count = strings.GetCount();
  std::vector<std::pair<QString, TObject*>> lines;
  lines.reserve(count);
  for (int i = 0; i < count; ++i)
    lines.emplace_back(strings.Get(i), strings.GetObject(i));
  BeginUpdate();
  try {
    // AddObject is virtual, so a sorted list places each line itself and may skip or refuse
    // duplicates. If one is refused, the lines added before it stay.
    for (const auto& [s, object] : lines)
      AddObject(s, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::InsertObject(int index, const QString& s, TObject* object)
{
  Insert(index, s);
  PutObject(index, object);
}

int TStrings::IndexOf(const QString& s) const
{
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    if (CompareStrings(Get(i), s) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfName(const QString& name) const
{
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    const QString line = Get(i);
    const qsizetype separator = line.indexOf(FNameValueSeparator);
    // A line without a separator has no name and cannot match. The name ends at the first
    // separator, so "a=b=c" is named "a", and "=x" matches an empty name.
    if (separator >= 0 && CompareStrings(line.left(separator), name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* object) const
{
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    // Compares pointers, not contents. Passing null finds the first line that has no object.
    if (GetObject(i) == object) return i;
  }
  return -1;
}

void TStrings::Exchange(int index1, int index2)
{
  // Both lines and both objects are read before the first write, because Put and PutObject at
  // index1 overwrite what index2 is to receive.
  const QString s1 = Get(index1);
  TObject* object1 = GetObject(index1);
  const QString s2 = Get(index2);
  TObject* object2 = GetObject(index2);
  BeginUpdate();
  try {
    Put(index1, s2);
    PutObject(index1, object2);
    Put(index2, s1);
    PutObject(index2, object1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex)
{
  if (curIndex == newIndex) return;
  const int count = GetCount();
  // Both indices are checked before anything is removed, so a bad newIndex cannot lose the line.
  if (curIndex < 0 || curIndex >= count) ListIndexError(curIndex);
  if (newIndex < 0 || newIndex >= count) ListIndexError(newIndex);
  const QString s = Get(curIndex);
  TObject* object = GetObject(curIndex);
  BeginUpdate();
  try {
    // Detach the object first so that an owning list does not free it.
    PutObject(curIndex, nullptr);
    Delete(curIndex);
    // newIndex is the position after the removal: moving 0 to 2 in a, b, c, d first leaves b, c, d
    // and then gives b, c, a, d.
    InsertObject(newIndex, s, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

bool TStrings::Equals(const TStrings& strings) const
{
  const int count = GetCount();
  if (count != strings.GetCount()) return false;
  for (int i = 0; i < count; ++i) {
    // An exact comparison that bypasses CompareStrings, so "A" and "a" differ even in a list that
    // ignores case.
    if (Get(i) != strings.Get(i)) return false;
  }
  return true;
}

QString TStrings::Names(int index) const
{
  const QString line = Get(index);
  const qsizetype separator = line.indexOf(FNameValueSeparator);
  return separator >= 0 ? line.left(separator) : QString();
}

QString TStrings::Values(const QString& name) const
{
  const int index = IndexOfName(name);
  return index >= 0 ? ValueFromIndex(index) : QString();
}

void TStrings::SetValues(const QString& name, const QString& value)
{
  // The name is looked up with CompareStrings, but the line is rebuilt with the name as passed:
  // setting "A" to "2" where case is ignored turns "a=1" into "A=2". An empty value for an absent
  // name does nothing.
  const int index = IndexOfName(name);
  if (!value.isEmpty()) {
    const QString line = name + FNameValueSeparator + value;
    // A new line is added whole: adding an empty line first and then
    // setting it would leave the empty line behind when setting fails.
    if (index < 0)
      Add(line);
    else
      Put(index, line);
  } else if (index >= 0) {
    Delete(index);
  }
}

QString TStrings::ValueFromIndex(int index) const
{
  // A negative index gives an empty string instead of raising, unlike Names, which passes the
  // index straight to Get.
  if (index < 0) return QString();
  const QString line = Get(index);
  const qsizetype separator = line.indexOf(FNameValueSeparator);
  return separator >= 0 ? line.mid(separator + 1) : QString();
}

void TStrings::SetValueFromIndex(int index, const QString& value)
{
  // With a negative index there is no name to keep, so the value "x" is appended as "=x". An empty
  // value with a negative index does nothing.
  if (!value.isEmpty()) {
    if (index < 0)
      Add(FNameValueSeparator + value);
    else
      Put(index, Names(index) + FNameValueSeparator + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

QString TStrings::GetTextStr() const
{
  const int count = GetCount();
  QString text;
  // Adds up the final length first, two extra characters per line for CR LF, so the text is built
  // in one reservation.
  qsizetype size = 0;
  for (int i = 0; i < count; ++i)
    size += Get(i).size() + 2;
  text.reserve(size);
  for (int i = 0; i < count; ++i) {
    text += Get(i);
    text += QLatin1String("\r\n");
  }
  return text;
}

void TStrings::SetTextStr(const QString& value)
{
  BeginUpdate();
  try {
    Clear();
    const qsizetype n = value.size();
    qsizetype i = 0;
    while (i < n) {
      const qsizetype start = i;
      // Each pass takes the characters up to a break, then consumes one CR, one LF or a CR LF
      // pair. "a\r\n\r\nb" gives "a", "" and "b". A break at the very end adds no empty line, so
      // the output of GetTextStr reads back as the same number of lines.
      while (i < n && value[i] != QLatin1Char('\r') && value[i] != QLatin1Char('\n'))
        ++i;
      Add(value.mid(start, i - start));
      if (i < n && value[i] == QLatin1Char('\r')) ++i;
      if (i < n && value[i] == QLatin1Char('\n')) ++i;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

QString TStrings::DelimitedTextWith(QChar delimiter, QChar quoteChar) const
{
  const int count = GetCount();
  // A lone empty line would otherwise produce an empty string, which SetDelimitedTextWith reads as
  // no lines at all.
  if (count == 1 && Get(0).isEmpty()) return QString(2, quoteChar);
  QString result;
  for (int i = 0; i < count; ++i) {
    QString s = Get(i);
    const bool quote = std::any_of(s.cbegin(), s.cend(), [&](QChar c) {
      return c == quoteChar || c == delimiter || (!FStrictDelimiter && IsBlank(c));
    });
    if (quote) {
      // Inner quotes are doubled before the outer ones are added; the other order would double the
      // outer quotes as well. With comma and double quote, the line c"d becomes "c""d".
      s.replace(quoteChar, QString(2, quoteChar));
      s = quoteChar + s + quoteChar;
    }
    if (i > 0) result += delimiter;
    result += s;
  }
  return result;
}

void TStrings::SetDelimitedTextWith(const QString& value, QChar delimiter, QChar quoteChar)
{
  const qsizetype n = value.size();
  qsizetype i = 0;
  // Used around delimiters and between items. In strict mode it does nothing, so blanks stay part
  // of the lines.
  const auto skipBlanks = [&] {
    if (FStrictDelimiter) return;
    while (i < n && IsBlank(value[i]))
      ++i;
  };
  BeginUpdate();
  try {
    Clear();
    skipBlanks();
    // Each pass reads one item. Unless strict, a blank ends an unquoted item as a delimiter does,
    // so both "a b" and "a, b" give two lines. The input a,"b ""c""", gives a, then b "c", then an
    // empty line for the closing comma.
    while (i < n) {
      QString s;
      if (value[i] == quoteChar) {
        // Quoted: doubled quotes stand for one; an unclosed quote runs to the end.
        for (++i; i < n; ++i) {
          if (value[i] == quoteChar) {
            if (i + 1 < n && value[i + 1] == quoteChar) {
              s += quoteChar;
              ++i;
              continue;
            }
            ++i;
            break;
          }
          s += value[i];
        }
      } else {
        const qsizetype start = i;
        while (i < n && value[i] != delimiter && (FStrictDelimiter || !IsBlank(value[i])))
          ++i;
        s = value.mid(start, i - start);
      }
      Add(s);
      skipBlanks();
      if (i < n && value[i] == delimiter) {
        ++i;
        skipBlanks();
        // A delimiter at the end stands for one more, empty line.
        if (i == n) Add(QString());
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

QString TStrings::DelimitedText() const
{
  return DelimitedTextWith(FDelimiter, FQuoteChar);
}

void TStrings::SetDelimitedText(const QString& value)
{
  SetDelimitedTextWith(value, FDelimiter, FQuoteChar);
}

QString TStrings::CommaText() const
{
  return DelimitedTextWith(QLatin1Char(','), QLatin1Char('"'));
}

void TStrings::SetCommaText(const QString& value)
{
  SetDelimitedTextWith(value, QLatin1Char(','), QLatin1Char('"'));
}

void TStrings::CopyTextSettings(const TStrings& source)
{
  // FEncoding is left out: it records the encoding of this list's own last load and does not
  // travel with the settings.
  FNameValueSeparator = source.FNameValueSeparator;
  FDelimiter = source.FDelimiter;
  FQuoteChar = source.FQuoteChar;
  FStrictDelimiter = source.FStrictDelimiter;
  FWriteBOM = source.FWriteBOM;
  FDefaultEncoding = source.FDefaultEncoding;
}

void TStrings::Assign(TPersistent* Source)
{
  // Without this check, Clear would empty the list before its lines could be copied.
  if (Source == this) return;
  if (auto* source = dynamic_cast<TStrings*>(Source)) {
    BeginUpdate();
    try {
      Clear();
      CopyTextSettings(*source);
      AddStrings(*source);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

void TStrings::DefineProperties(TFiler* Filer)
{
  bool hasData = GetCount() > 0;
  // Against an ancestor, the test is difference rather than presence, so a list emptied relative
  // to its ancestor is still written. An ancestor that is not a string list counts as different.
  if (Filer->Ancestor()) {
    auto* ancestor = dynamic_cast<TStrings*>(Filer->Ancestor());
    hasData = !ancestor || !Equals(*ancestor);
  }
  Filer->DefineProperty(
      QStringLiteral("Strings"),
      [this](TReader& Reader) {
        // Reading replaces the current lines rather than adding to them, and does so in one update
        // bracket. Only strings are stored; objects are not part of the property.
        Reader.ReadListBegin();
        BeginUpdate();
        try {
          Clear();
          while (!Reader.EndOfList())
            Add(Reader.ReadString());
        } catch (...) {
          EndUpdate();
          throw;
        }
        EndUpdate();
        Reader.ReadListEnd();
      },
      [this](TWriter& Writer) {
        Writer.WriteListBegin();
        const int count = GetCount();
        for (int i = 0; i < count; ++i)
          Writer.WriteString(Get(i));
        Writer.WriteListEnd();
      },
      hasData);
}

void TStrings::LoadFromStream(TStream& stream, const std::optional<TEncoding>& encoding)
{
  // Bytes are read and decoded before the list is touched, so a failure up to that point leaves
  // the old lines and the remembered encoding in place.
  const QByteArray bytes = stream.ReadToEnd();
  std::optional<TEncoding> used = encoding;
  const int preamble = TEncoding::GetBufferEncoding(bytes, used, FDefaultEncoding);
  // The first `preamble` bytes are the byte-order mark and are cut off so that they do not become
  // part of the first line.
  const QString text = used->GetString(bytes.mid(preamble));
  FEncoding = used;
  SetTextStr(text);
}

void TStrings::LoadFromFile(const QString& fileName, const std::optional<TEncoding>& encoding)
{
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file, encoding);
}

void TStrings::SaveToStream(TStream& stream, const std::optional<TEncoding>& encoding) const
{
  const TEncoding& used = encoding ? *encoding : (FEncoding ? *FEncoding : FDefaultEncoding);
  // The byte-order mark does not depend on the text, so an empty list still writes one when the
  // encoding has it and FWriteBOM is set.
  QByteArray bytes = FWriteBOM ? used.GetPreamble() : QByteArray();
  bytes += used.GetBytes(GetTextStr());
  stream.WriteBytes(bytes);
}

void TStrings::SaveToFile(const QString& fileName, const std::optional<TEncoding>& encoding) const
{
  // The text is encoded in memory first, so an encoding failure is raised before the file is
  // involved.
  TMemoryStream bytes;
  SaveToStream(bytes, encoding);
  SaveFileAtomic(fileName, bytes.Bytes());
}

// TStringList

TStringList::TStringList() = default;

TStringList::TStringList(bool ownsObjects) : FOwnsObjects(ownsObjects) {}

TStringList::~TStringList()
{
  if (FOwnsObjects) {
    for (TStringItem& item : FList) {
      TObject* object = item.FObject;
      // The pointer is cleared before Free, so the item holds no stale pointer while the object's
      // destructor runs.
      item.FObject = nullptr;
      if (object) object->Free();
    }
  }
}

void TStringList::CheckIndex(int index) const
{
  if (index < 0 || index >= GetCount()) ListIndexError(index);
}

QString TStringList::Get(int index) const
{
  CheckIndex(index);
  return FList[index].FString;
}

TObject* TStringList::GetObject(int index) const
{
  CheckIndex(index);
  return FList[index].FObject;
}

void TStringList::Put(int index, const QString& s)
{
  // Both checks come before Changing, so a refused call fires no event. The line's object stays
  // attached.
  if (FSorted) SortedListError();
  CheckIndex(index);
  Changing();
  FList[index].FString = s;
  Changed();
}

void TStringList::PutObject(int index, TObject* object)
{
  CheckIndex(index);
  Changing();
  FList[index].FObject = object;
  Changed();
}

void TStringList::Changed()
{
  // Inside an update bracket the count is above 0 and single changes stay silent; SetUpdateState
  // then fires one event for the whole bracket.
  if (UpdateCount() == 0 && FOnChange) FOnChange(this);
}

void TStringList::Changing()
{
  if (UpdateCount() == 0 && FOnChanging) FOnChanging(this);
}

void TStringList::SetUpdateState(bool updating)
{
  if (updating)
    Changing();
  else
    Changed();
}

int TStringList::CompareStrings(const QString& s1, const QString& s2) const
{
  return FCaseSensitive ? CompareWithCase(s1, s2) : CompareIgnoreCase(s1, s2);
}

void TStringList::InsertItem(int index, const QString& s, TObject* object)
{
  // The shared insertion step checks nothing: callers must pass an index in 0..Count and, for a
  // sorted list, the one Find gave.
  Changing();
  FList.insert(FList.begin() + index, TStringItem{s, object});
  Changed();
}

int TStringList::Add(const QString& s)
{
  return AddObject(s, nullptr);
}

int TStringList::AddObject(const QString& s, TObject* object)
{
  // Count is the append position of an unsorted list; in a sorted list Find replaces it with the
  // insertion point. With dupAccept that is the first equal line, so a new duplicate goes before
  // the existing ones. With dupIgnore the object passed is not stored.
  int index = GetCount();
  if (FSorted && Find(s, index)) {
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError)
      throw EStringListError(QStringLiteral("String list does not allow duplicates"));
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::Insert(int index, const QString& s)
{
  InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const QString& s, TObject* object)
{
  if (FSorted) SortedListError();
  if (index < 0 || index > GetCount()) ListIndexError(index);
  InsertItem(index, s, object);
}

void TStringList::Delete(int index)
{
  CheckIndex(index);
  Changing();
  // The item leaves the list before its object is freed, so code run by the object's destructor no
  // longer finds it there.
  TObject* object = FList[index].FObject;
  FList.erase(FList.begin() + index);
  if (FOwnsObjects && object) object->Free();
  Changed();
}

void TStringList::Clear()
{
  if (FList.empty()) return;
  Changing();
  // The items are swapped into a local vector first, so the list is already empty while owned
  // objects are being freed.
  std::vector<TStringItem> old;
  old.swap(FList);
  if (FOwnsObjects) {
    for (const TStringItem& item : old) {
      if (item.FObject) item.FObject->Free();
    }
  }
  Changed();
}

void TStringList::Exchange(int index1, int index2)
{
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(FList[index1], FList[index2]);
  Changed();
}

void TStringList::Move(int curIndex, int newIndex)
{
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  if (FSorted) SortedListError();
  Changing();
  const auto from = FList.begin() + curIndex;
  const auto to = FList.begin() + newIndex;
  // The rotation shifts the lines between the two positions by one. In a, b, c, d, moving 0 to 2
  // gives b, c, a, d, and moving 2 to 0 gives c, a, b, d. Objects travel with their lines and none
  // is freed.
  if (curIndex < newIndex)
    std::rotate(from, from + 1, to + 1);
  else
    std::rotate(to, from, from + 1);
  Changed();
}

int TStringList::IndexOf(const QString& s) const
{
  if (!FSorted) return TStrings::IndexOf(s);
  int index = -1;
  // On a miss, Find leaves the insertion point in index, which must not be returned as a match.
  return Find(s, index) ? index : -1;
}

bool TStringList::Find(const QString& s, int& index) const
{
  bool found = false;
  int low = 0;
  int high = GetCount() - 1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    const int c = CompareStrings(FList[middle].FString, s);
    if (c < 0) {
      low = middle + 1;
    } else {
      // A match also lowers high. With dupAccept the search goes on to the left until low reaches
      // the first equal line; otherwise low = middle ends the loop at once, as equal lines are not
      // expected. On a miss, low ends at the first greater line: searching "b" in a, c gives 1.
      high = middle - 1;
      if (c == 0) {
        found = true;
        if (FDuplicates != dupAccept) low = middle;
      }
    }
  }
  index = low;
  return found;
}

void TStringList::Sort()
{
  CustomSort([](TStringList* list, int index1, int index2) {
    return list->CompareStrings(list->FList[index1].FString, list->FList[index2].FString);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& compare)
{
  // A sorted list returns here, so a custom order cannot replace the one Find relies on.
  if (FSorted || FList.size() < 2) return;
  Changing();
  // Sort a permutation, so that the comparison sees the lines at their
  // original indices throughout.
  std::vector<int> order(FList.size());
  std::iota(order.begin(), order.end(), 0);
  // Only indices are sorted and FList stays untouched until the swap. For c, a, b the order
  // becomes 1, 2, 0, which then collects a, b, c. The comparison must be consistent, as
  // std::stable_sort requires.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(this, a, b) < 0; });
  std::vector<TStringItem> sorted;
  sorted.reserve(FList.size());
  for (int i : order)
    sorted.push_back(FList[i]);
  FList.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool value)
{
  if (FSorted == value) return;
  // Sorting has to happen while FSorted is still false, because CustomSort does nothing on a
  // sorted list.
  if (value) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value)
{
  if (FCaseSensitive == value) return;
  FCaseSensitive = value;
  if (FSorted) {
    // The lines are still in the order of the old comparison. The flag is dropped so that
    // SetSorted does not return early and sorts again.
    FSorted = false;
    SetSorted(true);
  }
}

void TStringList::Assign(TPersistent* Source)
{
  auto* source = dynamic_cast<TStringList*>(Source);
  if (!source || source == this) {
    TStrings::Assign(Source);
    return;
  }
  // Copied item by item, so that the copy equals the source even when the
  // source holds lines that its settings would refuse to add now.
  BeginUpdate();
  try {
    Clear();
    CopyTextSettings(*source);
    FSorted = source->FSorted;
    FDuplicates = source->FDuplicates;
    FCaseSensitive = source->FCaseSensitive;
    // Copies the object pointers, not the objects, so both lists then refer to the same ones.
    // FOwnsObjects is not taken over, and the event handlers also stay this list's own.
    FList = source->FList;
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

}  // namespace velmora
