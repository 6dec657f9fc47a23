// The bottom layer of the workbook writer: the stream of BIFF8 records with
// the 8,224-byte body limit and its CONTINUE records, the handle through
// which a record is written and patched, the base of every object that
// writes records, and the workbook's Unicode strings with their splitting
// rules.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Exceptions.h"

namespace velmora {

class TStream;
class TBiffStream;

// A broken invariant of the workbook writer.
inline void BiffAssert(bool Condition, const char* Message)
{
  if (!Condition) throw EAssertionFailed(QString::fromLatin1(Message));
}

inline constexpr int biffMaxRecordSize = 8224;
inline constexpr uint16_t biffBOF = 0x0809;
inline constexpr uint16_t biffEOF = 0x000A;
inline constexpr uint16_t biffContinue = 0x003C;
// BOF types.
inline constexpr uint16_t biffBOFGlobals = 0x0005;
inline constexpr uint16_t biffBOFWorksheet = 0x0010;

// A handle of one physical record: its stream and the offset of its
// header. Id and size are read from the stream when asked for, so a handle
// stays valid however many records follow.
class TBiffRecord {
 public:
  TBiffRecord() = default;
  TBiffRecord(TBiffStream* Stream, int64_t Offset) : FStream(Stream), FOffset(Offset) {}

  explicit operator bool() const { return FStream != nullptr; }
  TBiffStream* Stream() const { return FStream; }
  int64_t Offset() const { return FOffset; }

  uint16_t Id() const;
  uint16_t Size() const;
  // At most 8,224.
  void SetSize(int Value);

  // Appends to the record, going on in CONTINUE records past the limit.
  void Write(const void* Buffer, int64_t Count);
  void Write(const QByteArray& Bytes) { Write(Bytes.constData(), Bytes.size()); }
  // Appends the low Size (1..4) bytes of Value.
  void WriteConst(uint32_t Value, int Size);
  void WriteDouble(double Value);
  // Appends Size (at least 1) zero bytes.
  void WriteZeros(int Size);
  // Appends the whole stream from its start.
  void WriteStream(TStream& Stream);
  // Overwrites Count (1..4) bytes of the body at the body offset.
  void WriteBytes(int Offset, uint32_t Data, int Count);
  // Copies the body out / overwrites it with as many bytes from the stream.
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);

 private:
  TBiffStream* FStream = nullptr;
  int64_t FOffset = 0;
};

// One BIFF stream being built, in memory or, cached, in temporary files
// (the bytes and the list of record offsets each keep only a tail in
// memory).
class TBiffStream {
 public:
  explicit TBiffStream(bool Cached);
  ~TBiffStream();
  TBiffStream(const TBiffStream&) = delete;
  TBiffStream& operator=(const TBiffStream&) = delete;

  // Starts a record with an empty body. Unless it is a CONTINUE record it
  // becomes the current logical record.
  TBiffRecord Add(uint16_t Id);
  void AddBOF(uint16_t Type);
  void AddEOF();

  // Physical records, CONTINUE records included.
  int Count() const;
  int64_t Size() const;
  // The handle of a physical record; a null handle outside the range.
  TBiffRecord GetRecord(int Index) const;
  // The physical last record (null when there is none).
  TBiffRecord Last() { return FLast >= 0 ? TBiffRecord(this, FLast) : TBiffRecord(); }
  void SaveToStream(TStream& Stream) const;

  // 1 to 4 bytes at a byte offset.
  uint32_t ReadValue(int64_t Offset, int Count) const;
  void WriteValue(int64_t Offset, uint32_t Value, int Count);
  void ReadBuffer(int64_t Offset, void* Buffer, int64_t Count) const;
  void WriteBuffer(int64_t Offset, const void* Buffer, int64_t Count);
  void Append(const void* Buffer, int64_t Count);
  void AppendConst(uint32_t Value, int Count);
  // Appends whole records written by another stream (its bytes from the
  // start): each becomes a record of this stream, the last the current.
  void AppendRecords(const QByteArray& Records);
  // Appends to Record, which must be the current logical record or the
  // physical last one: the bytes fill the last record and go on in new
  // CONTINUE records.
  void WriteData(const TBiffRecord& Record, const void* Data, int64_t Count);

 private:
  class TBytes;
  std::unique_ptr<TBytes> FBytes;
  // The offset of every physical record, 8 bytes each.
  std::unique_ptr<TBytes> FRecords;
  int64_t FCurrent = -1;  // header offset of the current logical record
  int64_t FLast = -1;     // header offset of the physical last record
};

// A record whose body is one 16-bit value.
inline void BiffAddShort(TBiffStream& Stream, uint16_t Id, uint16_t Value)
{
  Stream.Add(Id).WriteConst(Value, 2);
}

// Base of every object that writes records.
class TBiffObject {
 public:
  virtual ~TBiffObject();
  virtual void Flush(TBiffStream& Stream) = 0;
  virtual uint32_t GetHashCode() { return 0; }
  virtual bool Equals(TBiffObject& Other) { return this == &Other; }

  template <class T>
  static void FlushList(const std::vector<std::unique_ptr<T>>& List, TBiffStream& Stream)
  {
    for (const auto& object : List)
      object->Flush(Stream);
  }
};

// The Jenkins hash of bytes (a 4-byte digest).
uint32_t BiffHash(const void* Data, int64_t Size);

// A Unicode string of the workbook, written in the shared-string form
// without phonetic data.
class TBiffUCS : public TBiffObject {
 public:
  TBiffUCS() = default;
  // Len16: the character count is written in 2 bytes instead of 1.
  TBiffUCS(const QString& Data, bool Len16);

  const QString& Data() const { return FData; }
  void SetData(const QString& Value);
  // A rich-text run: from character Position on, the font Font.
  void AddFormat(uint16_t Position, uint16_t Font);
  // 8-bit storage is allowed and every code unit is at most 255.
  bool CanCompress() const;
  static bool CanCompress(const QString& Data, bool Compress);

  // A string in its record form: the character count, the option byte,
  // the number of runs (when there are runs), the characters in their
  // storage form, then the runs.
  using TBytes = QVarLengthArray<char, 256>;
  void Encode(TBytes& Bytes) const;
  static void Encode(const QString& Data, bool Len16, bool Compress, const QByteArray& Runs, TBytes& Bytes);
  // Writes a string in its record form to the stream: the header never
  // parts from the first character, characters that do not fit go on in
  // CONTINUE records that repeat the storage flag.
  static void FlushEncoded(TBiffStream& Stream, const char* Bytes, int64_t Size, bool Len16);

  void Flush(TBiffStream& Stream) override;
  uint32_t GetHashCode() override;
  bool Equals(TBiffObject& Other) override;

  bool Compress = true;
  bool Len16 = false;
  int Tag = 0;       // the number of a number-format string
  int SstIndex = 0;  // the position in the shared-string table

 private:
  QString FData;
  QByteArray FRuns;
  uint32_t FHash = 0;
};

// Removes every carriage return.
void BiffStripCR(QString& Text);

}  // namespace velmora
