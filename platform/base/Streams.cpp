/*
 * Moves bytes between callers and either a growable memory buffer or a POSIX file descriptor. The
 * base class builds exact-count reads and writes, copying, bulk reading and a default size on the
 * virtual Read, Write and Seek. Those may transfer less than asked, and the Buffer variants turn a
 * shortfall into an exception. The memory stream keeps its own position, while the handle stream
 * relies on the descriptor's offset in the kernel. The string streams add an encoding on top of
 * the bytes.
 */
#include "platform/base/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"

namespace velmora {

namespace {

constexpr int64_t CopyChunk = 64 * 1024;

[[noreturn]] void RaiseSeekError()
{
  throw EStreamError(QStringLiteral("Stream seek error"));
}

[[noreturn]] void RaiseSetSizeError()
{
  throw EStreamError(QStringLiteral("Error setting stream size"));
}

// The position `offset` bytes from `base`, or a seek error on overflow or
// for a target before the start.
int64_t SeekTarget(int64_t base, int64_t offset)
{
  int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) RaiseSeekError();
  return target;
}

// Makes the path absolute and resolves "." and ".." textually, so it also works for a file that
// could not be opened: "a/../b.txt" in /tmp shows as "/tmp/b.txt".
QString DisplayName(const QString& fileName)
{
  return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

}  // namespace

// TStream

TStream::~TStream() = default;

// Finds the size by seeking to the end and back, so it needs a seekable stream. The position must
// be taken first, or the caller's place would be lost.
int64_t TStream::Size()
{
  const int64_t position = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::SetSize(int64_t)
{
  RaiseSetSizeError();
}

// Either fills the whole buffer or raises; bytes read before the shortfall are already consumed by
// then. A zero count returns before the buffer is touched.
void TStream::ReadBuffer(void* buffer, int64_t count)
{
  if (count == 0) return;
  if (count < 0 || Read(buffer, count) != count) throw EReadError(QStringLiteral("Stream read error"));
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
  if (count == 0) return;
  if (count < 0 || Write(buffer, count) != count) throw EWriteError(QStringLiteral("Stream write error"));
}

// A count of 0 means the whole source from its start; any other count copies from the source's
// current position. If the source runs short, EReadError leaves the earlier chunks already written
// here.
int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (count < 0) throw EReadError(QStringLiteral("Stream read error"));
  std::vector<char> buffer(static_cast<size_t>(std::min(count, CopyChunk)));
  for (int64_t left = count; left > 0;) {
    const int64_t n = std::min(left, CopyChunk);
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

QByteArray TStream::ReadBytes(int64_t maxCount)
{
  // Read in chunks so that a large count on a short stream allocates little.
  QByteArray result;
  while (maxCount > 0) {
    const int64_t want = std::min(maxCount, CopyChunk);
    const qsizetype old = result.size();
    result.resize(old + want);
    const int64_t got = Read(result.data() + old, want);
    // Trims the chunk to what arrived. With maxCount 100000 on a 70000-byte stream, the first pass
    // takes 65536 bytes, the second asks for 34464 and gets 4464, and the short read ends the
    // loop.
    result.resize(old + std::max<int64_t>(got, 0));
    if (got < want) break;
    maxCount -= got;
  }
  return result;
}

QByteArray TStream::ReadToEnd()
{
  return ReadBytes(INT64_MAX);
}

// Writes two bytes per UTF-16 unit, low byte first, with neither a byte order mark nor a
// terminator: "A" becomes 41 00. Returns the byte count, not the character count.
int64_t TStream::WriteUtf16(const QString& text)
{
  QByteArray bytes(text.size() * 2, Qt::Uninitialized);
  qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
  WriteBytes(bytes);
  return bytes.size();
}

// TMemoryStream

TMemoryStream::TMemoryStream() = default;
TMemoryStream::~TMemoryStream() = default;

// The size of FData is the capacity; FSize is the stream's length. Doubling keeps repeated small
// writes from reallocating each time: needing 300 bytes with 256 held gives 512. A positive
// FMaxSize caps the growth, and a request above it raises.
void TMemoryStream::Reserve(int64_t capacity)
{
  const int64_t current = FData.size();
  if (capacity <= current) return;
  if (FMaxSize > 0 && capacity > FMaxSize) throw EOutOfMemory(QStringLiteral("Out of memory"));
  const int64_t grown = current > INT64_MAX / 2 ? INT64_MAX : current * 2;
  int64_t wanted = std::max({capacity, grown, int64_t{256}});
  if (FMaxSize > 0) wanted = std::min(wanted, FMaxSize);
  try {
    if (wanted > std::numeric_limits<qsizetype>::max() / 2) throw std::bad_alloc();
    FData.resize(wanted);
  } catch (const std::bad_alloc&) {
    throw EStreamError(QStringLiteral("Out of memory while expanding memory stream"));
  }
}

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
  if (count <= 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FData.constData() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
  if (count <= 0) return 0;
  int64_t end = 0;
  if (__builtin_add_overflow(FPosition, count, &end))
    throw EStreamError(QStringLiteral("Out of memory while expanding memory stream"));
  // Reserve runs before FSize and FPosition change, so both stay as they were if it raises.
  if (end > FSize) {
    Reserve(end);
    // A seek past the end leaves a gap, which must be zeroed because the storage can hold old
    // bytes from before a shrink. With length 4 and position 8, bytes 4 to 7 are cleared.
    if (FPosition > FSize) std::memset(FData.data() + FSize, 0, static_cast<size_t>(FPosition - FSize));
    FSize = end;
  }
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  return count;
}

// Positions past the end are allowed: reads there return 0 and a write fills the gap. From the end
// of 10 bytes, offset -4 gives 6, while -11 raises and keeps the old position.
int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
  switch (origin) {
    case soBeginning:
      FPosition = SeekTarget(0, offset);
      break;
    case soCurrent:
      FPosition = SeekTarget(FPosition, offset);
      break;
    case soEnd:
      FPosition = SeekTarget(FSize, offset);
      break;
    default:
      RaiseSeekError();
  }
  return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize)
{
  if (newSize < 0) RaiseSetSizeError();
  if (newSize > FSize) {
    Reserve(newSize);
    std::memset(FData.data() + FSize, 0, static_cast<size_t>(newSize - FSize));
  }
  // Shrinking only lowers the length and keeps the storage; Clear is what releases it.
  FSize = newSize;
  FPosition = std::min(FPosition, FSize);
}

void TMemoryStream::Clear()
{
  FData = QByteArray();
  FSize = 0;
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream)
{
  if (&stream == this) {
    FPosition = 0;
    return;
  }
  stream.SetPosition(0);
  const int64_t size = stream.Size();
  // Sizing comes first because growth can move the storage that Memory() points to. The old
  // contents are gone even if the read then fails.
  SetSize(size);
  stream.ReadBuffer(Memory(), size);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const QString& fileName)
{
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& stream) const
{
  stream.WriteBuffer(Memory(), FSize);
}

void TMemoryStream::SaveToFile(const QString& fileName) const
{
  // fromRawData wraps the buffer without copying, so the stream must stay unchanged until the save
  // returns.
  SaveFileAtomic(fileName, QByteArray::fromRawData(Memory(), qsizetype(FSize)));
}

// TBytesStream

TBytesStream::TBytesStream(const QByteArray& bytes)
{
  WriteBytes(bytes);
  // Writing left the position at the end; rewinding lets the first read see the bytes.
  SetPosition(0);
}

// TStringStream

TStringStream::TStringStream(const QString& text) : TStringStream(text, TEncoding::Default()) {}

// The base is constructed before FEncoding, so the text is encoded through the parameter.
TStringStream::TStringStream(const QString& text, const TEncoding& encoding)
    : TBytesStream(encoding.GetBytes(text)), FEncoding(encoding)
{
}

TStringStream::TStringStream(const QByteArray& bytes) : TBytesStream(bytes), FEncoding(TEncoding::Default())
{
}

QString TStringStream::ReadString(int64_t byteCount)
{
  return FEncoding.GetString(ReadBytes(byteCount));
}

void TStringStream::WriteString(const QString& text)
{
  WriteBytes(FEncoding.GetBytes(text));
}

// THandleStream

int64_t THandleStream::Read(void* buffer, int64_t count)
{
  auto* out = static_cast<char*>(buffer);
  int64_t done = 0;
  // Repeats until the count is met or the file ends, since read() may return less. An interrupted
  // call is retried. An error after some bytes returns the partial count, which ReadBuffer reports
  // as a failure.
  while (done < count) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(count - done, SSIZE_MAX));
    const ssize_t got = ::read(FHandle, out + done, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (done > 0) break;
      throw EReadError(QStringLiteral("Stream read error"));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

int64_t THandleStream::Write(const void* buffer, int64_t count)
{
  const auto* in = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(count - done, SSIZE_MAX));
    const ssize_t put = ::write(FHandle, in + done, want);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (done > 0) break;
      throw EWriteError(QStringLiteral("Stream write error"));
    }
    if (put == 0) break;
    done += put;
  }
  return done;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
  int whence = SEEK_SET;
  switch (origin) {
    case soBeginning:
      whence = SEEK_SET;
      break;
    case soCurrent:
      whence = SEEK_CUR;
      break;
    case soEnd:
      whence = SEEK_END;
      break;
    default:
      RaiseSeekError();
  }
  const off_t result = ::lseek(FHandle, static_cast<off_t>(offset), whence);
  if (result < 0) RaiseSeekError();
  return result;
}

int64_t THandleStream::Size()
{
  struct stat info {};
  if (::fstat(FHandle, &info) != 0) return TStream::Size();
  return info.st_size;
}

void THandleStream::SetSize(int64_t newSize)
{
  if (newSize < 0) RaiseSetSizeError();
  // ftruncate does not move the offset, so the seek puts the position at the new end.
  // TMemoryStream instead keeps a position that still fits: at 2, resized to 8, it stays at 2,
  // whereas here it becomes 8.
  Seek(newSize, soBeginning);
  if (::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0) RaiseSetSizeError();
}

// TFileStream

TFileStream::TFileStream(const QString& fileName, uint16_t mode) : THandleStream(-1), FFileName(fileName)
{
  // The full fmCreate pattern must be present; otherwise the low two bits choose the access. An
  // unmatched value sets EINVAL, which skips the open and raises EFOpenError below.
  const bool create = (mode & fmCreate) == fmCreate;
  int flags = 0;
  int error = 0;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (mode & 3) {
      case fmOpenRead:
        flags |= O_RDONLY;
        break;
      case fmOpenWrite:
        flags |= O_WRONLY;
        break;
      case fmOpenReadWrite:
        flags |= O_RDWR;
        break;
      default:
        error = EINVAL;
    }
  }
  if (error == 0) FHandle = OpenRegularFile(fileName, flags, error);
  if (error != 0) {
    const QString text = (create ? QStringLiteral("Cannot create file \"%1\". %2")
                                 : QStringLiteral("Cannot open file \"%1\". %2"))
                             .arg(DisplayName(fileName), OpenErrorText(error));
    if (create) throw EFCreateError(text);
    throw EFOpenError(text);
  }
}

TFileStream::~TFileStream()
{
  if (FHandle >= 0) ::close(FHandle);
}

}  // namespace velmora
