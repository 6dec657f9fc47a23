/*
 * Encodes objects one after another into a single byte array and reads them back in place. An
 * object is its element number with a low bit for children, a byte count if that bit is set, an
 * attribute head, the attributes or raw text, then its children. BeginObject and EndObject must
 * pair like brackets: the stack FOpen tells a child from a top-level object, and EndObject
 * completes the header. Names are stored as indexes, so the bytes can be read only with the name
 * tables they were written with.
 */
#include "engine/vlxPageObjects.h"

#include <cstring>

#include "core/vlxXML.h"

namespace velmora {

namespace vlxpacked {

// Each byte carries seven bits, lowest first, and its high bit says that more follow: AC 02 gives
// 0x2C + (2 << 7) = 300. At must stand on a complete number and is left just after it.
std::uint32_t ReadNumber(const char*& At)
{
  std::uint32_t value = 0;
  int shift = 0;
  for (;;) {
    const auto byte = std::uint8_t(*At++);
    value |= std::uint32_t(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return value;
    shift += 7;
  }
}

}  // namespace vlxpacked

namespace {

void writeNumber(QByteArray& Out, std::uint32_t Value)
{
  while (Value >= 0x80) {
    Out.append(char(std::uint8_t(Value) | 0x80));
    Value >>= 7;
  }
  Out.append(char(Value));
}

// The same into room already made; At moves past it.
void putNumber(char*& At, std::uint32_t Value)
{
  while (Value >= 0x80) {
    *At++ = char(std::uint8_t(Value) | 0x80);
    Value >>= 7;
  }
  *At++ = char(Value);
}

void appendUtf8(QByteArray& Out, QStringView Text)
{
  // Attribute texts are almost always ASCII: copied without a converter.
  const qsizetype start = Out.size();
  Out.resize(start + Text.size());
  char* to = Out.data() + start;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i].unicode();
    if (c >= 0x80) {
      // The first unit beyond ASCII drops what was copied so far and converts the whole text,
      // which keeps surrogate pairs together.
      Out.resize(start);
      Out.append(Text.toUtf8());
      return;
    }
    to[i] = char(c);
  }
}

// The attributes of a plain text as (name, blanks before, value) spans;
// false for a text that is not a sequence of name="value" pairs separated
// by blanks (up to four), without blanks around it.
struct TSpan {
  QStringView Name;
  QStringView Value;
  int Extra;  // blanks beyond the usual single one
};

bool splitPlain(QStringView Text, std::vector<TSpan>& Spans)
{
  Spans.clear();
  const qsizetype n = Text.size();
  qsizetype i = 0;
  while (i < n) {
    qsizetype blanks = 0;
    while (i < n && Text[i] == u' ') {
      ++blanks;
      ++i;
    }
    // Each attribute after the first needs one blank, and only the surplus is recorded: two blanks
    // give 1, none gives -1 and is refused. The limit of 3 is what fits the two bits that
    // BeginObject keeps for it below the name index.
    const int extra = int(Spans.empty() ? blanks : blanks - 1);
    if (i == n || extra < 0 || extra > 3) return false;
    const qsizetype nameStart = i;
    while (i < n && Text[i] != u'=' && Text[i] != u' ' && Text[i] != u'"' && Text[i] > u' ')
      ++i;
    if (i == nameStart || i + 1 >= n || Text[i] != u'=' || Text[i + 1] != u'"') return false;
    const qsizetype close = Text.indexOf(u'"', i + 2);
    if (close < 0) return false;
    // Refuses the same control characters as TvlxPackedAttributes::Add, so that both ways of
    // beginning an object keep such a text raw.
    for (qsizetype k = i + 2; k < close; ++k)
      if (Text[k] < u' ') return false;
    Spans.push_back(TSpan{Text.mid(nameStart, i - nameStart), Text.mid(i + 2, close - i - 2), extra});
    i = close + 1;
  }
  return true;
}

}  // namespace

// ---- TvlxNameTable

int TvlxNameTable::Intern(const QString& Name)
{
  const auto it = FIndex.constFind(Name);
  if (it != FIndex.constEnd()) return it.value();
  // The index is the name's place in FNames. Names are only appended, so numbers already stored in
  // pages stay right.
  const int index = int(FNames.size());
  FNames.push_back(Name);
  FIndex.insert(Name, index);
  return index;
}

int TvlxNameTable::Intern(QStringView Name)
{
  // The few attribute names repeat: found without making a string.
  for (size_t i = 0; i < FNames.size(); ++i)
    if (FNames[i].size() == Name.size() && QStringView(FNames[i]) == Name) return int(i);
  return Intern(Name.toString());
}

int TvlxNameTable::Intern(QLatin1String Name)
{
  // Compared unit by unit: the names are a few short ASCII words.
  const auto same = [&Name](const QString& Known) {
    if (Known.size() != Name.size()) return false;
    const QChar* known = Known.constData();
    for (qsizetype i = 0; i < Name.size(); ++i)
      if (known[i].unicode() != char16_t(std::uint8_t(Name[i].toLatin1()))) return false;
    return true;
  };
  for (size_t i = 0; i < FNames.size(); ++i)
    if (same(FNames[i])) return int(i);
  return Intern(QString(Name));
}

void TvlxNameTable::Clear()
{
  // Indexes given out before mean nothing afterwards, so objects encoded with them can no longer
  // be read by this table.
  FNames.clear();
  FIndex.clear();
}

// ---- TvlxPackedObject

bool TvlxPackedObject::Value(int Name, QByteArray& Result) const
{
  // The visitor cannot stop the walk, so this flag makes the first of several equal names win.
  // Result stays untouched when the name is absent.
  bool found = false;
  ForEachAttribute([&](int name, int, QByteArrayView value) {
    if (name != Name || found) return;
    Result = value.toByteArray();
    found = true;
  });
  return found;
}

QString TvlxPackedObject::Text(const TvlxNameTable& Names) const
{
  if (FRaw) return QString::fromUtf8(FAttrs, FAttrCount);
  QByteArray text;
  ForEachAttribute([&](int name, int blanks, QByteArrayView value) {
    // The count already includes the usual separator for each attribute but the first, so the
    // original spacing comes back.
    text.append(blanks, ' ');
    const QString& n = Names.Name(name);
    appendUtf8(text, n);
    text.append("=\"", 2);
    text.append(value);
    text.append('"');
  });
  return QString::fromUtf8(text);
}

// ---- TvlxPackedAttributes

void TvlxPackedAttributes::Add(QLatin1String Name, QStringView Value)
{
  // What splitPlain would not take apart makes the object's text kept whole.
  for (const QChar c : Value)
    if (c.unicode() < u' ' || c == u'"') FPlain = false;
  // Values lie end to end in FValues and are remembered by offset, since a pointer would dangle
  // when the array grows.
  const qsizetype start = FValues.size();
  appendUtf8(FValues, Value);
  FAttributes.push_back(TAttribute{Name, start, FValues.size() - start});
  // ' Name="Value"', the blank before the first trimmed off.
  FTextSize += (FAttributes.size() > 1 ? 1 : 0) + Name.size() + 3 + Value.size();
}

void TvlxPackedAttributes::Clear()
{
  FAttributes.clear();
  FValues.resize(0);
  FTextSize = 0;
  FPlain = true;
}

QString TvlxPackedAttributes::Text() const
{
  QString text;
  for (const TAttribute& attribute : FAttributes) {
    if (!text.isEmpty()) text += QLatin1Char(' ');
    text += attribute.Name;
    text += QLatin1String("=\"");
    text += QString::fromUtf8(FValues.constData() + attribute.Start, attribute.Size);
    text += QLatin1Char('"');
  }
  return text;
}

// ---- TvlxPageObjects

void TvlxPageObjects::BeginObject(int Element, QStringView Text, TvlxNameTable& AttributeNames)
{
  // Kept between calls so that its memory is reused; splitPlain empties it first.
  thread_local std::vector<TSpan> spans;
  BeginHeader(Element);
  if (!splitPlain(Text, spans)) {
    // An odd head marks raw text, whose byte count and bytes follow.
    writeNumber(FBytes, 1);
    QByteArray raw = Text.toUtf8();
    writeNumber(FBytes, std::uint32_t(raw.size()));
    FBytes.append(raw);
    return;
  }
  // A plain head is even, the attribute count doubled: three attributes give 6, and an empty text
  // gives 0.
  writeNumber(FBytes, std::uint32_t(spans.size()) << 1);
  for (const TSpan& span : spans) {
    // Name index 5 with one surplus blank becomes 5 << 2 | 1 = 21.
    writeNumber(FBytes, std::uint32_t(AttributeNames.Intern(span.Name)) << 2 | std::uint32_t(span.Extra));
    const qsizetype sizeAt = FBytes.size();
    // The UTF-8 size is known only after the value is appended, so one byte is set aside for it,
    // enough for up to 127 bytes.
    writeNumber(FBytes, 0);
    const qsizetype start = FBytes.size();
    appendUtf8(FBytes, span.Value);
    const qsizetype size = FBytes.size() - start;
    if (size < 0x80) {
      FBytes[sizeAt] = char(size);
    } else {
      // Rare long values: the size is written again in as many bytes as it needs.
      QByteArray value = FBytes.mid(start);
      FBytes.truncate(sizeAt);
      writeNumber(FBytes, std::uint32_t(size));
      FBytes.append(value);
    }
  }
}

void TvlxPageObjects::BeginObject(int Element, const TvlxPackedAttributes& Attributes,
                                  TvlxNameTable& AttributeNames)
{
  // The text is made after all, and splitPlain decides how it is stored.
  if (!Attributes.Plain()) {
    BeginObject(Element, Attributes.Text(), AttributeNames);
    return;
  }
  BeginHeader(Element);
  const qsizetype start = FBytes.size();
  // Room made once for the most the rest of the object's head can take (a
  // number is at most 5 bytes), given back at the end.
  qsizetype room = 5;
  for (const TvlxPackedAttributes::TAttribute& attribute : Attributes.FAttributes)
    room += 5 + 5 + attribute.Size;
  FBytes.resize(start + room);
  char* at = FBytes.data() + start;
  putNumber(at, std::uint32_t(Attributes.FAttributes.size()) << 1);
  for (const TvlxPackedAttributes::TAttribute& attribute : Attributes.FAttributes) {
    // The low two bits stay 0, as these attributes are joined by a single blank. Interning touches
    // only the name table, so the pointer into FBytes stays valid.
    putNumber(at, std::uint32_t(AttributeNames.Intern(attribute.Name)) << 2);
    putNumber(at, std::uint32_t(attribute.Size));
    std::memcpy(at, Attributes.FValues.constData() + attribute.Start, size_t(attribute.Size));
    at += attribute.Size;
  }
  FBytes.truncate(at - FBytes.constData());
}

void TvlxPageObjects::BeginHeader(int Element)
{
  // Only top-level objects are counted. A child marks its parent instead, which tells EndObject
  // that the parent needs a byte count.
  if (FOpen.empty())
    ++FCount;
  else
    FOpen.back().Children = true;
  FModified = true;
  // Room for the byte count of an object with children; EndObject drops it
  // for an object without, whose end is where its attributes end.
  TOpen open;
  open.Start = FBytes.size();
  // The children bit is set in advance. It lies in the number's first byte, so EndObject can clear
  // it without changing the number's length.
  writeNumber(FBytes, std::uint32_t(Element) << 1 | 1);
  open.Size = FBytes.size();
  FBytes.append(4, '\0');
  FOpen.push_back(open);
}

void TvlxPageObjects::EndObject()
{
  // Objects close innermost first, so bytes removed or inserted here lie after the Start and Size
  // of those still open, and their offsets stay right.
  const TOpen open = FOpen.back();
  FOpen.pop_back();
  if (open.Children) {
    // The byte count in as many bytes as it needs (at most 5).
    char size[5];
    int length = 0;
    // Counts what follows the four reserved bytes: the attributes and the children. A count of 300
    // takes two bytes, AC 02, so two of the four are removed.
    for (auto rest = std::uint32_t(FBytes.size() - open.Size - 4);; rest >>= 7) {
      size[length++] = char((rest & 0x7F) | (rest >= 0x80 ? 0x80 : 0));
      if (rest < 0x80) break;
    }
    if (length < 4)
      FBytes.remove(open.Size, 4 - length);
    else if (length > 4)
      FBytes.insert(open.Size, length - 4, '\0');
    std::memcpy(FBytes.data() + open.Size, size, size_t(length));
  } else {
    // Without children the reserved bytes go and the flag is cleared, so Read expects no byte
    // count.
    FBytes.remove(open.Size, 4);
    FBytes[open.Start] = char(FBytes[open.Start] & ~1);
  }
  FSize = FBytes.size();
}

void TvlxPageObjects::AppendItem(const TvlxXMLItem* Item, TvlxNameTable& Elements,
                                 TvlxNameTable& AttributeNames)
{
  // The object stays open while its children are appended, which is what nests them in it.
  BeginObject(Elements.Intern(Item->Name()), Item->Text(), AttributeNames);
  for (int i = 0; i < Item->Count(); ++i)
    AppendItem(Item->GetItem(i), Elements, AttributeNames);
  EndObject();
}

void TvlxPageObjects::ToItems(TvlxXMLItem* Parent, const TvlxNameTable& Elements,
                              const TvlxNameTable& AttributeNames) const
{
  // A functor rather than a lambda, so that it can call itself for the children.
  struct Walk {
    const TvlxNameTable& Elements;
    const TvlxNameTable& Names;
    void operator()(TvlxXMLItem* Parent, const TvlxPackedObject& Object) const
    {
      TvlxXMLItem* item = Parent->Add(Elements.Name(Object.Element()));
      item->SetText(Object.Text(Names));
      Object.ForEachChild([&](const TvlxPackedObject& child) { (*this)(item, child); });
    }
  } walk{Elements, AttributeNames};
  ForEach([&](const TvlxPackedObject& object) { walk(Parent, object); });
}

TvlxPackedObject TvlxPageObjects::Read(const char* At)
{
  TvlxPackedObject object;
  const std::uint32_t element = vlxpacked::ReadNumber(At);
  object.FElement = int(element >> 1);
  if (element & 1) {
    const std::uint32_t size = vlxpacked::ReadNumber(At);
    // Measured from just after the byte count, as EndObject counted it.
    object.FEnd = At + size;
  }
  const std::uint32_t head = vlxpacked::ReadNumber(At);
  if (head & 1) {
    object.FRaw = true;
    object.FAttrCount = int(vlxpacked::ReadNumber(At));
    object.FAttrs = At;
    At += object.FAttrCount;
  } else {
    object.FAttrCount = int(head >> 1);
    object.FAttrs = At;
    // No total size of the attributes is stored, so the first child is found by stepping over each
    // name and value.
    for (int i = 0; i < object.FAttrCount; ++i) {
      vlxpacked::ReadNumber(At);
      // Relies on the right side being evaluated first, as C++17 orders it: At moves past the size
      // before the size is added.
      At += vlxpacked::ReadNumber(At);
    }
  }
  object.FChildren = At;
  if (!(element & 1)) object.FEnd = At;
  return object;
}

void TvlxPageObjects::Truncate(int Count)
{
  // Positions are not stored, so the cut is found by hopping from end to end over the first Count
  // objects, which needs the bytes in memory. A negative Count empties the page.
  if (Count >= FCount) return;
  const char* begin = FBytes.constData();
  const char* at = begin;
  for (int i = 0; i < Count; ++i)
    at = Read(at).FEnd;
  FBytes.truncate(at - begin);
  FCount = qMax(Count, 0);
  FSize = FBytes.size();
  FModified = true;
}

void TvlxPageObjects::Clear()
{
  FBytes.clear();
  FOpen.clear();
  FCount = 0;
  FSize = 0;
  FModified = true;
}

void TvlxPageObjects::SetBytes(QByteArray Bytes, int Count)
{
  // FModified is left alone: after Unload it is false, so bytes merely read back do not count as
  // changed.
  FBytes = std::move(Bytes);
  FCount = Count;
  FSize = FBytes.size();
  FInMemory = true;
}

void TvlxPageObjects::Unload(std::int64_t Offset)
{
  // The bytes must already be written at Offset, as this object's hold on them is dropped here.
  // FCount and FSize stay and can be asked while unloaded.
  FOffset = Offset;
  FBytes = QByteArray();
  FInMemory = false;
  FModified = false;
}

}  // namespace velmora
