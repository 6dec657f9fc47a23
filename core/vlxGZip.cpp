/*
 * Compresses data into zlib streams and unpacks gzip members through zlib, in chunks of 64 KB so
 * that whole streams need not be held in memory. The compressor deflates what is written to it
 * into its destination and must be finished to write the end of the stream; after that it takes no
 * more data. The inflater is fed in pieces, counts its output against a limit and must be finished
 * to prove the stream complete. The limits are shared behind one mutex, and an inflater copies
 * them when it is created.
 */
#include "core/vlxGZip.h"

#include <zlib.h>

#include <QByteArray>
#include <algorithm>
#include <mutex>

namespace velmora {

namespace {

constexpr int kChunk = 64 * 1024;

int zlibLevel(TvlxCompressionLevel level)
{
  switch (level) {
    case TvlxCompressionLevel::clNone:
      return Z_NO_COMPRESSION;
    case TvlxCompressionLevel::clFastest:
      return Z_BEST_SPEED;
    case TvlxCompressionLevel::clMax:
      return Z_BEST_COMPRESSION;
    case TvlxCompressionLevel::clDefault:
      break;
  }
  return Z_DEFAULT_COMPRESSION;
}

QString zlibMessage(const z_stream& stream, int code)
{
  // zlib can leave msg null, and zError then gives the general text for the code.
  return QString::fromLatin1(stream.msg ? stream.msg : zError(code));
}

std::mutex& limitsMutex()
{
  static std::mutex m;
  return m;
}

TvlxUnpackLimits& limitsStore()
{
  static TvlxUnpackLimits limits;
  return limits;
}

// Inflates a zlib stream that arrives in pieces and writes the output to Dest,
// refusing output beyond the unpack limits for PackedSize input bytes.
class TInflater {
 public:
  TInflater(TStream& dest, int64_t packedSize)
      : FDest(dest), FOut(new unsigned char[kChunk]), FLimits(vlxUnpackLimits())
  {
    FMax = std::max<int64_t>(0, FLimits.MaxSize);
    // A small input lowers the limit. With MaxSize 1000, MaxRatio 10 and RatioFloor 50, 20 packed
    // bytes may give 200 and 3 packed bytes 50, while 100 or more keep the full 1000. Comparing
    // with the quotient first keeps the product from overflowing.
    if (FLimits.MaxRatio > 0 && packedSize < FMax / FLimits.MaxRatio)
      FMax = std::min(FMax, std::max(FLimits.RatioFloor, packedSize * FLimits.MaxRatio));
    if (inflateInit(&FStream) != Z_OK) throw EZDecompressionError(zlibMessage(FStream, Z_MEM_ERROR));
  }
  ~TInflater() { inflateEnd(&FStream); }

  void Feed(const void* data, std::size_t size)
  {
    const auto* in = static_cast<const Bytef*>(data);
    while (size > 0) {
      if (FEnded) throw EZDecompressionError(QStringLiteral("Data after the end of the compressed stream"));
      const uInt piece = uInt(std::min<std::size_t>(size, kChunk));
      FStream.next_in = const_cast<Bytef*>(in);
      FStream.avail_in = piece;
      // zlib can take all input and still hold output, which a full output buffer shows, so the
      // loop also goes on while avail_out is 0.
      while (!FEnded && (FStream.avail_in > 0 || FStream.avail_out == 0)) {
        FStream.next_out = FOut.get();
        FStream.avail_out = kChunk;
        const int rc = inflate(&FStream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
          throw EZDecompressionError(zlibMessage(FStream, rc));
        const int64_t produced = kChunk - FStream.avail_out;
        // Checked before the write, so this inflater never passes more than FMax bytes to FDest.
        // FWritten stays at or below FMax, so the subtraction cannot go negative.
        if (produced > FMax - FWritten)
          throw EZDecompressionError(QStringLiteral("Unpacked data exceeds the limit of %1 bytes").arg(FMax));
        FWritten += produced;
        FDest.WriteBuffer(FOut.get(), produced);
        if (rc == Z_STREAM_END)
          FEnded = true;
        else if (rc == Z_BUF_ERROR)  // no progress: all input taken, no output pending
          break;
      }
      if (FEnded && FStream.avail_in > 0)
        throw EZDecompressionError(QStringLiteral("Data after the end of the compressed stream"));
      in += piece;
      size -= piece;
    }
  }

  void Finish()
  {
    // zlib reports the end only after the trailing Adler-32 has matched, so passing here means the
    // data is both complete and checked.
    if (!FEnded) throw EZDecompressionError(QStringLiteral("Compressed data is truncated"));
  }

 private:
  TStream& FDest;
  std::unique_ptr<unsigned char[]> FOut;
  TvlxUnpackLimits FLimits;
  int64_t FMax = 0;
  int64_t FWritten = 0;
  z_stream FStream{};
  bool FEnded = false;
};

}  // namespace

TvlxUnpackLimits vlxUnpackLimits()
{
  std::lock_guard lock(limitsMutex());
  return limitsStore();
}

void vlxSetUnpackLimits(const TvlxUnpackLimits& Limits)
{
  // Inflaters that already exist keep the limits they copied.
  std::lock_guard lock(limitsMutex());
  limitsStore() = Limits;
}

struct TvlxCompressionStream::State {
  z_stream Stream{};
  std::unique_ptr<unsigned char[]> Out{new unsigned char[kChunk]};
};

TvlxCompressionStream::TvlxCompressionStream(TvlxCompressionLevel Level, TStream& Dest)
    : FState(std::make_unique<State>()), FDest(Dest)
{
  const int rc = deflateInit(&FState->Stream, zlibLevel(Level));
  if (rc != Z_OK) throw EZCompressionError(zlibMessage(FState->Stream, rc));
}

TvlxCompressionStream::~TvlxCompressionStream()
{
  if (!FFinished) {
    try {
      Finish();
    } catch (const Exception&) {
      // Nothing can report the failure while the stream is released; callers
      // that need to know call Finish themselves.
    }
  }
  // Frees zlib's memory whether or not Finish succeeded. FDest must still be alive here, since
  // Finish may write to it.
  deflateEnd(&FState->Stream);
}

int64_t TvlxCompressionStream::Read(void*, int64_t)
{
  throw EZCompressionError(QStringLiteral("Invalid stream operation"));
}

void TvlxCompressionStream::Deflate(int flush)
{
  z_stream& s = FState->Stream;
  int rc;
  do {
    s.next_out = FState->Out.get();
    s.avail_out = kChunk;
    rc = deflate(&s, flush);
    if (rc == Z_STREAM_ERROR) throw EZCompressionError(zlibMessage(s, rc));
    FDest.WriteBuffer(FState->Out.get(), kChunk - s.avail_out);
  } while (s.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
}

int64_t TvlxCompressionStream::Write(const void* buffer, int64_t count)
{
  if (FFinished) throw EZCompressionError(QStringLiteral("Invalid stream operation"));
  const auto* data = static_cast<const Bytef*>(buffer);
  int64_t left = count;
  while (left > 0) {
    // zlib counts input in a uInt, which is narrower than count, so large writes go in pieces.
    const uInt piece = uInt(std::min<int64_t>(left, kChunk));
    FState->Stream.next_in = const_cast<Bytef*>(data);
    FState->Stream.avail_in = piece;
    Deflate(Z_NO_FLUSH);
    data += piece;
    left -= piece;
  }
  return count;
}

int64_t TvlxCompressionStream::Seek(int64_t offset, TSeekOrigin origin)
{
  // Only asking for the position is supported; it is the number of uncompressed bytes taken so
  // far.
  if (offset == 0 && origin == soCurrent) return int64_t(FState->Stream.total_in);
  throw EZCompressionError(QStringLiteral("Invalid stream operation"));
}

void TvlxCompressionStream::Finish()
{
  if (FFinished) return;
  FState->Stream.next_in = nullptr;
  FState->Stream.avail_in = 0;
  // Set before the last Deflate, so that the destructor does not try again after a failure there.
  FFinished = true;
  Deflate(Z_FINISH);
}

void vlxZlibCompressStream(TStream& Source, TStream& Dest, TvlxCompressionLevel Level)
{
  TvlxCompressionStream compressor(Level, Dest);
  Source.SetPosition(0);
  QByteArray chunk(kChunk, Qt::Uninitialized);
  for (;;) {
    const int64_t n = Source.Read(chunk.data(), kChunk);
    if (n <= 0) break;
    compressor.WriteBuffer(chunk.constData(), n);
  }
  // Called here so that a failure reaches the caller, which the destructor would swallow.
  compressor.Finish();
}

QString vlxUnpackGzipStream(TStream& Source, TStream& Dest)
{
  unsigned char head[4];
  unsigned char mtime[4] = {0, 0, 0, 0};
  QString fileName;
  try {
    Source.ReadBuffer(head, 4);
    if (head[0] == 0x1f && head[1] == 0x8b && head[2] == 8) {
      Source.ReadBuffer(mtime, 4);
      unsigned char xflOs[2];
      Source.ReadBuffer(xflOs, 2);
      if (head[3] & 0x08) {  // FNAME: zero-terminated, ISO 8859-1
        QByteArray name;
        char c;
        while (true) {
          Source.ReadBuffer(&c, 1);
          if (c == 0) break;
          name.append(c);
        }
        fileName = QString::fromLatin1(name);
      }
    }
  } catch (const EReadError&) {
    throw EZDecompressionError(QStringLiteral("The gzip header is damaged or truncated"));
  }
  // The last eight bytes are the gzip trailer and are not inflated: 100 bytes with a 10-byte
  // header and no name leave 100 - 10 - 8 = 82.
  const int64_t deflateSize = Source.Size() - Source.Position() - 8;
  if (deflateSize < 0) throw EZDecompressionError(QStringLiteral("Compressed data is truncated"));

  // The member's deflate data is inflated as a zlib stream whose trailer is
  // the MTIME field, so zlib checks the Adler-32 it carries.
  TInflater inflater(Dest, deflateSize);
  static const unsigned char kZlibHeader[2] = {0x78, 0xDA};
  // The feeds must keep this order: zlib header, deflate data, check value. Output reaches Dest
  // before the check value is compared, so a failure can leave part of it there.
  inflater.Feed(kZlibHeader, 2);
  QByteArray chunk(kChunk, Qt::Uninitialized);
  for (int64_t left = deflateSize; left > 0;) {
    const int64_t n = std::min<int64_t>(left, kChunk);
    Source.ReadBuffer(chunk.data(), n);
    inflater.Feed(chunk.constData(), std::size_t(n));
    left -= n;
  }
  inflater.Feed(mtime, 4);
  inflater.Finish();
  return fileName;
}

}  // namespace velmora
