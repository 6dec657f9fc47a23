/*
 * Keeps UTF-16 lines in one vector of text and tag pairs, and converts byte text by charset or
 * code page. Loading ends in SetTextStr, which splits a whole text into lines with tag 0; saving
 * starts from GetTextStr, which joins the lines with CR LF. Tags therefore survive Assign,
 * AddStrings and CopyLines between wide lists, but not a trip through text or a stream. Where a
 * function takes both a charset and a code page, a code page other than 0 wins.
 */
#include "core/vlxWideStrings.h"

#include <QtEndian>

#include "platform/base/CodePages.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Filer.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"

namespace velmora {

namespace {

constexpr char16_t kLineSeparator = 0x2028;

// The number is carried in the pointer's bits, so the result must not be dereferenced; ObjectToTag
// gives the same number back.
TObject* TagToObject(quintptr tag)
{
  return reinterpret_cast<TObject*>(tag);
}

quintptr ObjectToTag(TObject* object)
{
  return reinterpret_cast<quintptr>(object);
}

// Reading each unit as little-endian gives the same text on any host byte order. The division
// drops an odd last byte: 5 bytes give 2 units.
QString Utf16LEToText(const char* bytes, qsizetype byteCount)
{
  const qsizetype units = byteCount / 2;
  QString text(units, Qt::Uninitialized);
  for (qsizetype i = 0; i < units; ++i)
    text[i] = QChar(qFromLittleEndian<uint16_t>(bytes + 2 * i));
  return text;
}

}  // namespace

TvlxWideStrings::TvlxWideStrings() = default;

TvlxWideStrings::~TvlxWideStrings() = default;

// Gives the low 32 bits of the slot, and 0 outside the range, so 0 does not tell an untagged line
// from a missing one.
uint32_t TvlxWideStrings::Tag(int index) const
{
  return ValidIndex(index) ? uint32_t(FWideStringList[size_t(index)].Tag) : 0;
}

void TvlxWideStrings::SetTag(int index, uint32_t tag)
{
  if (ValidIndex(index)) FWideStringList[size_t(index)].Tag = tag;
}

int TvlxWideStrings::AddTagged(const QString& s, uint32_t tag)
{
  FWideStringList.push_back({s, tag});
  return GetCount() - 1;
}

QString TvlxWideStrings::Get(int index) const
{
  return ValidIndex(index) ? FWideStringList[size_t(index)].Line : QString();
}

TObject* TvlxWideStrings::GetObject(int index) const
{
  return ValidIndex(index) ? TagToObject(FWideStringList[size_t(index)].Tag) : nullptr;
}

void TvlxWideStrings::Put(int index, const QString& s)
{
  Insert(index, s);
}

void TvlxWideStrings::PutObject(int index, TObject* object)
{
  if (ValidIndex(index)) FWideStringList[size_t(index)].Tag = ObjectToTag(object);
}

int TvlxWideStrings::Add(const QString& s)
{
  FWideStringList.push_back({s, 0});
  return GetCount() - 1;
}

int TvlxWideStrings::AddObject(const QString& s, TObject* object)
{
  const int index = Add(s);
  PutObject(index, object);
  return index;
}

void TvlxWideStrings::AddStrings(const TStrings& strings)
{
  // A list added to itself is copied first, because a vector must not be given a range of its own
  // elements to insert.
  if (&strings == this) {
    const std::vector<TWideLine> copy = FWideStringList;
    FWideStringList.insert(FWideStringList.end(), copy.begin(), copy.end());
    return;
  }
  const int count = strings.Count();
  FWideStringList.reserve(FWideStringList.size() + size_t(count));
  // Objects of another wide list yields its tag, so tags come along; an ordinary list yields its
  // object pointers as numbers.
  for (int i = 0; i < count; ++i)
    FWideStringList.push_back({strings.Strings(i), ObjectToTag(strings.Objects(i))});
}

void TvlxWideStrings::Insert(int index, const QString& s)
{
  // Count itself is accepted, as the place to append: with 3 lines, 3 appends and 4 raises.
  if (index < 0 || index > GetCount()) throw EStringListError(QStringLiteral("Wide String Out of Bounds"));
  if (index < GetCount())
    FWideStringList[size_t(index)].Line = s;
  else
    Add(s);
}

void TvlxWideStrings::Delete(int index)
{
  if (!ValidIndex(index)) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
  FWideStringList.erase(FWideStringList.begin() + index);
}

void TvlxWideStrings::Clear()
{
  FWideStringList.clear();
}

int TvlxWideStrings::IndexOf(const QString& s) const
{
  for (size_t i = 0; i < FWideStringList.size(); ++i)
    if (FWideStringList[i].Line == s) return int(i);
  return -1;
}

void TvlxWideStrings::Assign(TPersistent* Source)
{
  if (auto* strings = dynamic_cast<TStrings*>(Source)) {
    // Without this return, Clear would empty the source before it is copied.
    if (strings == this) return;
    Clear();
    AddStrings(*strings);
    return;
  }
  TWideStrings::Assign(Source);
}

void TvlxWideStrings::AssignTo(TPersistent* Dest)
{
  if (auto* wide = dynamic_cast<TvlxWideStrings*>(Dest)) {
    wide->Assign(this);
    return;
  }
  if (auto* strings = dynamic_cast<TStrings*>(Dest)) {
    // A list that owns its objects would free the tags as objects: it gets
    // the lines only.
    auto* stringList = dynamic_cast<TStringList*>(Dest);
    const bool withTags = !(stringList && stringList->OwnsObjects());
    // BeginUpdate and EndUpdate must stay paired, so a failing Clear or AddObject ends the update
    // before the exception goes on.
    strings->BeginUpdate();
    try {
      strings->Clear();
      for (const TWideLine& line : FWideStringList)
        strings->AddObject(line.Line, withTags ? TagToObject(line.Tag) : nullptr);
    } catch (...) {
      strings->EndUpdate();
      throw;
    }
    strings->EndUpdate();
    return;
  }
  TWideStrings::AssignTo(Dest);
}

QString TvlxWideStrings::GetTextStr() const
{
  // The exact length is added up first, so one reservation is enough. Lines "a" and "b" give 3 + 3
  // = 6 units: the last line gets its CR LF too.
  qsizetype length = 0;
  for (const TWideLine& line : FWideStringList)
    length += line.Line.size() + 2;
  QString text;
  text.reserve(length);
  for (const TWideLine& line : FWideStringList) {
    text += line.Line;
    text += QLatin1String("\r\n");
  }
  return text;
}

void TvlxWideStrings::CopyLines(const TvlxWideStrings& Source)
{
  FWideStringList = Source.FWideStringList;
}

void TvlxWideStrings::SetTextOf(const TvlxWideStrings& Source)
{
  // Must name the same break characters as SetTextStr; one missing here would keep a line whole
  // that SetTextStr splits.
  const auto breaks = [](const QString& line) {
    for (QChar c : line) {
      const char16_t u = c.unicode();
      if (u == u'\r' || u == u'\n' || u == kLineSeparator) return true;
    }
    return false;
  };
  for (const TWideLine& line : Source.FWideStringList)
    if (breaks(line.Line)) {
      // GetTextStr has built the whole text before SetTextStr clears the list, so Source may be
      // this list.
      SetTextStr(Source.GetTextStr());
      return;
    }
  if (&Source != this) FWideStringList = Source.FWideStringList;
  for (TWideLine& line : FWideStringList)
    line.Tag = 0;
}

void TvlxWideStrings::SetTextStr(const QString& value)
{
  Clear();
  const char16_t* text = reinterpret_cast<const char16_t*>(value.utf16());
  const qsizetype length = value.size();
  qsizetype i = 0;
  while (i < length) {
    // Each pass takes one line and one break. The text a CR LF CR LF b gives "a", "" and "b"; a CR
    // LF gives "a" alone, as the loop stops at the end of the text.
    const qsizetype start = i;
    while (i < length && text[i] != u'\r' && text[i] != u'\n' && text[i] != kLineSeparator)
      ++i;
    FWideStringList.push_back({value.mid(start, i - start), 0});
    // Tested in this order, CR LF counts as one break, but LF CR as two: the CR begins the next
    // pass, which adds an empty line.
    if (i < length && text[i] == u'\r') ++i;
    if (i < length && text[i] == u'\n') ++i;
    if (i < length && text[i] == kLineSeparator) ++i;
  }
}

void TvlxWideStrings::LoadFromStream(TStream& stream, const std::optional<TEncoding>& encoding)
{
  const QByteArray bytes = stream.ReadToEnd();
  if (encoding) {
    std::optional<TEncoding> chosen = encoding;
    const int preamble = TEncoding::GetBufferEncoding(bytes, chosen);
    SetTextStr(chosen->GetString(bytes.mid(preamble)));
  } else if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) {
    // The mark alone is an empty list (what SaveToFile writes for one).
    SetTextStr(Utf16LEToText(bytes.constData() + 2, bytes.size() - 2));
  } else {
    SetTextStr(AnsiToText(bytes));
  }
}

void TvlxWideStrings::LoadFromWStream(TStream& stream)
{
  const QByteArray bytes = stream.ReadToEnd();
  SetTextStr(Utf16LEToText(bytes.constData(), bytes.size()));
}

void TvlxWideStrings::LoadFromFile(const QString& fileName, const std::optional<TEncoding>& encoding)
{
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream, encoding);
}

void TvlxWideStrings::SaveToStream(TStream& stream, const std::optional<TEncoding>& encoding) const
{
  if (!encoding) {
    stream.WriteUtf16(GetTextStr());
    return;
  }
  if (WriteBOM()) stream.WriteBytes(encoding->GetPreamble());
  stream.WriteBytes(encoding->GetBytes(GetTextStr()));
}

void TvlxWideStrings::SaveToFile(const QString& fileName, const std::optional<TEncoding>& encoding) const
{
  // The bytes are complete in memory before the file is touched, so a failing conversion leaves
  // the old file as it was.
  TMemoryStream buffer;
  // A file gets the UTF-16 byte-order mark, so that LoadFromFile, which
  // reads bytes without one in the ANSI code page, reads it back.
  if (!encoding) buffer.WriteBytes(QByteArray("\xff\xfe", 2));
  SaveToStream(buffer, encoding);
  SaveFileAtomic(fileName, buffer.Bytes());
}

// A null writer together with false makes a property that is read but not written. None of the
// three forms carries the tags.
void TvlxWideStrings::DefineProperties(TFiler* Filer)
{
  Filer->DefineProperty(
      QStringLiteral("Strings"), [this](TReader& reader) { ReadStrings(reader); }, nullptr, false);
  Filer->DefineProperty(
      QStringLiteral("UTF8"), [this](TReader& reader) { ReadUTF8(reader); }, nullptr, false);
  Filer->DefineProperty(
      QStringLiteral("UTF8W"), [this](TReader& reader) { ReadUTF8W(reader); },
      [this](TWriter& writer) { WriteUTF8W(writer); }, GetCount() > 0);
}

void TvlxWideStrings::ReadStrings(TReader& reader)
{
  Clear();
  reader.ReadListBegin();
  while (!reader.EndOfList())
    Add(reader.ReadString());
  reader.ReadListEnd();
}

void TvlxWideStrings::ReadUTF8(TReader& reader)
{
  Clear();
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    const QByteArray bytes = reader.ReadByteString();
    // Invalid UTF-8 becomes an empty line instead of being left out, so the lines after it keep
    // their indexes.
    Add(IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : QString());
  }
  reader.ReadListEnd();
}

void TvlxWideStrings::ReadUTF8W(TReader& reader)
{
  Clear();
  reader.ReadListBegin();
  while (!reader.EndOfList())
    Add(reader.ReadString());
  reader.ReadListEnd();
}

// Writes the list shape that ReadUTF8W expects: begin mark, strings, end mark. Lines read back
// have tag 0.
void TvlxWideStrings::WriteUTF8W(TWriter& writer) const
{
  writer.WriteListBegin();
  for (const TWideLine& line : FWideStringList)
    writer.WriteString(line.Line);
  writer.WriteListEnd();
}

// ---------------------------------------------------------------- conversions

int vlxCharsetCodePage(int charset)
{
  switch (charset) {
    case DEFAULT_CHARSET:
      return AnsiCodePage();
    case MAC_CHARSET:
      return CP_MACCP;
    case OEM_CHARSET:
      return CP_OEMCP;
    default:
      return CharsetToCodePage(charset);
  }
}

QString vlxAnsiToWideCP(const QByteArray& bytes, int charset, int codePage)
{
  // With a code page given, the charset is not looked up, so an unknown charset raises nothing
  // then.
  return CodePageToText(bytes, codePage != 0 ? codePage : vlxCharsetCodePage(charset));
}

QByteArray vlxWideToAnsiCP(const QString& text, int charset, int codePage)
{
  return TextToCodePage(text, codePage != 0 ? codePage : vlxCharsetCodePage(charset));
}

QByteArray vlxOemToAnsiStr(const QByteArray& bytes)
{
  return TextToAnsi(OemToText(bytes));
}

// Charsets without a case here, such as DEFAULT_CHARSET and MAC_CHARSET, take the default branch,
// so their result depends on the calling thread.
int vlxLocaleOfCharset(int charset)
{
  switch (charset) {
    case SHIFTJIS_CHARSET:
      return 1041;
    case HANGEUL_CHARSET:
      return 1042;
    case JOHAB_CHARSET:
      return 2066;
    case GB2312_CHARSET:
      return 2052;
    case CHINESEBIG5_CHARSET:
      return 3076;
    case GREEK_CHARSET:
      return 1032;
    case TURKISH_CHARSET:
      return 1055;
    case VIETNAMESE_CHARSET:
      return 1066;
    case HEBREW_CHARSET:
      return 1037;
    case ARABIC_CHARSET:
      return 13313;
    case BALTIC_CHARSET:
      return 1061;
    case RUSSIAN_CHARSET:
      return 1049;
    case THAI_CHARSET:
      return 1054;
    case EASTEUROPE_CHARSET:
      return 1029;
    default:
      return ThreadLocale();
  }
}

}  // namespace velmora
