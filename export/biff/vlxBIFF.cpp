/*
 * Builds a BIFF8 workbook stream as a run of little-endian records, each a 2-byte id, a 2-byte
 * body size and the body. TBiffStream keeps the record bytes in one store and the 8-byte offset of
 * each record in a second, which serves as the index. A TBiffRecord is only a stream and an
 * offset; its writes come back to the stream, which appends them at the end and opens CONTINUE
 * records when a body is full. Records are therefore filled in the order they are added, while
 * bytes already written can still be patched in place. TBiffUCS encodes text and splits it itself,
 * since characters may not be cut in two.
 */
#include "export/biff/vlxBIFF.h"

#include <QHash>
#include <QVarLengthArray>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "core/vlxCrypto.h"
#include "core/vlxUtils.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"

namespace velmora {

// ------------------------------------------------------- TBiffStream::TBytes

// A growing byte store. In memory it is one buffer; cached, bytes beyond a
// tail of TailLimit spill to a temporary file, so only the tail (where
// records grow) stays in memory.
class TBiffStream::TBytes {
 public:
  explicit TBytes(bool Cached)
  {
    if (!Cached) return;
    FFileName = vlxNewTempFileName();
    try {
      FFile = std::make_unique<TFileStream>(FFileName, fmCreate);
    } catch (...) {
      // The destructor does not run when a constructor throws, so the temporary file is removed
      // here.
      DeleteFile(FFileName);
      throw;
    }
  }
  ~TBytes()
  {
    // Closes the file before deleting it by name.
    FFile.reset();
    if (!FFileName.isEmpty()) DeleteFile(FFileName);
  }
  TBytes(const TBytes&) = delete;
  TBytes& operator=(const TBytes&) = delete;

  // The file holds the first FFileSize bytes and the tail what follows them, so offsets run on
  // across both.
  int64_t Size() const { return FFileSize + int64_t(FTail.size()); }

  void Append(const void* Data, int64_t Count)
  {
    const char* bytes = static_cast<const char*>(Data);
    FTail.insert(FTail.end(), bytes, bytes + Count);
    // The whole tail moves out, not just the excess: a tail of 1,048,570 bytes that gains 10 is
    // written as 1,048,580 bytes and left empty. Without a file the tail simply keeps growing.
    if (FFile && FTail.size() >= TailLimit) {
      // Reads and patches move the file position, so each spill seeks to the end of the stored
      // bytes first.
      FFile->Seek(FFileSize, soBeginning);
      FFile->WriteBuffer(FTail.data(), int64_t(FTail.size()));
      FFileSize += int64_t(FTail.size());
      FTail.clear();
    }
  }

  void Read(int64_t Offset, void* Buffer, int64_t Count) const
  {
    BiffAssert(Offset >= 0 && Count >= 0 && Offset + Count <= Size(), "Read beyond the end of the stream");
    Split(
        Offset, Count,
        [&](int64_t At, int64_t Done, int64_t Part) {
          FFile->Seek(At, soBeginning);
          FFile->ReadBuffer(static_cast<char*>(Buffer) + Done, Part);
        },
        [&](int64_t At, int64_t Done, int64_t Part) {
          std::memcpy(static_cast<char*>(Buffer) + Done, FTail.data() + At, size_t(Part));
        });
  }

  // Overwrites existing bytes only; growing the store is left to Append. The range may lie in the
  // file, in the tail or across both.
  void Write(int64_t Offset, const void* Buffer, int64_t Count)
  {
    BiffAssert(Offset >= 0 && Count >= 0 && Offset + Count <= Size(), "Write beyond the end of the stream");
    Split(
        Offset, Count,
        [&](int64_t At, int64_t Done, int64_t Part) {
          FFile->Seek(At, soBeginning);
          FFile->WriteBuffer(static_cast<const char*>(Buffer) + Done, Part);
        },
        [&](int64_t At, int64_t Done, int64_t Part) {
          std::memcpy(FTail.data() + At, static_cast<const char*>(Buffer) + Done, size_t(Part));
        });
  }

  void SaveToStream(TStream& Stream) const
  {
    // File bytes go out before the tail, which keeps the stream order; pieces of at most 64 KB
    // avoid loading the whole file.
    if (FFileSize > 0) {
      std::vector<char> piece(size_t(std::min<int64_t>(FFileSize, 65536)));
      FFile->Seek(0, soBeginning);
      for (int64_t left = FFileSize; left > 0;) {
        const int64_t n = std::min<int64_t>(left, int64_t(piece.size()));
        FFile->ReadBuffer(piece.data(), n);
        Stream.WriteBuffer(piece.data(), n);
        left -= n;
      }
    }
    if (!FTail.empty()) Stream.WriteBuffer(FTail.data(), int64_t(FTail.size()));
  }

 private:
  // Hands the part of [Offset, Offset + Count) in the file to InFile (file
  // offset, bytes done before it, size) and the rest to InTail (tail offset,
  // bytes done before it, size).
  template <class TFile, class TTail>
  void Split(int64_t Offset, int64_t Count, TFile&& InFile, TTail&& InTail) const
  {
    // With 100 bytes in the file, Offset 96 and Count 10 give InFile(96, 0, 4) and InTail(0, 4,
    // 6). An uncached store has FFileSize 0, so InFile is not called and the null FFile is not
    // touched.
    const int64_t inFile = Offset < FFileSize ? std::min(Count, FFileSize - Offset) : 0;
    if (inFile > 0) InFile(Offset, int64_t(0), inFile);
    if (Count > inFile) InTail(Offset + inFile - FFileSize, inFile, Count - inFile);
  }

  static constexpr size_t TailLimit = 1 << 20;
  std::vector<char> FTail;
  std::unique_ptr<TFileStream> FFile;
  QString FFileName;
  int64_t FFileSize = 0;
};

// ------------------------------------------------------------- TBiffStream

TBiffStream::TBiffStream(bool Cached)
    : FBytes(std::make_unique<TBytes>(Cached)), FRecords(std::make_unique<TBytes>(Cached))
{
}

// Defined here because destroying the unique_ptr members needs the complete TBytes.
TBiffStream::~TBiffStream() = default;

// Starts a record with an empty body; WriteData raises the size in the header as bytes arrive.
// FCurrent stays on the last record that is not a CONTINUE, so the handle of a long record remains
// writable after it has spilled over.
TBiffRecord TBiffStream::Add(uint16_t Id)
{
  const int64_t offset = Size();
  const uint16_t header[2] = {qToLittleEndian(Id), 0};
  FBytes->Append(header, 4);
  const int64_t stored = qToLittleEndian(offset);
  FRecords->Append(&stored, 8);
  FLast = offset;
  if (Id != biffContinue) FCurrent = offset;
  return TBiffRecord(this, offset);
}

void TBiffStream::AddBOF(uint16_t Type)
{
  TBiffRecord bof = Add(biffBOF);
  bof.WriteConst(0x0600, 2);  // BIFF8
  bof.WriteConst(Type, 2);
  bof.WriteConst(0x2013, 2);  // build
  bof.WriteConst(0x07CD, 2);  // year
  bof.WriteConst(0x0000C009, 4);
  bof.WriteConst(0x00000306, 4);
}

void TBiffStream::AddEOF()
{
  Add(biffEOF);
}

// Each index entry takes 8 bytes, and CONTINUE records count as records too.
int TBiffStream::Count() const
{
  return int(FRecords->Size() / 8);
}

int64_t TBiffStream::Size() const
{
  return FBytes->Size();
}

// An index out of range yields a default-constructed record instead of raising. The const_cast is
// needed because a record handle can also write.
TBiffRecord TBiffStream::GetRecord(int Index) const
{
  if (Index < 0 || Index >= Count()) return TBiffRecord();
  int64_t offset = 0;
  FRecords->Read(int64_t(Index) * 8, &offset, 8);
  return TBiffRecord(const_cast<TBiffStream*>(this), qFromLittleEndian(offset));
}

void TBiffStream::SaveToStream(TStream& Stream) const
{
  FBytes->SaveToStream(Stream);
}

// The bytes not read stay zero, so a short value is zero-extended: 34 12 read with Count 2 gives
// 0x1234.
uint32_t TBiffStream::ReadValue(int64_t Offset, int Count) const
{
  BiffAssert(Count >= 1 && Count <= 4, "A value has 1 to 4 bytes");
  uint8_t bytes[4] = {};
  FBytes->Read(Offset, bytes, Count);
  return qFromLittleEndian<uint32_t>(bytes);
}

// Stores the low Count bytes and drops the rest: 0x12345 with Count 2 is written as 45 23.
void TBiffStream::WriteValue(int64_t Offset, uint32_t Value, int Count)
{
  BiffAssert(Count >= 1 && Count <= 4, "A value has 1 to 4 bytes");
  uint8_t bytes[4];
  qToLittleEndian(Value, bytes);
  FBytes->Write(Offset, bytes, Count);
}

void TBiffStream::ReadBuffer(int64_t Offset, void* Buffer, int64_t Count) const
{
  FBytes->Read(Offset, Buffer, Count);
}

void TBiffStream::WriteBuffer(int64_t Offset, const void* Buffer, int64_t Count)
{
  FBytes->Write(Offset, Buffer, Count);
}

// Adds raw bytes without touching a record's size field; WriteData calls SetSize after it for that
// reason.
void TBiffStream::Append(const void* Buffer, int64_t Count)
{
  BiffAssert(Buffer && Count > 0, "Nothing to append");
  FBytes->Append(Buffer, Count);
}

// Takes a block of finished records, headers included, and indexes them by walking their sizes.
// With base 100 and a first body of 2 bytes, the first two offsets are 100 and 106. These offsets
// become readable only once the block itself is appended at the end.
void TBiffStream::AppendRecords(const QByteArray& Records)
{
  const int64_t base = Size();
  int64_t at = 0;
  while (at < Records.size()) {
    BiffAssert(at + 4 <= Records.size(), "A record is cut short");
    const auto* header = reinterpret_cast<const uint8_t*>(Records.constData() + at);
    const uint16_t id = qFromLittleEndian<uint16_t>(header);
    const int64_t next = at + 4 + qFromLittleEndian<uint16_t>(header + 2);
    BiffAssert(next <= Records.size(), "A record is cut short");
    const int64_t stored = qToLittleEndian(base + at);
    FRecords->Append(&stored, 8);
    FLast = base + at;
    if (id != biffContinue) FCurrent = base + at;
    at = next;
  }
  if (!Records.isEmpty()) FBytes->Append(Records.constData(), Records.size());
}

void TBiffStream::AppendConst(uint32_t Value, int Count)
{
  BiffAssert(Count >= 1 && Count <= 4, "A value has 1 to 4 bytes");
  uint8_t bytes[4];
  qToLittleEndian(Value, bytes);
  Append(bytes, Count);
}

// Accepts the current record or its last CONTINUE, but the bytes always go to the last record, as
// only that one ends where the store ends. Writing 20,000 bytes to an empty record gives bodies of
// 8,224, 8,224 and 3,552 bytes.
void TBiffStream::WriteData(const TBiffRecord& Record, const void* Data, int64_t Count)
{
  BiffAssert(FLast >= 0 && Data, "No record or no data to write");
  if (Record.Offset() != FCurrent && Record.Offset() != FLast)
    throw EAssertionFailed(QStringLiteral("Only the last record can be modified"));
  const char* bytes = static_cast<const char*>(Data);
  TBiffRecord last(this, FLast);
  const int64_t fit = std::min<int64_t>(Count, biffMaxRecordSize - last.Size());
  if (fit > 0) {
    Append(bytes, fit);
    last.SetSize(last.Size() + int(fit));
    bytes += fit;
    Count -= fit;
  }
  while (Count > 0) {
    TBiffRecord next = Add(biffContinue);
    const int64_t n = std::min<int64_t>(Count, biffMaxRecordSize);
    Append(bytes, n);
    next.SetSize(int(n));
    bytes += n;
    Count -= n;
  }
}

// ------------------------------------------------------------- TBiffRecord

uint16_t TBiffRecord::Id() const
{
  return uint16_t(FStream->ReadValue(FOffset, 2));
}

// Read from the stream on every call, so all handles to the same record see its growth.
uint16_t TBiffRecord::Size() const
{
  return uint16_t(FStream->ReadValue(FOffset + 2, 2));
}

// Changes only the header field; body bytes are neither added nor removed.
void TBiffRecord::SetSize(int Value)
{
  BiffAssert(Value >= 0 && Value <= biffMaxRecordSize, "A record body has at most 8,224 bytes");
  FStream->WriteValue(FOffset + 2, uint32_t(Value), 2);
}

void TBiffRecord::Write(const void* Buffer, int64_t Count)
{
  FStream->WriteData(*this, Buffer, Count);
}

// Goes through Write, so a value may itself be split: with 2 bytes left in the record, a 4-byte
// value puts 2 of them into a CONTINUE.
void TBiffRecord::WriteConst(uint32_t Value, int Size)
{
  BiffAssert(Size >= 1 && Size <= 4, "A value has 1 to 4 bytes");
  uint8_t bytes[4];
  qToLittleEndian(Value, bytes);
  Write(bytes, Size);
}

void TBiffRecord::WriteDouble(double Value)
{
  uint8_t bytes[8];
  qToLittleEndian(Value, bytes);
  Write(bytes, 8);
}

void TBiffRecord::WriteZeros(int Size)
{
  BiffAssert(Size >= 1, "Nothing to write");
  static constexpr char Zeros[64] = {};
  // Writes in blocks of up to 64 bytes, so 150 zeros go out as 64, 64 and 22.
  for (int left = Size; left > 0; left -= int(sizeof Zeros))
    Write(Zeros, std::min<int>(left, int(sizeof Zeros)));
}

void TBiffRecord::WriteStream(TStream& Stream)
{
  // Rewinds first, so the whole stream is copied wherever its position was.
  Stream.SetPosition(0);
  char piece[64];
  for (int64_t n; (n = Stream.Read(piece, sizeof piece)) > 0;)
    Write(piece, n);
}

// Patches bytes already in the body, and unlike Write works on earlier records too. Offset counts
// from the body, after the 4-byte header: offset 2 in a record at 100 is stream offset 106. It
// does not reach into CONTINUE records.
void TBiffRecord::WriteBytes(int Offset, uint32_t Data, int Count)
{
  BiffAssert(Count >= 1 && Count <= 4 && Offset >= 0 && Offset + Count <= Size(), "Write outside the body");
  FStream->WriteValue(FOffset + 4 + Offset, Data, Count);
}

// Copies this record's body alone, without its header or the CONTINUE records after it.
void TBiffRecord::SaveToStream(TStream& Stream) const
{
  const int size = Size();
  if (size == 0) return;
  char body[biffMaxRecordSize];
  FStream->ReadBuffer(FOffset + 4, body, size);
  Stream.WriteBuffer(body, size);
}

// Replaces the body in place and keeps its size, so the size must be set beforehand and Stream
// must supply that many bytes.
void TBiffRecord::LoadFromStream(TStream& Stream)
{
  const int size = Size();
  if (size == 0) return;
  char body[biffMaxRecordSize];
  Stream.ReadBuffer(body, size);
  FStream->WriteBuffer(FOffset + 4, body, size);
}

// ------------------------------------------------------------- TBiffObject

TBiffObject::~TBiffObject() = default;

uint32_t BiffHash(const void* Data, int64_t Size)
{
  TCryptoJenkins jenkins;
  jenkins.Push(Data, Size);
  uint8_t digest[4];
  jenkins.GetDigest(digest, 4);
  return qFromLittleEndian<uint32_t>(digest);
}

// ---------------------------------------------------------------- TBiffUCS

TBiffUCS::TBiffUCS(const QString& Data, bool Len16) : Len16(Len16), FData(Data) {}

void TBiffUCS::SetData(const QString& Value)
{
  FData = Value;
  // Zero marks the hash as not computed, so the next GetHashCode works from the new text. The
  // format runs are kept.
  FHash = 0;
}

// Each run is 4 bytes, position then font: position 3 with font 6 is stored as 03 00 06 00. Runs
// keep the order of the calls.
void TBiffUCS::AddFormat(uint16_t Position, uint16_t Font)
{
  uint8_t run[4];
  qToLittleEndian(Position, run);
  qToLittleEndian(Font, run + 2);
  FRuns.append(reinterpret_cast<const char*>(run), 4);
}

bool TBiffUCS::CanCompress() const
{
  return CanCompress(FData, Compress);
}

// One byte per character is possible when every UTF-16 unit is at most 255: U+00E9 qualifies,
// U+20AC makes the whole string wide. Empty text qualifies, and Compress false forces wide
// storage.
bool TBiffUCS::CanCompress(const QString& Data, bool Compress)
{
  if (!Compress) return false;
  return std::all_of(Data.begin(), Data.end(), [](QChar c) { return c.unicode() <= 255; });
}

void TBiffUCS::Encode(TBytes& Bytes) const
{
  Encode(FData, Len16, Compress, FRuns, Bytes);
}

// Lays out the length in UTF-16 units, a flag byte (0x01 wide, 0x08 with runs), the run count if
// there are runs, the characters and the runs. "Ab" with Len16 and no runs becomes 02 00 00 41 62.
// The length field has room for 255 units, or 65,535 with Len16.
void TBiffUCS::Encode(const QString& Data, bool Len16, bool Compress, const QByteArray& Runs, TBytes& Bytes)
{
  const bool wide = !CanCompress(Data, Compress);
  const int runs = int(Runs.size() / 4);
  const int length = int(Data.size());
  const int headerSize = 2 + (Len16 ? 1 : 0) + (runs > 0 ? 2 : 0);
  Bytes.resize(headerSize + qsizetype(length) * (wide ? 2 : 1) + Runs.size());
  char* at = Bytes.data();
  if (Len16) {
    qToLittleEndian(uint16_t(length), at);
    at += 2;
  } else {
    *at++ = char(length);
  }
  *at++ = char((wide ? 0x01 : 0x00) | (runs > 0 ? 0x08 : 0x00));
  if (runs > 0) {
    qToLittleEndian(uint16_t(runs), at);
    at += 2;
  }
  const ushort* units = Data.utf16();
  if (wide) {
    for (int i = 0; i < length; ++i)
      qToLittleEndian(uint16_t(units[i]), at + 2 * i);
    at += 2 * length;
  } else {
    for (int i = 0; i < length; ++i)
      at[i] = char(units[i]);
    at += length;
  }
  // The runs are already little-endian from AddFormat and are copied as they are.
  if (runs > 0) std::memcpy(at, Runs.constData(), size_t(Runs.size()));
}

// Writes a string in the form Encode produces, reading its layout back from the length and flag
// bytes. A plain Write would not do for a long string: it could cut a wide character in two and
// would leave out the flag that each continued part begins with.
void TBiffUCS::FlushEncoded(TBiffStream& Stream, const char* Bytes, int64_t Size, bool Len16)
{
  const int length = Len16 ? qFromLittleEndian<uint16_t>(Bytes) : uint8_t(Bytes[0]);
  const uint8_t option = uint8_t(Bytes[Len16 ? 2 : 1]);
  const bool wide = option & 0x01;
  const bool hasRuns = option & 0x08;
  const int charSize = wide ? 2 : 1;
  const int headerSize = 2 + (Len16 ? 1 : 0) + (hasRuns ? 2 : 0);

  // The header never parts from the first character.
  const int space = headerSize + (length > 0 ? charSize : 0);
  // A wide string with Len16 and no runs needs 3 + 2 bytes here: it still starts in a record of
  // 8,219 bytes, but at 8,220 a CONTINUE is opened. That record gets no extra flag, as the
  // string's own header comes first.
  if (Stream.Count() == 0 || Stream.Last().Size() + space > biffMaxRecordSize) Stream.Add(biffContinue);
  TBiffRecord record = Stream.Last();
  // Most strings fit in the record whole.
  if (record.Size() + Size <= biffMaxRecordSize) {
    record.Write(Bytes, Size);
    return;
  }
  record.Write(Bytes, headerSize);
  if (length == 0) return;

  const char* chars = Bytes + headerSize;
  record.Write(chars, charSize);
  int done = 1;
  // Whole characters fill the last record; the rest go on in CONTINUE
  // records that repeat the storage flag.
  const int fit = std::min(length - done, (biffMaxRecordSize - record.Size()) / charSize);
  // With 5 bytes free, two wide characters go in and the odd byte stays unused.
  if (fit > 0) {
    record.Write(chars + done * charSize, int64_t(fit) * charSize);
    done += fit;
  }
  // The flag takes one byte of each body, leaving room for 8,223 narrow or 4,111 wide characters.
  while (done < length) {
    TBiffRecord next = Stream.Add(biffContinue);
    next.WriteConst(wide ? 0x01 : 0x00, 1);
    const int n = std::min(length - done, (biffMaxRecordSize - 1) / charSize);
    next.Write(chars + done * charSize, int64_t(n) * charSize);
    done += n;
  }
  const int64_t runsOffset = headerSize + int64_t(length) * charSize;
  if (hasRuns) Stream.Last().Write(Bytes + runsOffset, Size - runsOffset);
}

void TBiffUCS::Flush(TBiffStream& Stream)
{
  TBytes bytes;
  Encode(bytes);
  FlushEncoded(Stream, bytes.constData(), bytes.size(), Len16);
}

// The hash is kept until SetData resets it. Text that happens to hash to 0 is just hashed again on
// each call.
uint32_t TBiffUCS::GetHashCode()
{
  // It only finds equal strings: Qt's string hash, much quicker than the
  // workbook's own, folded to 32 bits.
  if (FHash == 0 && !FData.isEmpty()) {
    const uint64_t hash = qHash(FData);
    FHash = uint32_t(hash ^ hash >> 32);
  }
  return FHash;
}

// Compares the text only; format runs and storage options take no part. The cached hashes rule out
// most unequal strings before the character comparison, which still decides, since different texts
// can share a hash.
bool TBiffUCS::Equals(TBiffObject& Other)
{
  auto* other = dynamic_cast<TBiffUCS*>(&Other);
  return other && GetHashCode() == other->GetHashCode() && FData == other->FData;
}

// Edits the text in place, so a CR LF pair becomes a single LF.
void BiffStripCR(QString& Text)
{
  Text.remove(QChar('\r'));
}

}  // namespace velmora
