// The picture cache of prepared pages: every picture a prepared page shows
// is stored once, in its own file format, in a few large segments kept in
// memory or in temporary files; the page keeps only the picture's 1-based
// index. The cache is saved inside a prepared-report file as the element
// "picturecache", one child "item" per picture whose attribute "stream"
// holds the bytes as hexadecimal text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Object.h"

namespace velmora {

class TPicture;
class TStream;
class TStringList;
class TvlxXMLItem;

class TvlxPictureCache : public TObject {
  VELMORA_CLASS(TvlxPictureCache, TObject)

 public:
  TvlxPictureCache();
  // Clears the cache, which removes its temporary files.
  ~TvlxPictureCache() override;
  TvlxPictureCache(const TvlxPictureCache&) = delete;
  TvlxPictureCache& operator=(const TvlxPictureCache&) = delete;

  // A segment is closed once it holds this many bytes; the next picture
  // starts a new one.
  static constexpr std::int64_t kSegmentLimit = 0x6AAAAAAA;
  // Bounds on what a prepared-report file may make the cache hold.
  static constexpr int kMaxItems = 1 << 20;
  static constexpr std::int64_t kMaxItemBytes = std::int64_t(256) << 20;

  // Stores the graphic of the picture in its own format and returns its
  // index (1-based); 0, storing nothing, when the picture has no graphic.
  // Every call stores a new copy.
  int AddPicture(const TPicture* Picture);
  // Stores bytes as one picture and returns its index.
  int AddBytes(const QByteArray& Data);
  // The bytes of picture Index; empty for an index out of range.
  QByteArray GetBytes(int Index);
  // Loads picture Index into Picture. An index out of range, or bytes that
  // do not load as a picture, clear it (false for the latter).
  bool GetPicture(int Index, TPicture* Picture);

  // Frees every segment (removing its temporary file) and every item.
  void Clear();
  int Count() const { return int(FItems.size()); }
  int SegmentCount() const { return int(FSegments.size()); }

  // Replaces the children of Item with one "item" per picture.
  void SaveToXML(TvlxXMLItem* Item);
  // Clears the cache and reads the pictures of Item's children, in order,
  // so that indexes are the 1-based child positions. A child whose
  // hexadecimal text is damaged keeps its place with the bytes before the
  // damage, and a line goes to Errors (when given); a child beyond the size
  // bounds keeps its place empty, likewise reported. Children beyond
  // kMaxItems are dropped with one error line.
  void LoadFromXML(TvlxXMLItem* Item, TStringList* Errors);

  // Both take effect only while the cache has no segment.
  const QString& TempDir() const { return FTempDir; }
  void SetTempDir(const QString& Value);
  bool UseFileCache() const { return FUseFileCache; }
  void SetUseFileCache(bool Value);
  // The temporary files of the file segments, in segment order.
  const QStringList& TempFiles() const { return FTempFiles; }

 private:
  struct TvlxCacheItem {
    int Segment = 0;
    std::int64_t Offset = 0;
  };

  // Appends an item at the end of the last segment (a new one when there
  // is none or it is full) and positions that segment there.
  TvlxCacheItem& AddItem();
  void AddSegment();
  // Byte range of item Index (0-based) in its segment.
  std::int64_t ItemLength(int Index);

  std::vector<TvlxCacheItem> FItems;
  std::vector<std::unique_ptr<TStream>> FSegments;
  QStringList FTempFiles;
  QString FTempDir;
  bool FUseFileCache = false;
};

// Hexadecimal text of bytes: two upper-case digits per byte.
QString vlxBytesToHex(const QByteArray& Data);
// Bytes of hexadecimal text (either letter case), converted up to the first
// pair that is not two hexadecimal digits; an odd last digit is ignored.
// Valid (when given) tells whether the whole text converted.
QByteArray vlxHexToBytes(QStringView Text, bool* Valid = nullptr);

}  // namespace velmora
