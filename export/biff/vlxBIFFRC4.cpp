/*
 * Derives a chain of RC4 keys from a password and runs their key stream over finished records in
 * place. Prepare must come first: it leaves the five-byte key that Initialize hashes with each
 * block number, and the verifier pair that Flush writes. After that EncryptStream, or Start and
 * then the parts in order, sends every record through EncryptRecord to Process, which counts down
 * FLeft and changes keys. The key stream keeps step with the position in the stream, plain bytes
 * included, so no record may be left out or taken out of order.
 */
#include "export/biff/vlxBIFFRC4.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "core/vlxMD5.h"

namespace velmora {

namespace {

constexpr int BlockSize = 1024;
constexpr uint16_t FilePass = 0x002F;

void MD5(const void* Data, int64_t Size, uint8_t Digest[16])
{
  vlxMD5OfBuffer(Data, size_t(Size), Digest);
}

// How many leading bytes of a record's body stay plain.
int PlainBytes(uint16_t Id, int Size)
{
  switch (Id) {
    case biffBOF:
    case FilePass:
    case 0x00E1:  // INTERFACEHDR
    case 0x0138:  // RRDHEAD
    case 0x0194:  // USREXCL
    case 0x0195:  // FILELOCK
    case 0x0196:  // RRDINFO
      return Size;
    case 0x0085:  // BOUNDSHEET: the sheet's stream position
      return std::min(Size, 4);
    default:
      return 0;
  }
}

}  // namespace

TBiffRC4::TBiffRC4()
{
  TCryptoCMWC random(vlxCMWCMultiplier, vlxCMWCLag);
  for (int i = 0; i < 4; ++i)
    qToLittleEndian(random.Next(), FSalt + 4 * i);
  for (int i = 0; i < 4; ++i)
    qToLittleEndian(random.Next(), FVerifier + 4 * i);
  std::memset(FVerifierHash, 0, sizeof FVerifierHash);
}

TBiffRC4::~TBiffRC4() = default;

void TBiffRC4::Prepare(const void* Password, int Length)
{
  uint8_t h0[16];
  MD5(Password, Length, h0);
  uint8_t buffer[336];
  // Sixteen runs of 5 hash bytes and 16 salt bytes fill the buffer exactly: 16 * 21 = 336.
  for (int i = 0; i < 16; ++i) {
    std::memcpy(buffer + 21 * i, h0, 5);
    std::memcpy(buffer + 21 * i + 5, FSalt, 16);
  }
  uint8_t h1[16];
  MD5(buffer, sizeof buffer, h1);
  std::memcpy(FKey, h1, 5);
  Initialize(0);
  // The hash needs the verifier while it is still plain. Both are then encrypted with one unbroken
  // run of block 0's key stream, so their order matters.
  MD5(FVerifier, 16, FVerifierHash);
  Encrypt(FVerifier, 16);
  Encrypt(FVerifierHash, 16);
}

void TBiffRC4::Init(const void* Key, int Length)
{
  FRC4.Init(Key, Length);
}

void TBiffRC4::Initialize(uint32_t Block)
{
  uint8_t material[9];
  std::memcpy(material, FKey, 5);
  qToLittleEndian(Block, material + 5);
  uint8_t key[16];
  MD5(material, sizeof material, key);
  Init(key, 16);
  FLeft = BlockSize;
  FBlock = Block;
}

void TBiffRC4::Encrypt(void* Data, int64_t Size)
{
  FRC4.Encrypt(Data, Size);
}

void TBiffRC4::Process(void* Data, int64_t Size)
{
  uint8_t* bytes = static_cast<uint8_t*>(Data);
  while (Size > 0) {
    const int64_t n = std::min<int64_t>(Size, FLeft);
    Encrypt(bytes, n);
    if (bytes) bytes += n;
    Size -= n;
    FLeft -= int(n);
    // Changing keys as soon as a block is used up keeps FLeft above 0 between calls. With 24 bytes
    // left, 100 bytes go as 24 under this key and 76 under the next.
    if (FLeft == 0) Initialize(FBlock + 1);
  }
}

void TBiffRC4::Flush(TBiffStream& Stream)
{
  TBiffRecord record = Stream.Add(FilePass);
  record.WriteConst(1, 2);  // RC4
  record.WriteConst(0x00010001, 4);
  record.Write(FSalt, 16);
  record.Write(FVerifier, 16);
  record.Write(FVerifierHash, 16);
}

void TBiffRC4::EncryptStream(TBiffStream& Stream)
{
  Start();
  EncryptRecords(Stream);
}

void TBiffRC4::EncryptRecords(TBiffStream& Stream)
{
  char body[biffMaxRecordSize];
  const int count = Stream.Count();
  for (int i = 0; i < count; ++i) {
    const TBiffRecord record = Stream.GetRecord(i);
    const int size = record.Size();
    const int plain = PlainBytes(record.Id(), size);
    if (size == plain) {
      // Nothing to encrypt, yet the key stream must still move past the header and the body.
      EncryptRecord(record.Id(), size, nullptr);
      continue;
    }
    Stream.ReadBuffer(record.Offset() + 4 + plain, body, size - plain);
    EncryptRecord(record.Id(), size, body);
    Stream.WriteBuffer(record.Offset() + 4 + plain, body, size - plain);
  }
}

void TBiffRC4::EncryptRecords(char* Records, int64_t Size)
{
  for (int64_t at = 0; at < Size;) {
    BiffAssert(at + 4 <= Size, "A record is cut short");
    const auto* header = reinterpret_cast<const uint8_t*>(Records + at);
    const int size = qFromLittleEndian<uint16_t>(header + 2);
    BiffAssert(at + 4 + size <= Size, "A record is cut short");
    const uint16_t id = qFromLittleEndian<uint16_t>(header);
    EncryptRecord(id, size, Records + at + 4 + PlainBytes(id, size));
    at += 4 + size;
  }
}

void TBiffRC4::EncryptRecord(uint16_t Id, int Size, char* Body)
{
  const int plain = PlainBytes(Id, Size);
  // A BOUNDSHEET body of 20 bytes skips 4 + 4 = 8 bytes of key stream and encrypts the other 16.
  Process(nullptr, 4 + plain);
  if (Size > plain) Process(Body, Size - plain);
}

}  // namespace velmora
