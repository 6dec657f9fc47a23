// zlib streams (deflate and inflate come from the zlib library) and the
// reader of the gzip members the library's image strips are stored as.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"

namespace velmora {

VELMORA_DECLARE_EXCEPTION(EZCompressionError, Exception)
VELMORA_DECLARE_EXCEPTION(EZDecompressionError, Exception)

// zlib levels 0, 1, 6 and 9.
enum class TvlxCompressionLevel { clNone, clFastest, clDefault, clMax };

// A write-only stream that compresses what is written to it into Dest as one
// zlib stream (header, deflate data, Adler-32 trailer). Finish completes the
// stream; the destructor finishes one that was not finished, dropping errors,
// so call Finish where errors matter.
class TvlxCompressionStream : public TStream {
 public:
  TvlxCompressionStream(TvlxCompressionLevel Level, TStream& Dest);
  ~TvlxCompressionStream() override;

  // Raises EZCompressionError: the stream only writes.
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // Only the current position (the bytes taken in so far) can be asked for.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void Finish();

 private:
  void Deflate(int flush);

  struct State;
  std::unique_ptr<State> FState;
  TStream& FDest;
  bool FFinished = false;
};

// Writes the whole of Source (from its first byte) to Dest as a zlib stream.
void vlxZlibCompressStream(TStream& Source, TStream& Dest, TvlxCompressionLevel Level);

// Bounds on what one unpacking may produce, shared by the whole process.
// MaxSize caps the unpacked bytes outright; beyond RatioFloor unpacked bytes,
// the output may also be at most MaxRatio times the packed input. A member
// that would exceed either raises EZDecompressionError before more memory is
// taken. The defaults are far above any real template block or image strip.
struct TvlxUnpackLimits {
  int64_t MaxSize = int64_t(512) << 20;
  int64_t MaxRatio = 256;
  int64_t RatioFloor = int64_t(16) << 20;
};
TvlxUnpackLimits vlxUnpackLimits();
void vlxSetUnpackLimits(const TvlxUnpackLimits& Limits);

// Unpacks a gzip member from Source's position into Dest and returns the
// member's file name (empty without one). The MTIME field must hold the
// Adler-32 of the uncompressed data (big-endian), which is checked in place
// of the CRC-32: a member with an ordinary time stamp does not unpack.
// Damaged data, a damaged or truncated header and output beyond the unpack
// limits raise EZDecompressionError.
QString vlxUnpackGzipStream(TStream& Source, TStream& Dest);

}  // namespace velmora
