// A write-only stream over TAtomicFileWriter: what is written goes to a
// temporary file beside the target, which replaces the target only on
// Commit. Writers that produce a file through a TStream (an archive, a
// document written line by line) use it, so that a failed export never
// leaves a half-written file in the target's place.
#pragma once

#include "platform/base/Files.h"
#include "platform/base/Streams.h"

namespace velmora {

class TAtomicFileStream : public TStream {
  VELMORA_CLASS(TAtomicFileStream, TStream)

 public:
  explicit TAtomicFileStream(const QString& fileName, bool flushToDisk = true);
  ~TAtomicFileStream() override;

  // Raises EReadError: the stream only writes.
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // Only the current position (the bytes written so far) can be asked for.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FWriter.Size(); }

  // Puts the file in the target's place.
  void Commit() { FWriter.Commit(); }

 private:
  TAtomicFileWriter FWriter;
};

}  // namespace velmora
