// Byte streams: the abstract TStream with 64-bit positions, a growable
// in-memory stream, a stream over a file, and the byte and string streams.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "platform/base/Encoding.h"
#include "platform/base/Object.h"

namespace velmora {

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// The integer origin constants scripts pass to `Seek`.
constexpr int soFromBeginning = 0;
constexpr int soFromCurrent = 1;
constexpr int soFromEnd = 2;

// File stream modes; an access mode combines with a share mode by "or".
// Share modes are accepted and have no effect on Linux.
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TStream : public TObject {
  VELMORA_CLASS(TStream, TObject)

 public:
  ~TStream() override;

  // Reads up to `count` bytes and returns how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes up to `count` bytes and returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position and returns the new one. Raises EStreamError when the
  // target lies before the start.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  // Position and size go through `Seek`, so they are not const.
  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t value) { Seek(value, soBeginning); }
  virtual int64_t Size();
  // Streams that cannot change their size raise EStreamError.
  virtual void SetSize(int64_t newSize);

  // Read or write exactly `count` bytes, or raise EReadError / EWriteError.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);

  // Copies `count` bytes from the source's current position; a count of 0
  // copies the whole source from its start. Returns the bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);

  // Reads up to `maxCount` bytes (fewer at the end of the stream).
  QByteArray ReadBytes(int64_t maxCount);
  // Reads everything from the position to the end.
  QByteArray ReadToEnd();
  void WriteBytes(const QByteArray& bytes) { WriteBuffer(bytes.constData(), bytes.size()); }
  // Writes the text's UTF-16 code units little-endian, two bytes per
  // character, and returns the number of bytes written.
  int64_t WriteUtf16(const QString& text);
};

// A stream over a growable block of memory. Writing past the end grows the
// block; a gap between the old end and the position reads as zero bytes.
class TMemoryStream : public TStream {
  VELMORA_CLASS(TMemoryStream, TStream)

 public:
  TMemoryStream();
  ~TMemoryStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }
  // Growing fills with zero bytes; a position past the new end moves to it.
  void SetSize(int64_t newSize) override;

  // The first `Size()` bytes of this block are the stream's contents.
  char* Memory() { return FData.data(); }
  const char* Memory() const { return FData.constData(); }
  // A copy of the contents.
  QByteArray Bytes() const { return QByteArray(FData.constData(), FSize); }

  void Clear();
  // Replaces the contents with the whole of `stream` (from its start) or of
  // a file; the position is 0 afterwards.
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const QString& fileName);
  // Writes the whole contents, whatever the position.
  void SaveToStream(TStream& stream) const;
  void SaveToFile(const QString& fileName) const;

  // The most bytes the stream may hold (0: no bound of its own). Growing
  // beyond it raises EOutOfMemory ("Out of memory") before anything is
  // allocated.
  int64_t MaxSize() const { return FMaxSize; }
  void SetMaxSize(int64_t value) { FMaxSize = value > 0 ? value : 0; }

 private:
  void Reserve(int64_t capacity);

  QByteArray FData;  // capacity-sized buffer
  int64_t FSize = 0;
  int64_t FPosition = 0;
  int64_t FMaxSize = 0;
};

// A memory stream made from a byte array.
class TBytesStream : public TMemoryStream {
  VELMORA_CLASS(TBytesStream, TMemoryStream)

 public:
  explicit TBytesStream(const QByteArray& bytes = QByteArray());
};

// A memory stream of encoded text: `DataString` decodes the bytes with the
// stream's encoding (the library's ANSI code page unless given).
class TStringStream : public TBytesStream {
  VELMORA_CLASS(TStringStream, TBytesStream)

 public:
  explicit TStringStream(const QString& text = QString());
  TStringStream(const QString& text, const TEncoding& encoding);
  explicit TStringStream(const QByteArray& bytes);

  const TEncoding& Encoding() const { return FEncoding; }
  QString DataString() const { return FEncoding.GetString(Bytes()); }
  // Reads up to `byteCount` bytes and decodes them.
  QString ReadString(int64_t byteCount);
  // Encodes the text and writes it at the position.
  void WriteString(const QString& text);

 private:
  TEncoding FEncoding;
};

// A stream over an open file handle.
class THandleStream : public TStream {
  VELMORA_CLASS(THandleStream, TStream)

 public:
  explicit THandleStream(int handle) : FHandle(handle) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  // Truncates or extends the file; the position moves to the new size.
  void SetSize(int64_t newSize) override;

  int Handle() const { return FHandle; }

 protected:
  int FHandle = -1;
};

// A file opened with one of the fm* modes. `fmCreate` creates or truncates
// the file for reading and writing; the open modes never create a file.
// Failures raise EFCreateError / EFOpenError naming the file and the reason.
class TFileStream : public THandleStream {
  VELMORA_CLASS(TFileStream, THandleStream)

 public:
  TFileStream(const QString& fileName, uint16_t mode);
  ~TFileStream() override;

  const QString& FileName() const { return FFileName; }

 private:
  QString FFileName;
};

}  // namespace velmora
