/*
 * Presents a TAtomicFileWriter as a stream that only moves forward. Write passes the bytes on to
 * FWriter, Read throws, and Seek answers position queries without moving anything.
 */
#include "platform/base/AtomicFileStream.h"

#include "platform/base/Exceptions.h"

namespace velmora {

TAtomicFileStream::TAtomicFileStream(const QString& fileName, bool flushToDisk)
    : FWriter(fileName, kKeepFileMode, flushToDisk)
{
}

TAtomicFileStream::~TAtomicFileStream() = default;

int64_t TAtomicFileStream::Read(void*, int64_t)
{
  throw EReadError(QStringLiteral("The file %1 is being written and cannot be read").arg(FWriter.FileName()));
}

int64_t TAtomicFileStream::Write(const void* buffer, int64_t count)
{
  FWriter.Write(buffer, count);
  return count;
}

int64_t TAtomicFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
  // Each accepted request names the end of the bytes written; soBeginning with offset 0 therefore
  // passes only while the size is 0.
  if (offset == 0 && origin == soCurrent) return FWriter.Size();
  if (origin == soEnd && offset == 0) return FWriter.Size();
  if (origin == soBeginning && offset == FWriter.Size()) return offset;
  throw EStreamError(
      QStringLiteral("The file %1 is written in order and cannot seek").arg(FWriter.FileName()));
}

}  // namespace velmora
