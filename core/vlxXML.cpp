/*
 * Reads, edits and writes a tree of XML elements whose attributes stay as escaped text in FText
 * until asked for. TvlxXMLReader cuts tags out of a block buffer and builds items from them;
 * TvlxXMLWriter walks the items back into bytes. An element marked ld="0" may stay in its stream
 * as a mere offset: TvlxXMLDocument holds the source stream and a temporary store, and FDeferredIn
 * says which of them the offset belongs to. When a document is loaded, ReadHeader has to come
 * before ReadRootItem, since it settles how text is decoded. Both streams must outlive the
 * deferred items that point into them.
 */
#include "core/vlxXML.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/base/CodePages.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Variant.h"
#include "platform/base/XmlText.h"

namespace velmora {

namespace {

constexpr int kBufferSize = 4096;
constexpr std::size_t kMaxCachedNames = 4096;
constexpr std::size_t kLargeTag = 1024 * 1024;  // bytes
constexpr std::int64_t kMaxOffset = (std::int64_t(1) << 40) - 1;

// The fixed, length-preserving case mapping used for names.
inline char16_t upperUnit(char16_t c)
{
  if (c < 128) return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
  return QChar(c).toUpper().unicode();
}

bool isAscii(const char* s, qsizetype n)
{
  for (qsizetype i = 0; i < n; ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

// Removes the unload marker ld="0" (with the blank before it) from an
// element's attribute text; true when it was there.
bool removeLoadMarker(QString& text)
{
  static const char kMarker[] = "ld=\"0\"";
  const qsizetype n = text.size();
  const QChar* t = text.constData();
  for (qsizetype i = 0; i + 6 <= n; ++i) {
    // Asking for a blank or the text start before the marker keeps a name such as old="0" from
    // matching.
    if ((t[i] != QLatin1Char('l') && t[i] != QLatin1Char('L')) || (i > 0 && t[i - 1] != QLatin1Char(' ')))
      continue;
    bool match = true;
    for (int k = 1; k < 6 && match; ++k)
      match = upperUnit(t[i + k].unicode()) == upperUnit(char16_t(kMarker[k]));
    if (match) {
      // In a="1" ld="0" b="2" the marker starts at 6, and removing 7 characters from 5 on leaves
      // a="1" b="2". At the start of the text there is no blank before it to take.
      const qsizetype start = i > 0 ? i - 1 : 0;
      text.remove(start, i + 6 - start);
      return true;
    }
  }
  return false;
}

// Appends the UTF-8 form of a text; a lone surrogate becomes U+FFFD.
void appendUtf8(QByteArray& out, const QString& text)
{
  const qsizetype n = text.size();
  if (n == 0) return;
  const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
  const qsizetype start = out.size();
  // Three bytes a unit is the worst case, so the loop can write through a raw pointer without
  // checks; truncate cuts the unused rest.
  out.resize(start + 3 * n);
  auto* o = reinterpret_cast<unsigned char*>(out.data()) + start;
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = s[i];
    if (c < 0x80) {
      *o++ = static_cast<unsigned char>(c);
      continue;
    }
    if (c < 0x800) {
      *o++ = static_cast<unsigned char>(0xC0 | c >> 6);
      *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        // For the pair D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0
        // 9F 98 80. The ++i consumes the second half.
        c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        // A pair takes two units and four bytes, within the 3 * n reserved.
        *o++ = static_cast<unsigned char>(0xF0 | c >> 18);
        *o++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        continue;
      }
      c = 0xFFFD;
    }
    *o++ = static_cast<unsigned char>(0xE0 | c >> 12);
    *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  }
  out.truncate(reinterpret_cast<char*>(o) - out.data());
}

// Output-only stream over an atomic file writer.
class TAtomicWriteStream : public TStream {
 public:
  explicit TAtomicWriteStream(TAtomicFileWriter& writer) : FWriter(writer) {}
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* buffer, int64_t count) override
  {
    FWriter.Write(buffer, count);
    return count;
  }
  // Accepts just the seeks that leave the writing place at the end, and returns the number of
  // bytes written. Others raise, since bytes already handed to the writer cannot be revisited.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override
  {
    if ((origin == soCurrent || origin == soEnd) && offset == 0) return FWriter.Size();
    if (origin == soBeginning && offset == FWriter.Size()) return offset;
    throw EStreamError(QStringLiteral("Stream seek not supported"));
  }

 private:
  TAtomicFileWriter& FWriter;
};

}  // namespace

// ---- exception and text functions ------------------------------------------

TvlxInvalidXMLException::TvlxInvalidXMLException() : Exception(QStringLiteral("Invalid file format")) {}

TvlxInvalidXMLException::TvlxInvalidXMLException(const QString& Detail)
    : Exception(QStringLiteral("Invalid file format: ") + Detail)
{
}

bool TvlxInvalidXMLException::InheritsFrom(const QString& name) const
{
  return name.compare(QLatin1String("TvlxInvalidXMLException"), Qt::CaseInsensitive) == 0 ||
         Exception::InheritsFrom(name);
}

QString vlxEscapeXMLText(const QString& Text)
{
  // "&quot;" in a value is taken whole as one '"'.
  const QString text = Text.contains(QLatin1String("&quot;"))
                           ? QString(Text).replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                           : Text;
  return XmlEscapeText(text, {.NumericReferences = true, .LineFeedReference = true, .ReturnReference = true});
}

// Works in one pass and never reads its output again, so "&amp;lt;" becomes "&lt;" and not "<". An
// unknown entity, or an ampersand as the last character, stays as it is.
QString vlxUnescapeXMLText(const QString& Text)
{
  const qsizetype n = Text.size();
  qsizetype amp = Text.indexOf(QLatin1Char('&'));
  if (amp < 0 || amp >= n - 1) return Text;
  const QChar* p = Text.constData();
  const qsizetype lastSemicolon = Text.lastIndexOf(QLatin1Char(';'));
  QString out;
  out.reserve(n);
  out.append(p, amp);
  qsizetype i = amp;
  while (i < n) {
    const QChar c = p[i];
    if (c != QLatin1Char('&') || i == n - 1) {
      out += c;
      ++i;
      continue;
    }
    const QStringView rest(p + i, n - i);
    if (p[i + 1] == QLatin1Char('#')) {
      // The reference runs to the next ";" after "&#" and one character.
      // Digits are read up to the first other character; only when that is
      // not the ";" is the ";" searched (once, as the error follows), so
      // the reading stays linear in the text.
      qsizetype end = i + 2;
      char32_t code = 0;
      while (end < n && p[end] >= QLatin1Char('0') && p[end] <= QLatin1Char('9')) {
        // The test stops the growth just above the limit, at 0x10FFFF * 10 + 9 at most. That fits
        // in 32 bits, so a long row of digits cannot wrap round to a valid code.
        if (code <= 0x10FFFF) code = code * 10 + char32_t(p[end].unicode() - '0');
        ++end;
      }
      const bool closed = end > i + 2 && end < n && p[end] == QLatin1Char(';');
      if (!closed && lastSemicolon < i + 3) {  // no end of the reference: the text stays as it is
        out += c;
        ++i;
        continue;
      }
      const qsizetype semi = closed ? end : Text.indexOf(QLatin1Char(';'), i + 3);
      const QStringView digits(p + i + 2, semi - i - 2);
      // So "&#65;" gives 'A', while "&#x41;" raises, because x is not a decimal digit.
      if (!closed || code > 0x10FFFF)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(digits));
      if (code > 0xFFFF) {
        out += QChar(QChar::highSurrogate(code));
        out += QChar(QChar::lowSurrogate(code));
      } else {
        out += QChar(char16_t(code));
      }
      i = semi + 1;
    } else if (rest.startsWith(u"&quot;")) {
      out += QLatin1Char('"');
      i += 6;
    } else if (rest.startsWith(u"&amp;")) {
      out += QLatin1Char('&');
      i += 5;
    } else if (rest.startsWith(u"&lt;")) {
      out += QLatin1Char('<');
      i += 4;
    } else if (rest.startsWith(u"&gt;")) {
      out += QLatin1Char('>');
      i += 4;
    } else if (rest.startsWith(u"&apos;")) {
      out += QLatin1Char('\'');
      i += 6;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

QString vlxValueToXMLText(const Variant& Value)
{
  switch (Value.VarType()) {
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
    case varUInt64:
      return Value.AsString();
    case varSingle:
    case varDouble:
      return FloatToStrF(Value.AsDouble(), ffGeneral, 15, 0);
    case varCurrency:
      // Currency comes as a whole number of ten-thousandths: 12500 gives 1.25.
      return FloatToStrF(Extended(Value.AsCurrencyScaled()) / 10000, ffGeneral, 15, 0);
    case varDate:
      return DateToStr(Value.AsDate());
    case varOleStr:
    case varString:
    case varUString:
      return vlxEscapeXMLText(Value.AsString());
    case varBoolean:
      return Value.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    default:
      return QString();
  }
}

// ---- TvlxXMLItem ------------------------------------------------------------

TvlxXMLItem::TvlxXMLItem() = default;

// Clear frees the children, then Detach takes the item out of its parent's list, so deleting an
// item directly leaves no dangling pointer there.
TvlxXMLItem::~TvlxXMLItem()
{
  Clear();
  Detach();
}

// Unlinks without freeing: afterwards the caller owns the item. Relies on the rule that an item
// with FParent set stands in that parent's FItems.
void TvlxXMLItem::Detach()
{
  if (!FParent) return;
  FParent->Touch();
  auto& siblings = *FParent->FItems;
  const auto it = std::find(siblings.rbegin(), siblings.rend(), this);
  if (it != siblings.rend()) siblings.erase(std::next(it).base());
  FParent = nullptr;
}

// Frees the children but keeps the item's name, text and offset, so an unloadable item can be
// loaded again.
void TvlxXMLItem::Clear()
{
  if (FItems) {
    Touch();
    // The whole subtree is collected first and freed item by item: its
    // depth costs no native stack, and no child searches its parent's list.
    std::vector<TvlxXMLItem*> doomed = std::move(*FItems);
    FItems.reset();
    // The vector grows while it is walked, so the loop goes by index; an insert could invalidate
    // an iterator.
    for (std::size_t i = 0; i < doomed.size(); ++i) {
      TvlxXMLItem* item = doomed[i];
      // With FParent and FItems null, the destructor's own Clear and Detach find nothing to do, so
      // delete does not recurse.
      item->FParent = nullptr;
      if (item->FItems) {
        doomed.insert(doomed.end(), item->FItems->begin(), item->FItems->end());
        item->FItems.reset();
      }
    }
    for (TvlxXMLItem* item : doomed)
      delete item;
  }
  if (FUnloadable) FLoaded = false;
}

namespace {

[[noreturn]] void raiseTooDeep()
{
  throw EInvalidOperation(
      QStringLiteral("XML items cannot nest deeper than %1 levels").arg(TvlxXMLItem::MaxDepth));
}

}  // namespace

TvlxXMLItem* TvlxXMLItem::Add()
{
  // Levels stay below MaxDepth. The check stands before the allocation, so a refusal changes
  // nothing.
  if (FLevel + 1 >= MaxDepth) raiseTooDeep();
  auto* item = new TvlxXMLItem;
  if (!FItems) FItems = std::make_unique<std::vector<TvlxXMLItem*>>();
  FItems->push_back(item);
  item->FParent = this;
  item->FLevel = std::uint16_t(FLevel + 1);
  Touch();
  return item;
}

TvlxXMLItem* TvlxXMLItem::Add(const QString& Name)
{
  TvlxXMLItem* item = Add();
  item->FName = Name;
  return item;
}

// Takes Item over from its present parent, if it has one, and appends it. Both checks come before
// Detach, so a refused move leaves both trees unchanged.
void TvlxXMLItem::AddItem(TvlxXMLItem* Item)
{
  // The ancestors are fewer than MaxDepth, so this walk is bounded.
  for (const TvlxXMLItem* p = this; p; p = p->FParent)
    if (p == Item)
      throw EInvalidOperation(
          QStringLiteral("An XML item cannot become a child of itself or of its descendant"));
  // The moved subtree's height decides whether it fits; then it takes its
  // new levels. Both walks use explicit stacks.
  const int base = FLevel + 1;
  std::vector<std::pair<TvlxXMLItem*, int>> stack{{Item, base}};
  while (!stack.empty()) {
    const auto [node, level] = stack.back();
    stack.pop_back();
    // Moving a parent with one child under an item of level 3 would give them levels 4 and 5, and
    // both must be below MaxDepth.
    if (level >= MaxDepth) raiseTooDeep();
    if (node->FItems)
      for (TvlxXMLItem* child : *node->FItems)
        stack.emplace_back(child, level + 1);
  }
  Item->Detach();
  stack.emplace_back(Item, base);
  while (!stack.empty()) {
    const auto [node, level] = stack.back();
    stack.pop_back();
    node->FLevel = std::uint16_t(level);
    if (node->FItems)
      for (TvlxXMLItem* child : *node->FItems)
        stack.emplace_back(child, level + 1);
  }
  if (!FItems) FItems = std::make_unique<std::vector<TvlxXMLItem*>>();
  FItems->push_back(Item);
  Item->FParent = this;
  // A moved subtree is written again wherever it is unloaded next.
  Item->FModified = true;
  Touch();
}

// Appends, then rotates the last element into place: X at 1 in a, b, c gives a, b, c, X and then
// a, X, b, c. Index may equal the former count, which leaves the item at the end.
void TvlxXMLItem::InsertItem(int Index, TvlxXMLItem* Item)
{
  AddItem(Item);
  auto& items = *FItems;
  if (Index < 0 || std::size_t(Index) >= items.size())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  std::rotate(items.begin() + Index, items.end() - 1, items.end());
}

// Marks the subtree as equal to its stored copy. LoadItem calls it after reading, since UnloadItem
// skips the writing only when FModified is false.
void TvlxXMLItem::MarkStored()
{
  std::vector<TvlxXMLItem*> stack{this};
  while (!stack.empty()) {
    TvlxXMLItem* item = stack.back();
    stack.pop_back();
    item->FModified = false;
    if (item->FItems) stack.insert(stack.end(), item->FItems->begin(), item->FItems->end());
  }
}

TvlxXMLItem* TvlxXMLItem::GetItem(int Index) const
{
  if (Index < 0 || Index >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return (*FItems)[std::size_t(Index)];
}

int TvlxXMLItem::Find(const QString& Name) const
{
  for (int i = 0; i < Count(); ++i)
    if (SameName((*FItems)[std::size_t(i)]->FName, Name)) return i;
  return -1;
}

// Never returns null: a missing child is added at the end, so a mere lookup can change the tree.
// Find has no such effect.
TvlxXMLItem* TvlxXMLItem::FindItem(const QString& Name)
{
  const int i = Find(Name);
  return i >= 0 ? GetItem(i) : Add(Name);
}

int TvlxXMLItem::IndexOf(const TvlxXMLItem* Item) const
{
  if (!FItems) return -1;
  const auto it = std::find(FItems->begin(), FItems->end(), Item);
  return it == FItems->end() ? -1 : int(it - FItems->begin());
}

TvlxXMLItem* TvlxXMLItem::Root()
{
  TvlxXMLItem* item = this;
  while (item->FParent)
    item = item->FParent;
  return item;
}

// Keeps the number in 40 bits, 8 high and 32 low: 0x100000005 is stored as 1 and 5. A larger value
// raises instead of being cut.
void TvlxXMLItem::SetOffset(std::int64_t Value)
{
  if (Value < 0 || Value > kMaxOffset)
    throw ERangeError(QStringLiteral("XML item offset %1 out of range").arg(Value));
  FHiOffset = std::uint8_t(Value >> 32);
  FLoOffset = std::uint32_t(Value);
}

// Looks for the name with =" after it in the raw text, at its start or behind a blank. This relies
// on the form that CanonicalAttributes and SetProp produce: double quotes and no blanks round '='.
// For b in ab="1" b="2", the b at 1 is passed over and 7 returned.
qsizetype TvlxXMLItem::PropStart(const QString& Name) const
{
  const qsizetype n = Name.size();
  const qsizetype len = FText.size();
  const QChar* t = FText.constData();
  const QChar* name = Name.constData();
  for (qsizetype i = 0; i + n + 2 <= len; ++i) {
    if (i > 0 && t[i - 1] != QLatin1Char(' ')) continue;
    if (t[i + n] != QLatin1Char('=') || t[i + n + 1] != QLatin1Char('"')) continue;
    if (SameName(QStringView(t + i, n), QStringView(name, n))) return i;
  }
  return -1;
}

bool TvlxXMLItem::PropExists(const QString& Name) const
{
  return PropStart(Name) >= 0;
}

// An absent attribute and an empty one both give an empty string; PropExists tells them apart. A
// value without a closing quote runs to the end of the text.
QString TvlxXMLItem::GetProp(const QString& Name) const
{
  const qsizetype start = PropStart(Name);
  if (start < 0) return QString();
  const qsizetype valueStart = start + Name.size() + 2;
  qsizetype end = FText.indexOf(QLatin1Char('"'), valueStart);
  if (end < 0) end = FText.size();
  return vlxUnescapeXMLText(FText.mid(valueStart, end - valueStart));
}

// Rebuilds the text around the range from at to after. An existing attribute is replaced where it
// stands; for a new one both equal the size, so it goes to the end. Setting a to 5 in a="1" b="2"
// gives a="5" b="2".
void TvlxXMLItem::SetProp(const QString& Name, const QString& Value)
{
  const qsizetype start = PropStart(Name);
  qsizetype at = FText.size(), after = FText.size();
  if (start >= 0) {
    at = start;
    const qsizetype close = FText.indexOf(QLatin1Char('"'), start + Name.size() + 2);
    after = close < 0 ? FText.size() : close + 1;
  }
  const QString escaped = vlxEscapeXMLText(Value);
  QString text;
  text.reserve(FText.size() - (after - at) + Name.size() + escaped.size() + 4);
  text.append(FText.constData(), at);
  if (at > 0 && FText[at - 1] != QLatin1Char(' ')) text += QLatin1Char(' ');
  text += Name;
  text += u"=\"";
  text += escaped;
  text += QLatin1Char('"');
  text.append(FText.constData() + after, FText.size() - after);
  FText = std::move(text);
  Touch();
}

void TvlxXMLItem::DeleteProp(const QString& Name)
{
  if (PropStart(Name) < 0) return;
  SetProp(Name, QString());
  const qsizetype start = PropStart(Name);
  // Emptying the value first gives a known length. Deleting a from a="1" b="2" passes through a=""
  // b="2" and removes 1 + 4 characters, leaving b="2". For the last attribute, remove stops at the
  // end of the text.
  FText.remove(start, Name.size() + 4);  // name="" and the character after it
  Touch();
}

// ---- TvlxXMLReader ----------------------------------------------------------

struct TvlxXMLReader::NameCache {
  // With std::equal_to<>, is_transparent lets find take a string_view, so looking a name up needs
  // no temporary std::string.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, QString, Hash, std::equal_to<>> names;
};

// FBufStart is the stream offset of FBuffer[0], so the reading place is FBufStart + FBufPos. The
// size is taken once; data appended later is not seen.
TvlxXMLReader::TvlxXMLReader(TStream& Stream)
    : FStream(Stream), FBuffer(new char[kBufferSize]), FNames(std::make_unique<NameCache>())
{
  FBufStart = FStream.Position();
  FSize = FStream.Size();
}

// Fill reads ahead by whole blocks; this puts the stream back to the place the reader has reached,
// so that the next user starts there.
TvlxXMLReader::~TvlxXMLReader()
{
  try {
    FStream.SetPosition(Position());
  } catch (const Exception&) {
    // The stream cannot seek back; nothing more can be done while unwinding.
  }
}

void TvlxXMLReader::SetPosition(std::int64_t Value)
{
  FStream.SetPosition(Value);
  FBufStart = Value;
  FBufPos = FBufEnd = 0;
}

void TvlxXMLReader::RaiseException()
{
  throw TvlxInvalidXMLException();
}

// Attributes can change while the children are unloaded, and ReadRootItem overwrites FText with
// the stored ones, so the saved text is put back on both paths. On failure Clear removes the
// children read so far and leaves an unloadable item marked as unloaded, ready for another try.
void TvlxXMLReader::ReadDeferredItem(TStream& Stream, TvlxXMLItem* Item)
{
  const QString text = Item->FText;
  try {
    TvlxXMLReader reader(Stream);
    reader.SetPosition(Item->Offset());
    reader.ReadRootItem(Item, true);
  } catch (...) {
    Item->Clear();
    Item->FText = text;
    throw;
  }
  Item->FText = text;
  Item->FLoaded = true;
}

bool TvlxXMLReader::Fill()
{
  // Advances past the block just used up, so Fill may be called only when FBufPos has reached
  // FBufEnd. Calling it again at the end of the data adds 0.
  FBufStart += FBufEnd;
  FBufPos = FBufEnd = 0;
  if (FBufStart >= FSize) return false;
  // The position is set each time because LineAt or another user of the stream may have moved it.
  FStream.SetPosition(FBufStart);
  const std::int64_t n = FStream.Read(FBuffer.get(), std::min<std::int64_t>(kBufferSize, FSize - FBufStart));
  if (n <= 0) return false;
  FBufEnd = int(n);
  return true;
}

void TvlxXMLReader::SkipComment()
{
  // A comment ends at "-->". One that ends with "--->" does not end there,
  // and skipping on to a later "-->" would drop the elements in between
  // unseen: such a document is refused.
  int dashes = 0;
  for (;;) {
    if (FBufPos >= FBufEnd && !Fill()) RaiseException();
    const char c = FBuffer[FBufPos++];
    if (c == '-') {
      // 3 stands for three or more, which is enough for the tests. The dashes of the opening "!--"
      // are not counted, so a '>' right after it does not end the comment.
      dashes = std::min(dashes + 1, 3);
    } else if (c == '>' && dashes == 2) {
      return;
    } else if (c == '>' && dashes > 2) {
      RaiseException();
    } else {
      dashes = 0;
    }
  }
}

// Leaves the bytes between '<' and '>' in FTag. Returns false when the data ends outside a tag; an
// end inside a tag or a comment raises.
bool TvlxXMLReader::ReadTagBytes()
{
  for (;;) {
    FTag.clear();
    // Outside a tag: everything up to the next "<" is skipped.
    for (;;) {
      if (FBufPos >= FBufEnd && !Fill()) return false;
      const char* b = FBuffer.get();
      const void* lt = std::memchr(b + FBufPos, '<', std::size_t(FBufEnd - FBufPos));
      if (lt) {
        FBufPos = int(static_cast<const char*>(lt) - b) + 1;
        FTagStart = FBufStart + FBufPos - 1;
        break;
      }
      FBufPos = FBufEnd;
    }
    // Inside a tag: bytes up to the next ">" outside quotes; a tag that
    // begins "!--" is a comment, skipped up to "-->".
    bool comment = false;
    FQuote = 0;
    for (;;) {
      if (FBufPos >= FBufEnd && !Fill()) RaiseException();
      const char* b = FBuffer.get();
      // The first three bytes are taken singly, so that "!--" is noticed before a '>' or a quote
      // within the comment is treated as part of a tag.
      if (FTag.size() < 3) {
        const char c = b[FBufPos++];
        if (c == '>') return true;
        if (c == '<') RaiseException();
        FTag.push_back(c);
        if (FTag.size() == 3 && FTag == "!--") {
          SkipComment();
          comment = true;
          break;
        }
        continue;
      }
      // A quoted attribute value may hold '>' (XML allows it there, not
      // '<').
      int i = FBufPos;
      for (; i < FBufEnd; ++i) {
        const char c = b[i];
        if (FQuote) {
          if (c == FQuote) FQuote = 0;
          if (c == '<') break;
        } else if (c == '>' || c == '<') {
          break;
        } else if (c == '"' || c == '\'') {
          FQuote = c;
        }
      }
      FTag.append(b + FBufPos, std::size_t(i - FBufPos));
      if (i < FBufEnd) {
        FBufPos = i + 1;
        if (b[i] == '<') RaiseException();
        return true;
      }
      FBufPos = FBufEnd;
    }
    if (!comment) return true;
  }
}

namespace {

bool isXmlBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

// The results point into FTag and hold until the next ReadTagBytes. The tag item a="1" gives the
// name item and the text a="1"; a tag that begins with a blank gets an empty name, which
// ReadRootItem refuses.
void TvlxXMLReader::SplitTag(const char*& name, qsizetype& nameLen, const char*& text,
                             qsizetype& textLen) const
{
  const char* s = FTag.data();
  qsizetype len = qsizetype(FTag.size());
  while (len > 0 && isXmlBlank(s[len - 1]))
    --len;
  name = s;
  nameLen = 0;
  while (nameLen < len && !isXmlBlank(s[nameLen]))
    ++nameLen;
  text = s + nameLen;
  textLen = len - nameLen;
  while (textLen > 0 && isXmlBlank(*text)) {
    ++text;
    --textLen;
  }
}

// Brings attributes to the form PropStart searches, with double quotes and no blanks round '='.
// The result points into FTag or, once something was rewritten, into FAttributes, and is
// overwritten by later tags.
void TvlxXMLReader::CanonicalAttributes(const char*& text, qsizetype& textLen)
{
  // A text without '=' is no attribute list but an item's own text (the
  // tree's lists of values keep theirs so): kept as it is.
  if (!std::memchr(text, '=', std::size_t(textLen))) return;
  // First as written by our own writer, which needs no copy; from the
  // first difference on, the pairs are rewritten.
  const char* const end = text + textLen;
  const char* p = text;
  bool copying = false;
  const auto fail = [&](const char* What) {
    throw TvlxInvalidXMLException(
        QStringLiteral("line %1: %2").arg(LineAt(FTagStart)).arg(QLatin1String(What)));
  };
  while (p < end) {
    const char* const pairStart = p;
    const char* name = p;
    while (p < end && !isXmlBlank(*p) && *p != '=' && *p != '"' && *p != '\'')
      ++p;
    const char* const nameEnd = p;
    if (nameEnd == name) fail("an attribute without a name");
    while (p < end && isXmlBlank(*p))
      ++p;
    if (p == end || *p != '=') fail("an attribute without a value");
    ++p;
    while (p < end && isXmlBlank(*p))
      ++p;
    if (p == end || (*p != '"' && *p != '\'')) fail("an attribute value without quotes");
    const char quote = *p++;
    const char* const value = p;
    const void* close = std::memchr(p, quote, std::size_t(end - p));
    if (!close) fail("an attribute value without its closing quote");
    p = static_cast<const char*>(close) + 1;
    const char* const valueEnd = p - 1;
    if (p < end && !isXmlBlank(*p)) fail("attributes without a blank between them");
    // The first comparison says that a single character, the '=', stands between name and quote. A
    // trailing blank, as a="1" / leaves once the '/' is cut, also counts as a difference.
    const bool plain = quote == '"' && nameEnd + 1 == value - 1 && *nameEnd == '=' &&
                       (p == end || (*p == ' ' && p + 1 < end && !isXmlBlank(p[1])));
    if (!plain && !copying) {
      copying = true;
      FAttributes.assign(text, std::size_t(pairStart - text));
    }
    if (copying) {
      if (!FAttributes.empty()) FAttributes += ' ';
      FAttributes.append(name, std::size_t(nameEnd - name));
      FAttributes += "=\"";
      for (const char* c = value; c < valueEnd; ++c) {
        // A value in single quotes may hold '"', which would end it early in the new form: 'a"b'
        // becomes "a&#34;b", and vlxUnescapeXMLText turns it back.
        if (*c == '"')
          FAttributes += "&#34;";
        else
          FAttributes += *c;
      }
      FAttributes += '"';
    }
    while (p < end && isXmlBlank(*p))
      ++p;
  }
  if (copying) {
    text = FAttributes.data();
    textLen = qsizetype(FAttributes.size());
  }
}

// Counts the line feeds before Pos, so the first line is 1. It moves the stream but not the
// buffer, which Fill allows for by setting the position itself.
std::int64_t TvlxXMLReader::LineAt(std::int64_t Pos)
{
  std::int64_t line = 1;
  char buffer[kBufferSize];
  FStream.SetPosition(0);
  for (std::int64_t at = 0; at < Pos;) {
    const std::int64_t n = FStream.Read(buffer, std::min<std::int64_t>(kBufferSize, Pos - at));
    if (n <= 0) break;
    line += std::count(buffer, buffer + n, '\n');
    at += n;
  }
  return line;
}

// Copies of a QString share their data, so a cached name costs no new allocation. Names outside
// ASCII are read in the ANSI code page, as AppendName writes them, while attribute text goes
// through DecodeText.
QString TvlxXMLReader::InternName(const char* name, qsizetype len)
{
  const std::string_view key(name, std::size_t(len));
  const auto it = FNames->names.find(key);
  if (it != FNames->names.end()) return it->second;
  QString value = isAscii(name, len) ? QString::fromLatin1(name, len) : AnsiToText(QByteArray(name, len));
  if (FNames->names.size() < kMaxCachedNames) FNames->names.emplace(std::string(key), value);
  return value;
}

// ASCII bytes mean the same in both encodings, so the ANSI conversion is needed just for
// old-format text with other bytes. References stay escaped.
QString TvlxXMLReader::DecodeText(const char* text, qsizetype len) const
{
  if (len == 0) return QString();
  if (FOldFormat && !isAscii(text, len)) return AnsiToText(QByteArray(text, len));
  return QString::fromUtf8(text, len);
}

void TvlxXMLReader::ReadHeader()
{
  if (!ReadTagBytes()) RaiseException();
  const char *name, *text;
  qsizetype nameLen, textLen;
  SplitTag(name, nameLen, text, textLen);
  if (nameLen < 4 || std::memcmp(name, "?xml", 4) != 0) RaiseException();
  const std::string_view attributes(text, std::size_t(textLen));
  const std::size_t version = attributes.find("version=");
  if (version != std::string_view::npos) {
    // The three characters after the opening quote.
    const std::size_t start = std::min(attributes.size(), version + 9);
    // The start lies 9 after the match, 8 for "version=" and 1 for the quote, so version="1.0"
    // yields 1.0. It is capped at the size because substr throws beyond it.
    const std::string_view value = attributes.substr(start, 3);
    FOldFormat = value == "1.0" && attributes.find("standalone=") == std::string_view::npos;
  }
}

// Reads one element with its descendants and stops at its end tag; what follows stays unread. The
// first element fills Item itself, later ones become children through Add. With ReadChildren
// false, the content of elements bearing the load marker stays in the stream.
void TvlxXMLReader::ReadRootItem(TvlxXMLItem* Item, bool ReadChildren)
{
  // Open elements, innermost last; `item` is null inside a subtree that is
  // left in the stream, whose tags are only checked.
  struct Frame {
    TvlxXMLItem* item;
    QString name;
  };
  std::vector<Frame> open;
  for (;;) {
    // Lies at or before the '<'. Reading again from there skips to the same tag, so it serves as
    // the item's offset.
    const std::int64_t tagPos = Position();
    // The buffer of a huge tag is not held on to while the rest is read.
    if (FTag.capacity() > kLargeTag) std::string().swap(FTag);
    // The end of the data before the root element is closed is a truncated
    // document.
    if (!ReadTagBytes()) RaiseException();
    const char *name, *text;
    qsizetype nameLen, textLen;
    SplitTag(name, nameLen, text, textLen);
    if (nameLen == 0) RaiseException();
    if (name[0] == '/') {
      if (open.empty() || !SameName(InternName(name + 1, nameLen - 1), open.back().name)) RaiseException();
      open.pop_back();
      if (open.empty()) return;
      continue;
    }
    bool complete = false;
    // The slash hangs on the name in a tag like br/ and on the text in a b="1"/, so both ends are
    // looked at.
    if (name[nameLen - 1] == '/') {
      --nameLen;
      complete = true;
    }
    if (textLen > 0 && text[textLen - 1] == '/') {
      --textLen;
      complete = true;
    }
    CanonicalAttributes(text, textLen);
    // The sum is the level the new element would get. It is checked for skipped elements too, so a
    // document nested too deep is refused at load and not when a deferred item is opened.
    if (Item->FLevel + open.size() >= std::size_t(MaxDepth)) RaiseException();
    const QString elementName = InternName(name, nameLen);
    if (!open.empty() && !open.back().item) {
      if (!complete) open.push_back({nullptr, elementName});
      continue;
    }
    TvlxXMLItem* item = open.empty() ? Item : open.back().item->Add();
    item->FName = elementName;
    item->FText = DecodeText(text, textLen);
    if (complete) {
      if (open.empty()) return;
      continue;
    }
    // The marker leaves FText in either case, since removeLoadMarker runs before ReadChildren is
    // tested; WriteOpenTag adds it again for unloadable items.
    if (removeLoadMarker(item->FText) && !ReadChildren) {
      item->Clear();
      item->SetOffset(tagPos);
      item->FUnloadable = true;
      item->FLoaded = false;
      item->FDeferredIn = TvlxXMLItem::TDeferredIn::Source;
      open.push_back({nullptr, elementName});
    } else {
      open.push_back({item, elementName});
    }
  }
}

// ---- TvlxXMLWriter ----------------------------------------------------------

TvlxXMLWriter::TvlxXMLWriter(TStream& Stream) : FStream(Stream)
{
  FBuffer.reserve(2 * kBufferSize);
}

TvlxXMLWriter::~TvlxXMLWriter() = default;

void TvlxXMLWriter::Flush()
{
  if (FBuffer.isEmpty()) return;
  FStream.WriteBuffer(FBuffer.constData(), FBuffer.size());
  FBuffer.resize(0);
}

void TvlxXMLWriter::EndLine()
{
  if (FAutoIndent) FBuffer += "\r\n";
  if (FBuffer.size() > kBufferSize) Flush();
}

void TvlxXMLWriter::AppendText(const QString& Text)
{
  appendUtf8(FBuffer, Text);
}

// Counterpart of InternName: one unit outside ASCII sends the whole name through the ANSI code
// page.
void TvlxXMLWriter::AppendName(const QString& Name)
{
  const char16_t* s = reinterpret_cast<const char16_t*>(Name.constData());
  for (qsizetype i = 0; i < Name.size(); ++i) {
    if (s[i] >= 0x80) {
      FBuffer += TextToAnsi(Name);
      return;
    }
  }
  const qsizetype start = FBuffer.size();
  FBuffer.resize(start + Name.size());
  for (qsizetype i = 0; i < Name.size(); ++i)
    FBuffer[start + i] = char(s[i]);
}

void TvlxXMLWriter::WriteHeader()
{
  FBuffer += "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";
  EndLine();
}

// Text must be escaped already, as it is merely encoded here. The blank test copes with the
// leading blank that removeLoadMarker can leave.
void TvlxXMLWriter::BeginTag(const QString& Name, const QString& Text, int Level)
{
  if (FAutoIndent) FBuffer.append(Level, ' ');
  FBuffer += '<';
  AppendName(Name);
  if (!Text.isEmpty()) {
    if (Text[0] != QLatin1Char(' ')) FBuffer += ' ';
    AppendText(Text);
  }
}

void TvlxXMLWriter::WriteStartElement(const QString& Name, const QString& Text, bool HasChildren, int Level)
{
  BeginTag(Name, Text, Level);
  FBuffer += HasChildren ? ">" : "/>";
  EndLine();
}

void TvlxXMLWriter::WriteEndElement(const QString& Name, int Level)
{
  if (FAutoIndent) FBuffer.append(Level, ' ');
  FBuffer += "</";
  AppendName(Name);
  FBuffer += '>';
  EndLine();
}

// With children the tag is left open and the caller owes the end tag; without them the element is
// complete here. Children take precedence over a value.
void TvlxXMLWriter::WriteOpenTag(const TvlxXMLItem* Item, int Level)
{
  BeginTag(Item->FName, Item->FText, Level);
  if (Item->FUnloadable) FBuffer += " ld=\"0\"";
  if (Item->Count() > 0) {
    FBuffer += '>';
  } else if (!Item->FValue.isEmpty()) {
    FBuffer += '>';
    AppendText(Item->FValue);
    FBuffer += "</";
    AppendName(Item->FName);
    FBuffer += '>';
  } else {
    FBuffer += "/>";
  }
  EndLine();
}

void TvlxXMLWriter::WriteRootItem(TvlxXMLItem* RootItem)
{
  // The tree is walked with an explicit stack. An unloaded item is read
  // back from its stream when entered and dropped again when left (or when
  // writing fails), innermost first.
  struct Frame {
    TvlxXMLItem* Item;
    int Next;       // the next child to write
    int Indent;     // the element's indent
    bool Deferred;  // read back for this write
    bool Expanded;  // children supplied for this write
  };
  // Children supplied by OnExpandItem go again; the item keeps its marks.
  const auto dropExpanded = [](TvlxXMLItem* Item) {
    const bool modified = Item->FModified;
    std::vector<TvlxXMLItem*> children = std::move(*Item->FItems);
    Item->FItems.reset();
    for (TvlxXMLItem* child : children) {
      child->FParent = nullptr;
      delete child;
    }
    Item->FModified = modified;
  };
  std::vector<Frame> open;
  const auto enter = [&](TvlxXMLItem* Item, int Indent) {
    if (open.size() >= std::size_t(TvlxXMLItem::MaxDepth)) raiseTooDeep();
    TStream* deferred = nullptr;
    if (Item->FUnloadable && !Item->FLoaded) {
      if (Item->FDeferredIn == TvlxXMLItem::TDeferredIn::Source)
        deferred = FSourceStream;
      else if (Item->FDeferredIn == TvlxXMLItem::TDeferredIn::TempStore)
        deferred = FTempStream;
    }
    if (deferred) TvlxXMLReader::ReadDeferredItem(*deferred, Item);
    bool expanded = false;
    try {
      // OnExpandItem is asked just for items that have no children and were not read back; its
      // answer counts only when it returns true and has added some.
      expanded = !deferred && Item->Count() == 0 && OnExpandItem && OnExpandItem(Item) && Item->Count() > 0;
      WriteOpenTag(Item, Indent);
    } catch (...) {
      if (deferred) Item->Clear();
      if (Item->Count() > 0 && expanded) dropExpanded(Item);
      throw;
    }
    // An item goes on the stack only with children, as its end tag is still to come; otherwise
    // WriteOpenTag has closed it.
    if (Item->Count() > 0)
      open.push_back({Item, 0, Indent, deferred != nullptr, expanded});
    else if (deferred)
      Item->Clear();
  };
  try {
    enter(RootItem, 0);
    while (!open.empty()) {
      Frame& top = open.back();
      if (top.Next < top.Item->Count()) {
        // Next moves on before enter is called, because enter may grow the vector and leave top
        // dangling.
        TvlxXMLItem* child = top.Item->GetItem(top.Next++);
        enter(child, FAutoIndent ? top.Indent + 2 : 0);
        continue;
      }
      WriteEndElement(top.Item->FName, top.Indent);
      const Frame done = top;
      open.pop_back();
      if (done.Deferred) done.Item->Clear();
      if (done.Expanded) dropExpanded(done.Item);
    }
  } catch (...) {
    // Innermost first, since clearing an outer item deletes the inner ones that the frames after
    // it point to.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
      if (it->Deferred) it->Item->Clear();
      if (it->Expanded) dropExpanded(it->Item);
    }
    throw;
  }
  Flush();
}

// ---- TvlxXMLDocument --------------------------------------------------------

TvlxXMLDocument::TvlxXMLDocument() : FRoot(std::make_unique<TvlxXMLItem>()) {}

TvlxXMLDocument::~TvlxXMLDocument()
{
  FRoot.reset();
  DropTempStore();
}

void TvlxXMLDocument::Clear()
{
  FRoot->Clear();
  DropTempStore();
}

void TvlxXMLDocument::Load(TStream& Stream, bool AllowPartialLoading)
{
  FRoot->Clear();
  FRoot->SetOffset(0);
  FRoot->FText.clear();
  FRoot->FValue.clear();
  FRoot->FUnloadable = false;
  FRoot->FLoaded = true;
  FRoot->FDeferredIn = TvlxXMLItem::TDeferredIn::None;
  FOldVersion = false;
  TvlxXMLReader reader(Stream);
  reader.ReadHeader();
  FOldVersion = reader.OldFormat();
  reader.ReadRootItem(FRoot.get(), !AllowPartialLoading);
}

// The caller keeps this stream, so no item may stay deferred in it.
void TvlxXMLDocument::LoadFromStream(TStream& Stream)
{
  DropTempStore();
  Load(Stream, false);
}

void TvlxXMLDocument::LoadFromStream(std::unique_ptr<TStream> Stream, bool AllowPartialLoading)
{
  DropTempStore();
  if (!AllowPartialLoading) {
    Load(*Stream, false);
    return;
  }
  // The document holds the stream from now on, also when reading fails, so
  // that what was read stays consistent.
  FSourceStream = std::move(Stream);
  Load(*FSourceStream, true);
}

void TvlxXMLDocument::SaveToStream(TStream& Stream)
{
  SaveToStream(Stream, nullptr);
}

void TvlxXMLDocument::SaveToStream(TStream& Stream, const std::function<bool(TvlxXMLItem*)>& ExpandItem)
{
  TvlxXMLWriter writer(Stream);
  writer.OnExpandItem = ExpandItem;
  writer.SetTempStream(FTempStream.get());
  writer.SetSourceStream(FSourceStream.get());
  writer.SetAutoIndent(FAutoIndent);
  writer.WriteHeader();
  writer.WriteRootItem(FRoot.get());
}

void TvlxXMLDocument::LoadFromFile(const QString& FileName)
{
  LoadFromStream(std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite), true);
}

// The order matters: deferred items are read from the old streams during the write, so these are
// dropped after Commit, and loading again gives offsets in the new file. Pointers to items below
// the root are invalid afterwards.
void TvlxXMLDocument::SaveToFile(const QString& FileName)
{
  {
    TAtomicFileWriter file(FileName);
    TAtomicWriteStream stream(file);
    SaveToStream(stream);
    file.Commit();
  }
  DropTempStore();
  LoadFromFile(FileName);
}

// Does nothing when the store is open. FTempFileCreated is set before the stream is opened, so
// DropTempStore deletes the file even when opening fails.
void TvlxXMLDocument::OpenTempStore()
{
  if (FTempStream) return;
  const QString folder = !FTempDir.isEmpty() && DirectoryExists(FTempDir) ? FTempDir : GetTempPath();
  FTempFile = CreateTempFile(folder, QStringLiteral("vl"));
  FTempFileCreated = true;
  FTempStream = std::make_unique<TFileStream>(FTempFile, fmCreate);
}

// The stream is closed before its file is deleted, as Windows normally refuses to delete an open
// file. Offsets from UnloadItem and StoreBytes are void after this.
void TvlxXMLDocument::DropTempStore()
{
  FTempStream.reset();
  if (FTempFileCreated) {
    DeleteFile(FTempFile);
    FTempFileCreated = false;
    FTempFile.clear();
  }
  FSourceStream.reset();
}

void TvlxXMLDocument::UnloadItem(TvlxXMLItem* Item)
{
  if (!Item || !Item->FUnloadable || !Item->FLoaded) return;
  // Read back and left as it was: the copy in its store still holds.
  if (!Item->FModified && Item->FDeferredIn != TvlxXMLItem::TDeferredIn::None) {
    Item->Clear();
    // Reset after Clear, which calls Touch; the item still equals its stored copy.
    Item->FModified = false;
    return;
  }
  OpenTempStore();
  // The subtree is written to memory first: writing it may read nested
  // deferred items back from the temporary store itself.
  TMemoryStream buffer;
  {
    TvlxXMLWriter writer(buffer);
    writer.SetTempStream(FTempStream.get());
    writer.SetSourceStream(FSourceStream.get());
    writer.WriteRootItem(Item);
  }
  // Writing goes to the end of the store, so end becomes the item's offset and earlier offsets
  // stay valid.
  const std::int64_t end = FTempStream->Seek(0, soEnd);
  FTempStream->WriteBuffer(buffer.Memory(), buffer.Size());
  // The item is redirected and cleared only after the write has succeeded, so a failed write
  // leaves the subtree in memory.
  Item->SetOffset(end);
  Item->FDeferredIn = TvlxXMLItem::TDeferredIn::TempStore;
  Item->Clear();
  Item->FModified = false;
}

// Shares the file with unloaded items. The caller must remember the size along with the returned
// offset, as LoadBytes needs both.
std::int64_t TvlxXMLDocument::StoreBytes(const QByteArray& Bytes)
{
  OpenTempStore();
  const std::int64_t end = FTempStream->Seek(0, soEnd);
  FTempStream->WriteBuffer(Bytes.constData(), Bytes.size());
  return end;
}

QByteArray TvlxXMLDocument::LoadBytes(std::int64_t Offset, qsizetype Size)
{
  if (!FTempStream) throw EReadError(QStringLiteral("The temporary store is gone"));
  QByteArray bytes(Size, Qt::Uninitialized);
  FTempStream->SetPosition(Offset);
  FTempStream->ReadBuffer(bytes.data(), Size);
  return bytes;
}

// An item whose store is not open stays unloaded, without an error.
void TvlxXMLDocument::LoadItem(TvlxXMLItem* Item)
{
  if (!Item || !Item->FUnloadable || Item->FLoaded) return;
  TStream* stream = nullptr;
  if (Item->FDeferredIn == TvlxXMLItem::TDeferredIn::Source)
    stream = FSourceStream.get();
  else if (Item->FDeferredIn == TvlxXMLItem::TDeferredIn::TempStore)
    stream = FTempStream.get();
  if (stream) {
    TvlxXMLReader::ReadDeferredItem(*stream, Item);
    Item->MarkStored();
  }
}

}  // namespace velmora
