/*
 * Keeps pictures as byte runs laid end to end in segments, each a memory stream or a temporary
 * file, and hands them back by 1-based index. An item records only its segment and start offset,
 * so its length follows from where the next item starts or where the segment ends. Items must
 * therefore be written in index order at the end of the last segment, the one place where AddItem
 * puts them. Saving turns every item into hexadecimal text; loading goes back through AddBytes, so
 * positions in the file become indexes again.
 */
#include "engine/vlxPictureCache.h"

#include <QFile>

#include "core/vlxXML.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

int hexDigit(char16_t c)
{
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

QString vlxBytesToHex(const QByteArray& Data)
{
  static const char16_t digits[] = u"0123456789ABCDEF";
  QString text(Data.size() * 2, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  for (const char c : Data) {
    // Without the cast a byte from 0x80 up could be negative and index before the table; 0xE9 must
    // give "E9".
    const auto b = static_cast<unsigned char>(c);
    *out++ = digits[b >> 4];
    *out++ = digits[b & 15];
  }
  return text;
}

QByteArray vlxHexToBytes(QStringView Text, bool* Valid)
{
  QByteArray bytes;
  bytes.reserve(Text.size() / 2);
  qsizetype i = 0;
  bool valid = Text.size() % 2 == 0;
  // Stopping at i + 1 leaves an odd last digit alone: "4A7" gives the single byte 0x4A and Valid
  // false.
  for (; i + 1 < Text.size(); i += 2) {
    const int hi = hexDigit(Text[i].unicode()), lo = hexDigit(Text[i + 1].unicode());
    if (hi < 0 || lo < 0) {
      valid = false;
      break;
    }
    bytes.append(char(hi << 4 | lo));
  }
  if (Valid) *Valid = valid;
  return bytes;
}

TvlxPictureCache::TvlxPictureCache() = default;

TvlxPictureCache::~TvlxPictureCache()
{
  Clear();
}

void TvlxPictureCache::SetTempDir(const QString& Value)
{
  // With a segment open the value is ignored, so one cache never mixes storage places.
  if (FSegments.empty()) FTempDir = Value;
}

void TvlxPictureCache::SetUseFileCache(bool Value)
{
  if (FSegments.empty()) FUseFileCache = Value;
}

void TvlxPictureCache::Clear()
{
  FItems.clear();
  FSegments.clear();  // closes the files before they are removed
  for (const QString& name : FTempFiles)
    QFile::remove(name);
  FTempFiles.clear();
}

void TvlxPictureCache::AddSegment()
{
  if (FUseFileCache) {
    // A new file of mode 0600 with a name nobody else can predict; it is
    // listed before it is opened so that Clear removes it whatever happens.
    const QString name = CreateTempFile(FTempDir, QStringLiteral("vlPic"));
    FTempFiles.append(name);
    FSegments.push_back(std::make_unique<TFileStream>(name, fmOpenReadWrite));
  } else {
    FSegments.push_back(std::make_unique<TMemoryStream>());
  }
}

// Reserves the next index before its bytes exist, so the caller must write them at once. The
// returned reference lasts only until FItems grows again.
TvlxPictureCache::TvlxCacheItem& TvlxPictureCache::AddItem()
{
  // The limit is tested before a picture is added, not after, so the last picture of a segment may
  // run past it but is never split.
  if (FSegments.empty() || FSegments.back()->Size() >= kSegmentLimit) AddSegment();
  TStream& segment = *FSegments.back();
  TvlxCacheItem item;
  item.Segment = int(FSegments.size()) - 1;
  item.Offset = segment.Size();
  segment.SetPosition(item.Offset);
  FItems.push_back(item);
  return FItems.back();
}

// With two items at offsets 0 and 500 in a segment of 800 bytes, the lengths are 500 and 300.
std::int64_t TvlxPictureCache::ItemLength(int Index)
{
  const TvlxCacheItem& item = FItems[size_t(Index)];
  const bool nextInSegment =
      size_t(Index) + 1 < FItems.size() && FItems[size_t(Index) + 1].Segment == item.Segment;
  const std::int64_t end =
      nextInSegment ? FItems[size_t(Index) + 1].Offset : FSegments[size_t(item.Segment)]->Size();
  return end - item.Offset;
}

// Empty Data takes an index too, as an item of length 0; LoadFromXML needs this to keep later
// indexes in place.
int TvlxPictureCache::AddBytes(const QByteArray& Data)
{
  AddItem();
  FSegments.back()->WriteBytes(Data);
  return Count();
}

int TvlxPictureCache::AddPicture(const TPicture* Picture)
{
  if (!Picture || !Picture->Graphic() || Picture->Graphic()->Empty()) return 0;
  return AddBytes(Picture->Graphic()->SaveToData());
}

// Moves the position of a shared segment stream, so calls from several threads need a lock around
// them.
QByteArray TvlxPictureCache::GetBytes(int Index)
{
  if (Index < 1 || Index > Count() || FSegments.empty()) return QByteArray();
  const TvlxCacheItem& item = FItems[size_t(Index - 1)];
  TStream& segment = *FSegments[size_t(item.Segment)];
  const std::int64_t length = ItemLength(Index - 1);
  segment.SetPosition(item.Offset);
  QByteArray bytes = segment.ReadBytes(length);
  // Later pictures are appended at the end of the last segment.
  FSegments.back()->Seek(0, soEnd);
  return bytes;
}

bool TvlxPictureCache::GetPicture(int Index, TPicture* Picture)
{
  if (!Picture) return false;
  const QByteArray bytes = GetBytes(Index);
  if (bytes.isEmpty()) {
    Picture->Clear();
    // A picture stored with no bytes counts as loaded and empty; only an index out of range is a
    // failure here.
    return Index >= 1 && Index <= Count();
  }
  try {
    TBytesStream stream(bytes);
    Picture->LoadFromStream(stream);
    return true;
  } catch (const Exception&) {
    Picture->Clear();
    return false;
  }
}

void TvlxPictureCache::SaveToXML(TvlxXMLItem* Item)
{
  Item->Clear();
  for (int i = 1; i <= Count(); ++i) {
    // Built directly: hexadecimal digits need no escaping.
    Item->Add(QStringLiteral("item"))
        ->SetText(QStringLiteral("stream=\"") + vlxBytesToHex(GetBytes(i)) + QLatin1Char('"'));
  }
}

void TvlxPictureCache::LoadFromXML(TvlxXMLItem* Item, TStringList* Errors)
{
  Clear();
  const auto report = [Errors](const QString& text) {
    if (Errors) Errors->Add(text);
  };
  const int count = Item->Count();
  for (int i = 0; i < count; ++i) {
    if (i == kMaxItems) {
      report(QStringLiteral("Picture cache: more than %1 pictures, the rest are dropped").arg(kMaxItems));
      break;
    }
    const QString hex = Item->GetItem(i)->GetProp(QStringLiteral("stream"));
    QByteArray bytes;
    // Checked on the text length, before conversion, so that an oversized picture costs no second
    // buffer.
    if (hex.size() / 2 > kMaxItemBytes) {
      report(
          QStringLiteral("Picture cache: picture %1 is larger than %2 bytes").arg(i + 1).arg(kMaxItemBytes));
    } else {
      bool valid = true;
      bytes = vlxHexToBytes(hex, &valid);
      if (!valid) report(QStringLiteral("Picture cache: picture %1 has invalid hexadecimal data").arg(i + 1));
    }
    // Runs for damaged and oversized children too, since skipping one would shift the index of
    // every later picture.
    AddBytes(bytes);
  }
}

}  // namespace velmora
