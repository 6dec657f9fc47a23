// The ZIP archive writer: files from disk packed into one archive, written
// to a stream or a file. Members up to 128 bytes are stored, larger ones
// raw-deflated (zlib's default level); names are the paths below a root
// folder with "/" as delimiter. The writer only writes: no ZIP64 records,
// no encryption, no data descriptors, one disk.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Method.h"
#include "platform/base/Object.h"

namespace velmora {

class TStream;
class TStringList;
class TMemoryStream;

// An archive that the format cannot hold (a member or the archive beyond
// 4 GiB, more than 65,535 members).
VELMORA_DECLARE_EXCEPTION(EZipError, Exception)

// The local file header that precedes each member's data.
class TvlxZipLocalFileHeader {
 public:
  static constexpr uint32_t Signature = 0x04034B50;

  uint32_t LocalFileHeaderSignature = Signature;
  uint16_t Version = 20;
  uint16_t GeneralPurpose = 0;
  uint16_t CompressionMethod = 0;
  uint16_t LastModFileTime = 0;
  uint16_t LastModFileDate = 0;
  uint32_t Crc32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UnCompressedSize = 0;
  uint16_t FileNameLength = 0;
  uint16_t ExtraFieldLength = 0;

  const QByteArray& FileName() const { return FFileName; }
  // Backslashes become forward slashes; sets FileNameLength.
  void SetFileName(const QByteArray& Value);
  const QByteArray& ExtraField() const { return FExtraField; }
  void SetExtraField(const QByteArray& Value);
  void SaveToStream(TStream& Stream) const;

 private:
  QByteArray FFileName;
  QByteArray FExtraField;
};

// The central directory's header of one member.
class TvlxZipFileHeader {
 public:
  static constexpr uint32_t Signature = 0x02014B50;

  uint32_t CentralFileHeaderSignature = Signature;
  uint16_t VersionMadeBy = 20;
  uint16_t VersionNeeded = 20;
  uint16_t GeneralPurpose = 0;
  uint16_t CompressionMethod = 0;
  uint16_t LastModFileTime = 0;
  uint16_t LastModFileDate = 0;
  uint32_t Crc32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UnCompressedSize = 0;
  uint16_t FileNameLength = 0;
  uint16_t ExtraFieldLength = 0;
  uint16_t FileCommentLength = 0;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalFileAttribute = 0;
  uint32_t ExternalFileAttribute = 0;
  uint32_t RelativeOffsetLocalHeader = 0;

  const QByteArray& FileName() const { return FFileName; }
  // Backslashes become forward slashes; sets FileNameLength.
  void SetFileName(const QByteArray& Value);
  const QByteArray& ExtraField() const { return FExtraField; }
  void SetExtraField(const QByteArray& Value);
  const QByteArray& FileComment() const { return FFileComment; }
  void SetFileComment(const QByteArray& Value);
  void SaveToStream(TStream& Stream) const;

 private:
  QByteArray FFileName;
  QByteArray FExtraField;
  QByteArray FFileComment;
};

// The end of central directory record.
class TvlxZipCentralDirectory {
 public:
  static constexpr uint32_t Signature = 0x06054B50;

  uint32_t EndOfChentralDirSignature = Signature;
  uint16_t NumberOfTheDisk = 0;
  uint16_t NumberOfTheDiskStartCentralDir = 0;
  uint16_t TotalOfEntriesCentralDirOnDisk = 0;
  uint16_t TotalOfEntriesCentralDir = 0;
  uint32_t SizeOfCentralDir = 0;
  uint32_t OffsetStartingDiskDir = 0;
  uint16_t CommentLength = 0;

  const QByteArray& Comment() const { return FComment; }
  void SetComment(const QByteArray& Value);
  void SaveToStream(TStream& Stream) const;

 private:
  QByteArray FComment;
};

// One member while it is written: its header, its data (only until the
// data is written) and the position of its header in the archive.
class TvlxZipLocalFile {
 public:
  TvlxZipLocalFile();
  ~TvlxZipLocalFile();

  TvlxZipLocalFileHeader LocalFileHeader;
  std::unique_ptr<TMemoryStream> FileData;
  uint32_t Offset = 0;

  void SaveToStream(TStream& Stream) const;
};

class TvlxZipArchive : public TObject {
  VELMORA_CLASS(TvlxZipArchive, TObject)

 public:
  // The largest size, offset and member count the format holds.
  static constexpr int64_t MaxSize = 0xFFFFFFFFLL;
  static constexpr int MaxMembers = 0xFFFF;
  // Files up to this size are stored, larger ones deflated.
  static constexpr int64_t MaxStoredSize = 128;

  TvlxZipArchive();
  ~TvlxZipArchive() override;
  TvlxZipArchive(const TvlxZipArchive&) = delete;
  TvlxZipArchive& operator=(const TvlxZipArchive&) = delete;

  // Empties the errors, the file list and RootFolder.
  void Clear();
  // Appends an existing file (once: a file listed already is not added
  // again); the first file sets RootFolder to its folder when it is empty.
  // A missing file adds "File <name> not found!" to Errors.
  void AddFile(const QString& FileName);
  // Adds the folder's tree depth first, in name order; hidden entries and
  // symbolic links are left out. A missing folder adds nothing.
  void AddDir(const QString& DirName);
  // Writes the archive at the stream's position (offsets are positions in
  // the stream, so an archive is self-consistent written from its start).
  // A file that cannot be read raises the stream's error; an archive
  // beyond the format's limits raises EZipError.
  void SaveToStream(TStream& Stream);
  // Writes the archive as the file (replacing it once complete).
  void SaveToFile(const QString& FileName);

  QString RootFolder;
  TStringList& Errors() { return *FErrors; }
  TNotifyEvent OnProgress;
  int FileCount() const { return int(FFiles.size()); }
  const QStringList& Files() const { return FFiles; }

 private:
  // The member name of a listed path.
  QByteArray MemberName(const QString& Path) const;
  std::unique_ptr<TvlxZipLocalFile> ReadMember(const QString& Path, int64_t Offset);

  QStringList FFiles;
  // The listed paths, to find a second listing without a walk of the list.
  QSet<QString> FListed;
  std::unique_ptr<TStringList> FErrors;
};

// The MS-DOS date (high 16 bits) and time (low 16 bits) of a moment, local
// time; moments before 1980 give 1 January 1980, after 2107 the last day.
uint32_t vlxDosDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second);

}  // namespace velmora
