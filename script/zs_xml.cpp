/*
 * Reads XML streams into trees of TzsXMLItem and writes such trees back. TzsXMLDocument owns the
 * root and drives both ways: ReadHeader and then ReadRootItem on a reader, or WriteHeader,
 * WriteRootItem and a final Flush on a writer. Attribute text passes through reader and writer as
 * it stands; SetProp escapes a value and Prop unescapes it. An item owns what its FItems holds,
 * and FParent and FLevel have to change in step with those lists. Subtrees are walked with
 * explicit stacks, and kMaxDepth bounds their height.
 */
#include "script/zs_xml.h"

#include <algorithm>
#include <cstring>

#include "platform/base/Files.h"
#include "platform/base/Streams.h"

namespace velmora {

namespace {

bool IsTagBlank(char16_t c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Holds for each half of a surrogate pair too, so zsXMLEscape has to look for a valid pair before
// it replaces a character.
bool NeedsEscape(char16_t c)
{
  return c < 32 || c == '&' || c == '"' || c == '<' || c == '>' || QChar::isSurrogate(c);
}

}  // namespace

EzsXMLFormatError::EzsXMLFormatError(int64_t offset)
    : Exception(QStringLiteral("Invalid file format")), FOffset(offset)
{
}

bool EzsXMLFormatError::InheritsFrom(const QString& name) const
{
  return name.compare(QLatin1String("EzsXMLFormatError"), Qt::CaseInsensitive) == 0 ||
         Exception::InheritsFrom(name);
}

// "&" is escaped as well, so that a value holding the text of a character
// reference reads back as written. A surrogate that is not part of a pair
// cannot be written as UTF-8 and is kept as a reference.
QString zsXMLEscape(const QString& s)
{
  const char16_t* data = reinterpret_cast<const char16_t*>(s.constData());
  const qsizetype length = s.size();
  qsizetype first = 0;
  // A string with nothing to replace is returned as it is. A valid surrogate pair also stops this
  // scan; the loop below then copies it unchanged.
  while (first < length && !NeedsEscape(data[first]))
    ++first;
  if (first == length) return s;

  QString result;
  result.reserve(length + 16);
  result.append(s.constData(), first);
  for (qsizetype i = first; i < length; ++i) {
    const char16_t c = data[i];
    // Has to come before the NeedsEscape branch, which would split the pair into two references. A
    // lone 0xD800 falls through and becomes "&#55296;", just as "<" becomes "&#60;".
    if (QChar::isHighSurrogate(c) && i + 1 < length && QChar::isLowSurrogate(data[i + 1])) {
      result.append(QChar(c));
      result.append(QChar(data[++i]));
    } else if (NeedsEscape(c)) {
      result.append(QLatin1String("&#"));
      result.append(QString::number(c));
      result.append(QLatin1Char(';'));
    } else {
      result.append(QChar(c));
    }
  }
  return result;
}

// Works in one pass and does not scan decoded characters again: "&#38;#60;" gives the text
// "&#60;", not "<".
QString zsXMLUnescape(const QString& s)
{
  qsizetype amp = s.indexOf(QLatin1Char('&'));
  if (amp < 0) return s;

  const char16_t* data = reinterpret_cast<const char16_t*>(s.constData());
  const qsizetype length = s.size();
  QString result;
  result.reserve(length);
  result.append(s.constData(), amp);
  qsizetype i = amp;
  while (i < length) {
    const char16_t c = data[i];
    if (c == '&' && i + 1 < length && data[i + 1] == '#') {
      qsizetype j = i + 2;
      uint32_t code = 0;
      // Stopping once the code exceeds 0x10FFFF keeps a long run of digits from overflowing: the
      // largest value reached is 1114111 * 10 + 9.
      while (j < length && data[j] >= '0' && data[j] <= '9' && code <= 0x10FFFF)
        code = code * 10 + (data[j++] - '0');
      // At least one digit and the semicolon are required. For "&#;" or "&#12" without an end, the
      // "&" is copied alone at the bottom of the loop and scanning goes on right behind it.
      if (j > i + 2 && j < length && data[j] == ';' && code <= 0x10FFFF) {
        // Codes above 0xFFFF take two UTF-16 units. Smaller ones are appended as a single unit,
        // which also restores a lone surrogate that zsXMLEscape wrote as a reference.
        if (code > 0xFFFF) {
          const char32_t ucs4 = code;
          result.append(QString::fromUcs4(&ucs4, 1));
        } else {
          result.append(QChar(char16_t(code)));
        }
        i = j + 1;
        continue;
      }
    } else if (c == '&' && QStringView(s).mid(i, 6) == QLatin1String("&quot;")) {
      result.append(QLatin1Char('"'));
      i += 6;
      continue;
    }
    result.append(QChar(c));
    ++i;
  }
  return result;
}

// ---------------------------------------------------------------------------
// TzsXMLItem

TzsXMLItem::~TzsXMLItem()
{
  Clear();
  if (FParent) FParent->DetachChild(this);
}

// Takes the item out of the list but leaves its FParent alone; callers set that themselves. An
// item that is not in the list, as after SetParent, is no error.
void TzsXMLItem::DetachChild(TzsXMLItem* item)
{
  auto it = std::find(FItems.begin(), FItems.end(), item);
  if (it != FItems.end()) FItems.erase(it);
}

namespace {

[[noreturn]] void RaiseTooDeep()
{
  throw EInvalidOperation(
      QStringLiteral("XML items cannot nest deeper than %1 levels").arg(TzsXMLItem::kMaxDepth));
}

}  // namespace

TzsXMLItem* TzsXMLItem::Add()
{
  if (FLevel >= kMaxDepth) RaiseTooDeep();
  auto* item = new TzsXMLItem;
  item->FParent = this;
  item->FLevel = FLevel + 1;
  FItems.push_back(item);
  return item;
}

// Does all its checks before the first level is changed, so a refused move leaves the subtree as
// it was. The lists and FParent are left to the caller.
void TzsXMLItem::Relevel(TzsXMLItem* item, TzsXMLItem* parent)
{
  // The ancestors are at most kMaxDepth, so this walk is bounded.
  for (const TzsXMLItem* p = parent; p; p = p->FParent)
    if (p == item)
      throw EInvalidOperation(
          QStringLiteral("An XML item cannot become a child of itself or of its descendant"));
  const int base = parent ? parent->FLevel + 1 : 0;
  // The subtree's height, then its new levels, with explicit stacks.
  std::vector<std::pair<TzsXMLItem*, int>> stack{{item, 0}};
  int height = 0;
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    height = std::max(height, depth);
    // With a parent at level 4095 the base is 4096: a single item still fits, but one with a child
    // would reach 4097 and is refused.
    if (base + height > kMaxDepth) RaiseTooDeep();
    for (TzsXMLItem* child : node->FItems)
      stack.emplace_back(child, depth + 1);
  }
  stack.emplace_back(item, base);
  while (!stack.empty()) {
    const auto [node, level] = stack.back();
    stack.pop_back();
    node->FLevel = level;
    for (TzsXMLItem* child : node->FItems)
      stack.emplace_back(child, level + 1);
  }
}

void TzsXMLItem::AddItem(TzsXMLItem* item)
{
  if (!item) return;
  // An item already below this one moves to the end and keeps its level. This also completes an
  // earlier SetParent, which set FParent without adding the item to the list.
  if (item->FParent == this) {
    DetachChild(item);
    FItems.push_back(item);
    return;
  }
  // Runs before the old parent lets go of the item, because it may raise; the item then stays
  // where it was.
  Relevel(item, this);
  if (item->FParent) item->FParent->DetachChild(item);
  item->FParent = this;
  FItems.push_back(item);
}

void TzsXMLItem::InsertItem(int index, TzsXMLItem* item)
{
  AddItem(item);
  FItems.pop_back();
  // The index counts positions in the list without the item; a negative one means the front, one
  // past the end the back. With children A, B, C, InsertItem(2, A) gives B, C, A.
  FItems.insert(FItems.begin() + std::clamp<qsizetype>(index, 0, qsizetype(FItems.size())), item);
}

void TzsXMLItem::Clear()
{
  // The whole subtree is collected first and freed item by item, so that
  // its depth costs no native stack.
  std::vector<TzsXMLItem*> doomed;
  doomed.swap(FItems);
  // The vector grows while it is walked, so it is indexed rather than iterated.
  for (size_t i = 0; i < doomed.size(); ++i) {
    TzsXMLItem* item = doomed[i];
    // Cutting both links keeps the destructors below from touching other items: without a parent
    // there is no DetachChild on freed memory, and with an empty list the nested Clear has nothing
    // to do.
    item->FParent = nullptr;
    doomed.insert(doomed.end(), item->FItems.begin(), item->FItems.end());
    item->FItems.clear();
  }
  for (TzsXMLItem* item : doomed)
    delete item;
}

void TzsXMLItem::Assign(const TzsXMLItem* item)
{
  if (item == this) return;
  // A null source removes the children but keeps the name, attribute text and Data.
  if (!item) {
    Clear();
    return;
  }
  // A source above or below this item would change while it is copied:
  // it is copied aside first.
  bool related = false;
  for (const TzsXMLItem* p = item->FParent; p && !related; p = p->FParent)
    related = p == this;
  for (const TzsXMLItem* p = FParent; p && !related; p = p->FParent)
    related = p == item;
  if (related) {
    // The local copy is a separate tree, so neither nested call comes back to this branch.
    TzsXMLItem copy;
    copy.Assign(item);
    Assign(&copy);
    return;
  }
  // The copy hangs at this item's level: refused as a whole when too deep.
  int height = 0;
  {
    std::vector<std::pair<const TzsXMLItem*, int>> stack{{item, 0}};
    while (!stack.empty()) {
      const auto [node, depth] = stack.back();
      stack.pop_back();
      height = std::max(height, depth);
      for (const TzsXMLItem* child : node->FItems)
        stack.emplace_back(child, depth + 1);
    }
  }
  // Checked before Clear, so a refused copy leaves this item untouched. At level 4000 a source of
  // height 96 fits, one of height 97 does not.
  if (FLevel + height > kMaxDepth) RaiseTooDeep();
  Clear();
  std::vector<std::pair<const TzsXMLItem*, TzsXMLItem*>> stack{{item, this}};
  while (!stack.empty()) {
    const auto [source, target] = stack.back();
    stack.pop_back();
    target->FName = source->FName;
    target->FText = source->FText;
    target->FData = source->FData;
    target->FItems.reserve(source->FItems.size());
    // All children of a node are added here in source order, so the order in which the stack is
    // later emptied does not affect them.
    for (const TzsXMLItem* child : source->FItems)
      stack.emplace_back(child, target->Add());
  }
}

int TzsXMLItem::Find(const QString& name) const
{
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]->FName.compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

TzsXMLItem* TzsXMLItem::FindItem(const QString& name)
{
  const int index = Find(name);
  if (index >= 0) return FItems[size_t(index)];
  TzsXMLItem* item = Add();
  item->FName = name;
  return item;
}

int TzsXMLItem::IndexOf(const TzsXMLItem* item) const
{
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

TzsXMLItem* TzsXMLItem::Root()
{
  TzsXMLItem* item = this;
  while (item->FParent)
    item = item->FParent;
  return item;
}

// Relevel may raise, so it runs before anything changes. Until AddItem is called no list holds the
// item, and clearing the new parent does not free it; with null it becomes the top of its own tree
// at level 0.
void TzsXMLItem::SetParent(TzsXMLItem* value)
{
  if (value != FParent) Relevel(this, value);
  if (FParent) FParent->DetachChild(this);
  FParent = value;
}

// Goes on past hits that are only part of a longer name. In xname="1" name="2" a search for "name"
// rejects index 1, which follows an "x", and returns 10.
int TzsXMLItem::FindProp(const QString& name) const
{
  if (name.isEmpty()) return -1;
  const QStringView text(FText);
  const qsizetype length = name.size();
  for (qsizetype i = text.indexOf(name, 0, Qt::CaseInsensitive); i >= 0;
       i = text.indexOf(name, i + 1, Qt::CaseInsensitive)) {
    if ((i == 0 || text[i - 1] == QLatin1Char(' ')) && i + length + 1 < text.size() &&
        text[i + length] == QLatin1Char('=') && text[i + length + 1] == QLatin1Char('"'))
      return int(i);
  }
  return -1;
}

bool TzsXMLItem::PropExists(const QString& name) const
{
  return FindProp(name) >= 0;
}

QString TzsXMLItem::Prop(const QString& name) const
{
  const int at = FindProp(name);
  if (at < 0) return {};
  // Skips the name, the equals sign and the opening quote: a four-letter name at 10 has its value
  // at 16. A value without a closing quote runs to the end of the text.
  const qsizetype valueStart = at + name.size() + 2;
  qsizetype valueEnd = FText.indexOf(QLatin1Char('"'), valueStart);
  if (valueEnd < 0) valueEnd = FText.size();
  return zsXMLUnescape(FText.mid(valueStart, valueEnd - valueStart));
}

void TzsXMLItem::SetProp(const QString& name, const QString& value)
{
  QString attribute;
  attribute.reserve(name.size() + value.size() + 3);
  attribute.append(name);
  attribute.append(QLatin1String("=\""));
  attribute.append(zsXMLEscape(value));
  attribute.append(QLatin1Char('"'));

  const int at = FindProp(name);
  if (at >= 0) {
    // Escaped values hold no double quote, so the next one closes the old value. The whole
    // attribute is replaced, and the name takes the spelling passed in.
    const qsizetype close = FText.indexOf(QLatin1Char('"'), at + name.size() + 2);
    const qsizetype end = close < 0 ? FText.size() : close + 1;
    FText.replace(at, end - at, attribute);
    return;
  }
  // The blank is needed because FindProp accepts a name only at the start or behind a blank.
  if (!FText.isEmpty() && FText.back() != QLatin1Char(' ')) FText.append(QLatin1Char(' '));
  FText.append(attribute);
}

// ---------------------------------------------------------------------------
// TzsXMLDocument

TzsXMLDocument::TzsXMLDocument() : FRoot(new TzsXMLItem) {}

TzsXMLDocument::~TzsXMLDocument()
{
  delete FRoot;
}

// Empties the root item instead of replacing it, so pointers obtained from Root() stay valid.
void TzsXMLDocument::Clear()
{
  FRoot->Clear();
  FRoot->SetName(QString());
  FRoot->SetText(QString());
}

// The old tree is dropped before the header is checked, so a load that raises leaves the document
// empty or partly read. When the reader goes out of scope it puts the stream right behind what was
// consumed.
void TzsXMLDocument::LoadFromStream(TStream& stream)
{
  Clear();
  TzsXMLReader reader(stream);
  reader.ReadHeader();
  reader.ReadRootItem(FRoot);
}

void TzsXMLDocument::SaveToStream(TStream& stream) const
{
  TzsXMLWriter writer(stream);
  writer.SetAutoIndent(FAutoIndent);
  writer.WriteHeader();
  writer.WriteRootItem(FRoot);
  // Flushed here because the writer's destructor swallows a failed write, which the caller has to
  // learn of.
  writer.Flush();
}

void TzsXMLDocument::LoadFromFile(const QString& fileName)
{
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TzsXMLDocument::SaveToFile(const QString& fileName) const
{
  // The document is built in memory first, so an error while writing the tree is raised before the
  // file is touched.
  SaveFileAtomic(fileName, SaveToBytes());
}

void TzsXMLDocument::LoadFromBytes(const QByteArray& bytes)
{
  TBytesStream stream(bytes);
  LoadFromStream(stream);
}

QByteArray TzsXMLDocument::SaveToBytes() const
{
  TMemoryStream stream;
  SaveToStream(stream);
  return stream.Bytes();
}

// ---------------------------------------------------------------------------
// TzsXMLReader

TzsXMLReader::TzsXMLReader(TStream& stream) : FStream(stream)
{
  FPosition = stream.Position();
  FSize = stream.Size();
}

TzsXMLReader::~TzsXMLReader()
{
  // The buffer usually reads ahead of the parser, so the stream is moved back to FPosition, which
  // counts consumed bytes only.
  try {
    FStream.SetPosition(FPosition);
  } catch (const Exception&) {
    // A stream that cannot seek back keeps its position.
  }
}

// The buffered bytes belong to the old place and are discarded. If the stream refuses to seek, the
// reader's own state is still unchanged.
void TzsXMLReader::SetPosition(int64_t value)
{
  FStream.SetPosition(value);
  FPosition = value;
  FBufPos = 0;
  FBufEnd = 0;
}

void TzsXMLReader::RaiseException() const
{
  throw EzsXMLFormatError(FPosition);
}

int TzsXMLReader::ReadByte()
{
  if (FBufPos >= FBufEnd && !FillBuffer()) return -1;
  ++FPosition;
  // The cast keeps bytes from 0x80 up positive: 0xFF comes back as 255 and cannot be mistaken for
  // the -1 that marks the end.
  return uint8_t(FBuffer[FBufPos++]);
}

bool TzsXMLReader::FillBuffer()
{
  FBufEnd = int(std::max<int64_t>(FStream.Read(FBuffer, sizeof(FBuffer)), 0));
  FBufPos = 0;
  return FBufEnd > 0;
}

// Called with "<!--" already consumed. The count starts at 0, so the opening dashes do not help to
// close the comment, and it is capped at 2, so "--->" closes it as well.
void TzsXMLReader::SkipComment()
{
  // A comment runs to "-->", whatever it contains.
  int dashes = 0;
  for (;;) {
    const int c = ReadByte();
    if (c < 0) RaiseException();
    if (c == '>' && dashes >= 2) return;
    dashes = c == '-' ? std::min(dashes + 1, 2) : 0;
  }
}

// Returns the next tag without its angle brackets, split into name and attribute text. Whatever
// stands between tags is skipped, and comments are passed over.
TzsXMLReader::Tag TzsXMLReader::ReadTag()
{
  QByteArray& bytes = FTagBuffer;
  for (;;) {
    // Skip everything up to the next "<".
    for (;;) {
      if (FBufPos >= FBufEnd && !FillBuffer()) return Tag{};
      const void* found = memchr(FBuffer + FBufPos, '<', size_t(FBufEnd - FBufPos));
      const int next = found ? int(static_cast<const char*>(found) - FBuffer) + 1 : FBufEnd;
      FPosition += next - FBufPos;
      FBufPos = next;
      if (found) break;
    }

    // The buffer of a huge tag is not held on to while the rest is read.
    if (bytes.capacity() > 1024 * 1024)
      bytes = QByteArray();
    else
      bytes.resize(0);
    bool closed = false;
    // Three bytes are enough to recognise "!--". This has to be known before the search for ">",
    // since a comment may contain angle brackets.
    while (!closed && bytes.size() < 3) {
      const int c = ReadByte();
      if (c < 0 || c == '<') RaiseException();
      if (c == '>') {
        closed = true;
      } else {
        bytes.append(char(c));
      }
    }
    if (!closed && bytes == "!--") {
      SkipComment();
      continue;
    }
    // Collect the rest of the tag a buffer at a time.
    while (!closed) {
      if (FBufPos >= FBufEnd && !FillBuffer()) RaiseException();
      int i = FBufPos;
      while (i < FBufEnd && FBuffer[i] != '>' && FBuffer[i] != '<')
        ++i;
      bytes.append(FBuffer + FBufPos, i - FBufPos);
      FPosition += i - FBufPos;
      FBufPos = i;
      if (i < FBufEnd) {
        // A "<" inside a tag is malformed even between quotes; zsXMLEscape writes it as a
        // reference.
        if (FBuffer[i] == '<') RaiseException();
        ++FBufPos;
        ++FPosition;
        closed = true;
      }
    }
    break;
  }

  Tag tag;
  tag.AtEnd = false;
  qsizetype end = bytes.size();
  if (end > 0 && IsTagBlank(char16_t(uint8_t(bytes[end - 1])))) --end;
  qsizetype blank = 0;
  while (blank < end && !IsTagBlank(char16_t(uint8_t(bytes[blank]))))
    ++blank;
  // Element names repeat throughout a document: they share one string each.
  const QByteArray nameBytes = QByteArray::fromRawData(bytes.constData(), blank);
  auto known = FNames.constFind(nameBytes);
  // The lookup key only points into FTagBuffer, which the next tag overwrites, so the stored key
  // is a real copy.
  if (known == FNames.constEnd())
    known = FNames.insert(QByteArray(nameBytes.constData(), blank), QString::fromUtf8(nameBytes));
  tag.Name = *known;
  if (blank < end) tag.Text = QString::fromUtf8(bytes.constData() + blank + 1, end - blank - 1);
  return tag;
}

void TzsXMLReader::ReadHeader()
{
  const Tag tag = ReadTag();
  // ReadRootItem would take the header for the root element, so it has to be consumed here first.
  if (tag.AtEnd || !tag.Name.startsWith(QLatin1String("?xml"))) RaiseException();
}

void TzsXMLReader::ReadRootItem(TzsXMLItem* item)
{
  // An element ends at its closing tag or at the end of the stream; the
  // nesting is followed with a stack so that depth costs no recursion.
  std::vector<TzsXMLItem*> open;
  TzsXMLItem* target = item;
  for (;;) {
    Tag tag = ReadTag();
    if (tag.AtEnd) return;
    if (tag.Name.isEmpty()) RaiseException();
    if (tag.Name.startsWith(QLatin1Char('/'))) {
      // A closing tag has to match the innermost open element, without regard to case.
      if (open.empty() || QStringView(tag.Name).mid(1).compare(open.back()->FName, Qt::CaseInsensitive) != 0)
        RaiseException();
      open.pop_back();
      // Reading stops at the root's closing tag; what follows stays unread in the stream.
      if (open.empty()) return;
      continue;
    }
    bool empty = false;
    // The slash of an empty element ends up in the name for "<a/>" and in the text for "<a
    // b="c"/>" or "<a />".
    if (tag.Name.endsWith(QLatin1Char('/'))) {
      tag.Name.chop(1);
      empty = true;
    } else if (tag.Text.endsWith(QLatin1Char('/'))) {
      tag.Text.chop(1);
      empty = true;
    }
    // The first element fills the item passed in; later ones become children of the innermost open
    // element.
    TzsXMLItem* element = open.empty() ? target : open.back()->Add();
    element->FName = tag.Name;
    element->FText = tag.Text;
    if (empty) {
      if (open.empty()) return;
      continue;
    }
    // An element left open at the deepest level could only gain children that are too deep, so it
    // is refused as malformed here, before Add would raise EInvalidOperation. An empty element at
    // that level is accepted.
    if (target->FLevel + int(open.size()) >= kMaxDepth) RaiseException();
    open.push_back(element);
  }
}

// ---------------------------------------------------------------------------
// TzsXMLWriter

TzsXMLWriter::TzsXMLWriter(TStream& stream) : FStream(stream) {}

TzsXMLWriter::~TzsXMLWriter()
{
  try {
    Flush();
  } catch (const Exception&) {
    // Callers that need the write confirmed call Flush themselves.
  }
}

void TzsXMLWriter::Flush()
{
  if (FBuffer.isEmpty()) return;
  QByteArray pending;
  // The buffer is emptied before the write, so after a failure the destructor does not send the
  // same bytes again.
  pending.swap(FBuffer);
  FStream.WriteBuffer(pending.constData(), pending.size());
}

void TzsXMLWriter::WriteLine(const QByteArray& line, int level)
{
  if (FAutoIndent) FBuffer.append(2 * level, ' ');
  FBuffer.append(line);
  if (FAutoIndent) FBuffer.append("\r\n");
  if (FBuffer.size() > 4096) Flush();
}

void TzsXMLWriter::WriteHeader()
{
  WriteLine("<?xml version=\"1.0\"?>", 0);
}

// A childless element is written as "<a/>"; others get their closing tag once Next has passed the
// last child. Levels count from rootItem, so a subtree can be written as a document of its own.
void TzsXMLWriter::WriteRootItem(const TzsXMLItem* rootItem)
{
  // An empty document (a root without name) has no element to write.
  if (rootItem->Name().isEmpty() && rootItem->Count() == 0 && rootItem->Text().isEmpty()) return;
  // The tree is walked with an explicit stack: each entry is an element and
  // the index of its next child to write.
  struct Frame {
    const TzsXMLItem* Item;
    int Next;
  };
  std::vector<Frame> open;
  const TzsXMLItem* item = rootItem;
  for (;;) {
    const int level = int(open.size());
    if (level > TzsXMLItem::kMaxDepth)
      throw EInvalidOperation(
          QStringLiteral("XML items cannot nest deeper than %1 levels").arg(TzsXMLItem::kMaxDepth));
    QByteArray tag;
    const QByteArray name = item->Name().toUtf8();
    tag.reserve(name.size() + item->Text().size() + 4);
    tag.append('<');
    tag.append(name);
    if (!item->Text().isEmpty()) {
      if (!item->Text().startsWith(QLatin1Char(' '))) tag.append(' ');
      tag.append(item->Text().toUtf8());
    }
    tag.append(item->Count() == 0 ? "/>" : ">");
    WriteLine(tag, level);
    if (item->Count() > 0) {
      open.push_back({item, 0});
    }
    // Close the finished elements, then go on with the next child.
    item = nullptr;
    while (!open.empty()) {
      Frame& top = open.back();
      if (top.Next < top.Item->Count()) {
        item = top.Item->Items(top.Next++);
        break;
      }
      WriteLine("</" + top.Item->Name().toUtf8() + ">", int(open.size()) - 1);
      open.pop_back();
    }
    if (!item) return;
  }
}

}  // namespace velmora
