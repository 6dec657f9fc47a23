/*
 * Packs listed files into a ZIP archive in one forward pass. AddFile and AddDir collect paths;
 * SaveToStream then has ReadMember load and compress each file in memory, so its CRC and sizes are
 * known before its header is written and no header is patched later. A matching central header is
 * kept for each member, and these headers follow the last member's data, with the end record
 * closing the archive. Sizes, offsets and counts are checked against the format's limits before
 * they are narrowed to 16 or 32 bits.
 */
#include "export/vlxZip.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "core/vlxChecksum.h"
#include "core/vlxGZip.h"
#include "platform/base/AtomicFileStream.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"

namespace velmora {

namespace {

// Little-endian fields, appended in file order.
class TRecordBytes {
 public:
  // The low byte goes first whatever the byte order of the machine: 0x1234 is appended as 34 12.
  TRecordBytes& U16(uint16_t Value)
  {
    FBytes.append(char(Value & 0xFF)).append(char(Value >> 8));
    return *this;
  }
  // Low half first, so the local header signature 0x04034B50 is stored as 50 4B 03 04.
  TRecordBytes& U32(uint32_t Value) { return U16(uint16_t(Value & 0xFFFF)).U16(uint16_t(Value >> 16)); }
  TRecordBytes& Bytes(const QByteArray& Value)
  {
    FBytes.append(Value);
    return *this;
  }
  void Save(TStream& Stream) const { Stream.WriteBytes(FBytes); }

 private:
  QByteArray FBytes;
};

QByteArray SlashName(QByteArray Name)
{
  Name.replace('\\', '/');
  return Name;
}

// Checks before narrowing: a field of 65,536 bytes would otherwise be recorded with length 0, and
// a reader would take its bytes for the next record.
uint16_t TextLength(const QByteArray& Text)
{
  if (Text.size() > 0xFFFF) throw EZipError(QStringLiteral("ZIP field longer than 65,535 bytes"));
  return uint16_t(Text.size());
}

// 1 MiB, the most raw file data held at once while a member is deflated.
constexpr int64_t ReadChunk = 1 << 20;

}  // namespace

void TvlxZipLocalFileHeader::SetFileName(const QByteArray& Value)
{
  FFileName = SlashName(Value);
  FileNameLength = TextLength(FFileName);
}

void TvlxZipLocalFileHeader::SetExtraField(const QByteArray& Value)
{
  FExtraField = Value;
  ExtraFieldLength = TextLength(Value);
}

// The order of the calls is the record's layout on disk: 30 fixed bytes, then the name and the
// extra field. The lengths written are the public fields, so the texts must be changed through
// their setters to stay in step.
void TvlxZipLocalFileHeader::SaveToStream(TStream& Stream) const
{
  TRecordBytes r;
  r.U32(LocalFileHeaderSignature)
      .U16(Version)
      .U16(GeneralPurpose)
      .U16(CompressionMethod)
      .U16(LastModFileTime)
      .U16(LastModFileDate)
      .U32(Crc32)
      .U32(CompressedSize)
      .U32(UnCompressedSize)
      .U16(FileNameLength)
      .U16(ExtraFieldLength);
  if (FileNameLength != 0) r.Bytes(FFileName);
  if (ExtraFieldLength != 0) r.Bytes(FExtraField);
  r.Save(Stream);
}

void TvlxZipFileHeader::SetFileName(const QByteArray& Value)
{
  FFileName = SlashName(Value);
  FileNameLength = TextLength(FFileName);
}

void TvlxZipFileHeader::SetExtraField(const QByteArray& Value)
{
  FExtraField = Value;
  ExtraFieldLength = TextLength(Value);
}

void TvlxZipFileHeader::SetFileComment(const QByteArray& Value)
{
  FFileComment = Value;
  FileCommentLength = TextLength(Value);
}

// The fixed part takes 46 bytes, followed by name, extra field and comment in the order of their
// three lengths.
void TvlxZipFileHeader::SaveToStream(TStream& Stream) const
{
  TRecordBytes r;
  r.U32(CentralFileHeaderSignature)
      .U16(VersionMadeBy)
      .U16(VersionNeeded)
      .U16(GeneralPurpose)
      .U16(CompressionMethod)
      .U16(LastModFileTime)
      .U16(LastModFileDate)
      .U32(Crc32)
      .U32(CompressedSize)
      .U32(UnCompressedSize)
      .U16(FileNameLength)
      .U16(ExtraFieldLength)
      .U16(FileCommentLength)
      .U16(DiskNumberStart)
      .U16(InternalFileAttribute)
      .U32(ExternalFileAttribute)
      .U32(RelativeOffsetLocalHeader)
      .Bytes(FFileName)
      .Bytes(FExtraField)
      .Bytes(FFileComment);
  r.Save(Stream);
}

void TvlxZipCentralDirectory::SetComment(const QByteArray& Value)
{
  FComment = Value;
  CommentLength = TextLength(Value);
}

void TvlxZipCentralDirectory::SaveToStream(TStream& Stream) const
{
  TRecordBytes r;
  r.U32(EndOfChentralDirSignature)
      .U16(NumberOfTheDisk)
      .U16(NumberOfTheDiskStartCentralDir)
      .U16(TotalOfEntriesCentralDirOnDisk)
      .U16(TotalOfEntriesCentralDir)
      .U32(SizeOfCentralDir)
      .U32(OffsetStartingDiskDir)
      .U16(CommentLength)
      .Bytes(FComment);
  r.Save(Stream);
}

// Defined here because the header only forward-declares TMemoryStream, and the unique_ptr needs
// the complete type to delete it.
TvlxZipLocalFile::TvlxZipLocalFile() = default;
TvlxZipLocalFile::~TvlxZipLocalFile() = default;

void TvlxZipLocalFile::SaveToStream(TStream& Stream) const
{
  LocalFileHeader.SaveToStream(Stream);
  if (FileData) Stream.WriteBuffer(FileData->Memory(), FileData->Size());
}

// Packs year - 1980, month and day into the high half, and hour, minute and second / 2 into the
// low half. 15 March 2024, 10:30:45 gives date 0x586F and time 0x53D6, together 0x586F53D6; the 45
// seconds are kept as 22 and read back as 44.
uint32_t vlxDosDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second)
{
  if (Year < 1980) return (0u << 25 | 1u << 21 | 1u << 16);
  // The year has only seven bits, so 1980 + 127 = 2107 is the last one; the result is 31 December
  // 2107, 23:59:58.
  if (Year > 2107) return (127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u);
  const uint32_t date = uint32_t(Year - 1980) << 9 | uint32_t(Month) << 5 | uint32_t(Day);
  const uint32_t time = uint32_t(Hour) << 11 | uint32_t(Minute) << 5 | uint32_t(Second / 2);
  return date << 16 | time;
}

TvlxZipArchive::TvlxZipArchive() : FErrors(std::make_unique<TStringList>()) {}

TvlxZipArchive::~TvlxZipArchive() = default;

void TvlxZipArchive::Clear()
{
  FErrors->Clear();
  FFiles.clear();
  // Must be emptied together with FFiles, or AddFile would silently skip every path listed before
  // the Clear.
  FListed.clear();
  RootFolder.clear();
}

void TvlxZipArchive::AddFile(const QString& FileName)
{
  const QString path = NormalizePathDelimiters(FileName);
  if (!FileExists(path)) {
    FErrors->Add(QStringLiteral("File ") + FileName + QStringLiteral(" not found!"));
    return;
  }
  // Two members of one name would make an archive readers disagree on.
  if (FListed.contains(path)) return;
  FListed.insert(path);
  FFiles.append(path);
  // A root the caller set before the first file is kept, since only an empty one is filled.
  if (RootFolder.isEmpty()) RootFolder = ExtractFilePath(path);
}

void TvlxZipArchive::AddDir(const QString& DirName)
{
  const QString folder = IncludeTrailingPathDelimiter(NormalizePathDelimiters(DirName));
  if (!DirectoryExists(folder)) return;
  // A stable order (by name); links stay out, so no tree loops or leaves
  // the folder.
  const QFileInfoList entries = QDir(folder).entryInfoList(
      QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
  // Files and folders are sorted together, so a subfolder's files enter the list at the place of
  // the folder's name. A folder without files leaves no trace in the archive.
  for (const QFileInfo& entry : entries) {
    const QString path = folder + entry.fileName();
    if (entry.isDir())
      AddDir(path);
    else
      AddFile(path);
  }
}

// With RootFolder "/data/out/", the path "/data/out/img/a.png" becomes "img/a.png". A path that
// does not contain the root, or an empty root, gives the whole path.
QByteArray TvlxZipArchive::MemberName(const QString& Path) const
{
  QString name = Path;
  if (!RootFolder.isEmpty()) {
    const int at = name.indexOf(NormalizePathDelimiters(RootFolder));
    if (at >= 0) name.remove(at, NormalizePathDelimiters(RootFolder).size());
  }
  return name.toUtf8();
}

// Builds the complete member in memory. Offset must not exceed MaxSize, because it is narrowed to
// 32 bits at the end; SaveToStream checks that before the call.
std::unique_ptr<TvlxZipLocalFile> TvlxZipArchive::ReadMember(const QString& Path, int64_t Offset)
{
  auto member = std::make_unique<TvlxZipLocalFile>();
  TvlxZipLocalFileHeader& header = member->LocalFileHeader;
  const QByteArray name = MemberName(Path);
  header.SetFileName(name);
  // Names beyond ASCII are UTF-8, and say so (bit 11).
  for (const char c : name)
    if (uchar(c) >= 0x80) {
      header.GeneralPurpose |= 0x0800;
      break;
    }

  TFileStream file(Path, fmOpenRead);
  const int64_t size = file.Size();
  if (size > MaxSize)
    throw EZipError(QStringLiteral("The file %1 is larger than a ZIP member can be (4 GiB)").arg(Path));
  member->FileData = std::make_unique<TMemoryStream>();
  uint32_t crc = 0;
  QByteArray chunk;
  // A file of 128 bytes is stored and one of 129 is deflated. An empty file also comes here and
  // becomes a member without data.
  if (size <= MaxStoredSize) {
    chunk = file.ReadToEnd();
    crc = vlxCRC32(chunk.constData(), size_t(chunk.size()));
    member->FileData->WriteBytes(chunk);
    header.CompressionMethod = 0;
  } else {
    // zlib's stream without its two-byte header and Adler-32 trailer is the
    // raw deflate data a member holds.
    TMemoryStream zlib;
    {
      TvlxCompressionStream deflate(TvlxCompressionLevel::clDefault, zlib);
      for (;;) {
        chunk = file.ReadBytes(ReadChunk);
        if (chunk.isEmpty()) break;
        // The checksum covers the uncompressed bytes; passing the previous value in makes the
        // chunks count as one run of data.
        crc = vlxCRC32(chunk.constData(), size_t(chunk.size()), crc);
        deflate.WriteBytes(chunk);
      }
      // Has to come before the stream's size is used below: the last deflate block and the trailer
      // must be in place for the cut to remove just the trailer.
      deflate.Finish();
    }
    // Skips the 2 header bytes and drops the 4 trailer bytes, 6 in all: of a 1,000-byte zlib
    // stream, 994 bytes are copied from offset 2.
    member->FileData->WriteBuffer(zlib.Memory() + 2, zlib.Size() - 6);
    header.CompressionMethod = 8;
  }
  // Data that does not compress grows a little when deflated, so a file just under the limit can
  // still exceed it here.
  if (member->FileData->Size() > MaxSize)
    throw EZipError(QStringLiteral("The file %1 does not fit a ZIP member (4 GiB)").arg(Path));
  header.Crc32 = crc;
  header.CompressedSize = uint32_t(member->FileData->Size());
  header.UnCompressedSize = uint32_t(size);

  const QDateTime modified = QFileInfo(Path).lastModified().toLocalTime();
  const uint32_t stamp =
      vlxDosDateTime(modified.date().year(), modified.date().month(), modified.date().day(),
                     modified.time().hour(), modified.time().minute(), modified.time().second());
  header.LastModFileDate = uint16_t(stamp >> 16);
  header.LastModFileTime = uint16_t(stamp & 0xFFFF);
  member->Offset = uint32_t(Offset);
  return member;
}

// An exception part way leaves the members written so far in the stream; SaveToFile keeps such a
// partial archive away from the target file.
void TvlxZipArchive::SaveToStream(TStream& Stream)
{
  if (FFiles.size() > MaxMembers)
    throw EZipError(QStringLiteral("A ZIP archive holds at most 65,535 members, not %1").arg(FFiles.size()));
  const auto tooLarge = [] {
    return EZipError(QStringLiteral("The ZIP archive would be larger than 4 GiB"));
  };
  std::vector<TvlxZipFileHeader> central;
  central.reserve(size_t(FFiles.size()));
  for (const QString& path : std::as_const(FFiles)) {
    const int64_t offset = Stream.Position();
    if (offset > MaxSize) throw tooLarge();
    std::unique_ptr<TvlxZipLocalFile> member = ReadMember(path, offset);
    member->SaveToStream(Stream);
    // Frees the data before the next file is read, so no more than one member's data is held at a
    // time; only the small central headers accumulate.
    member->FileData.reset();
    const TvlxZipLocalFileHeader& local = member->LocalFileHeader;
    // These values repeat the local header and must agree with it, as readers find members through
    // the central directory.
    TvlxZipFileHeader& entry = central.emplace_back();
    entry.GeneralPurpose = local.GeneralPurpose;
    entry.CompressionMethod = local.CompressionMethod;
    entry.LastModFileTime = local.LastModFileTime;
    entry.LastModFileDate = local.LastModFileDate;
    entry.Crc32 = local.Crc32;
    entry.CompressedSize = local.CompressedSize;
    entry.UnCompressedSize = local.UnCompressedSize;
    entry.SetFileName(local.FileName());
    entry.RelativeOffsetLocalHeader = member->Offset;
    // Called once per member, after its data is written; writing the directory makes no call.
    if (OnProgress) OnProgress(this);
  }
  const int64_t start = Stream.Position();
  if (start > MaxSize) throw tooLarge();
  for (const TvlxZipFileHeader& entry : central)
    entry.SaveToStream(Stream);
  const int64_t size = Stream.Position() - start;
  if (start + size > MaxSize) throw tooLarge();
  TvlxZipCentralDirectory end;
  // The cast cannot lose anything, since the member count was checked on entry. Both totals are
  // equal because the archive has one disk.
  end.TotalOfEntriesCentralDirOnDisk = uint16_t(central.size());
  end.TotalOfEntriesCentralDir = uint16_t(central.size());
  end.SizeOfCentralDir = uint32_t(size);
  end.OffsetStartingDiskDir = uint32_t(start);
  end.SaveToStream(Stream);
}

void TvlxZipArchive::SaveToFile(const QString& FileName)
{
  // The archive replaces the file only once it is complete.
  TAtomicFileStream file(FileName, false);
  SaveToStream(file);
  // Reached only when SaveToStream returned normally; an exception leaves the method without a
  // commit.
  file.Commit();
}

}  // namespace velmora
