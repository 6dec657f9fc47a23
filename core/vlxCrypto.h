// Message digests (SHA-1, Whirlpool, Jenkins' one-at-a-time hash), the RC4
// stream cipher and a multiply-with-carry random generator, behind one digest
// interface. MD5 and AES exist once in the library: `TCryptoMD5` lives in
// core/vlxMD5.h and `TCryptoAES` in core/vlxAES.h, over the same transforms
// the template crypter uses.
//
// Placement: these routines sit in core/ beside that MD5 and AES, so that
// the PDF writer (export/pdf) and the workbook writer (export/biff), which
// link core/ but not each other, share one copy.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Exceptions.h"

namespace velmora {

class TStream;

// Big-endian 32-bit words, as SHA-1, AES and font data store them.
inline std::uint32_t vlxLoadBE32(const std::uint8_t* p)
{
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

inline void vlxStoreBE32(std::uint8_t* p, std::uint32_t v)
{
  p[0] = std::uint8_t(v >> 24);
  p[1] = std::uint8_t(v >> 16);
  p[2] = std::uint8_t(v >> 8);
  p[3] = std::uint8_t(v);
}

VELMORA_DECLARE_EXCEPTION(ECryptoHash, Exception)
VELMORA_DECLARE_EXCEPTION(ECryptoHashUnknown, ECryptoHash)

// Abstract digest: data is pushed into a block buffer and every full block
// is processed at once. After GetDigest the object must be Reset.
class TCryptoHash {
 public:
  virtual ~TCryptoHash();
  TCryptoHash(const TCryptoHash&) = delete;
  TCryptoHash& operator=(const TCryptoHash&) = delete;

  // A new digest for "MD5", "SHA1", "Whirlpool" or "Jenkins" (exact names);
  // null for any other name.
  static std::unique_ptr<TCryptoHash> Create(const QString& Name);
  // The digest of Size bytes at Data written to Digest. An unknown name
  // raises ECryptoHashUnknown; a DigestSize other than the algorithm's
  // raises EAssertionFailed.
  static void Hash(const QString& Name, void* Digest, int DigestSize, const void* Data, std::int64_t Size);
  static void Hash(const QString& Name, void* Digest, int DigestSize, const QByteArray& s);

  void Push(std::uint8_t b);
  void Push(const void* Data, std::int64_t Size);
  // Rewinds the stream and pushes all of it.
  void Push(TStream& Stream);

  int ChunkSize() const { return int(FChunk.size()); }
  // Restarts: length 0 and the algorithm's initial state.
  virtual void Reset();
  // Finishes and writes the digest; Size must equal DigestSize().
  virtual void GetDigest(void* Digest, int Size) = 0;
  virtual int DigestSize() const = 0;

 protected:
  explicit TCryptoHash(int blockSize);
  // Processes the full block in FChunk.
  virtual void ProcessBlock() = 0;
  // Pads with 0x80 and zeros and ends the last block with the message length
  // in bits in a field of LengthSize bytes.
  virtual void Finish(int LengthSize, bool LittleEndian);
  // Raises EAssertionFailed unless Size equals DigestSize().
  void CheckDigestSize(int Size) const;

  std::vector<std::uint8_t> FChunk;
  // Bytes pushed so far. Kept in 64 bits, so the length field is right for
  // messages of any size.
  std::uint64_t FLength = 0;
};

class TCryptoSHA1 final : public TCryptoHash {
 public:
  TCryptoSHA1();
  void Reset() override;
  void GetDigest(void* Digest, int Size) override;
  int DigestSize() const override { return 20; }

 protected:
  void ProcessBlock() override;

 private:
  std::uint32_t FState[5];
};

using TCryptoWhirlpoolMatrix = std::uint8_t[8][8];

class TCryptoWhirlpool final : public TCryptoHash {
 public:
  TCryptoWhirlpool();
  void Reset() override;
  void GetDigest(void* Digest, int Size) override;
  int DigestSize() const override { return 64; }

 protected:
  void ProcessBlock() override;

 private:
  TCryptoWhirlpoolMatrix FState;
};

// Jenkins' one-at-a-time hash over the padded message (so its value differs
// from the plain one-at-a-time hash of the same bytes); for in-memory hash
// codes only.
class TCryptoJenkins final : public TCryptoHash {
 public:
  TCryptoJenkins();
  void Reset() override;
  void GetDigest(void* Digest, int Size) override;
  int DigestSize() const override { return 4; }

 protected:
  void ProcessBlock() override;

 private:
  std::uint32_t FState = 0;
};

// The RC4 stream cipher.
class TCryptoRC4 {
 public:
  TCryptoRC4() = default;
  ~TCryptoRC4();
  // Key schedule over Len key bytes (only the first 256 matter); an empty
  // key raises Exception.
  void Init(const void* Key, int Len);
  // XORs Size bytes in place with the key stream; with Data null it only
  // advances the key stream by Size bytes.
  void Encrypt(void* Data, std::int64_t Size);

 private:
  std::uint8_t FS[256] = {};
  std::uint8_t FI = 0;
  std::uint8_t FJ = 0;
};

// Lag-r multiply-with-carry generator with base 2^32 (not complemented).
class TCryptoCMWC {
 public:
  // Seeded from the system's cryptographic random source, carry 0.
  TCryptoCMWC(std::uint32_t a, int r);
  // Seeded with the given words, repeated over the lag (for reproducible
  // sequences).
  TCryptoCMWC(std::uint32_t a, int r, const std::vector<std::uint32_t>& Seed);
  ~TCryptoCMWC();
  std::uint32_t Next();

 private:
  std::uint32_t FMultiplier;
  std::vector<std::uint32_t> FSeed;
  std::uint32_t FCarry = 0;
  std::size_t FNext = 0;
};

// A multiplier and lag with a long period (a * 2^(32 r) - 1 is a safe prime):
// the values the workbook encryption uses.
inline constexpr std::uint32_t vlxCMWCMultiplier = 809430660u;
inline constexpr int vlxCMWCLag = 256;

}  // namespace velmora
