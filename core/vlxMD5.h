// MD5 message digest (RFC 1321), used by the PDF writer's encryption and the
// e-mail export, and behind the digest interface (TCryptoMD5) by the PDF
// picture store and the workbook writer.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "core/vlxCrypto.h"

namespace velmora {

// One MD5 compression of a 64-byte block into the four state words; shared
// by TvlxMD5 and TCryptoMD5.
void vlxMD5Transform(std::uint32_t State[4], const std::uint8_t* Block);

class TvlxMD5 {
 public:
  TvlxMD5();
  ~TvlxMD5();
  TvlxMD5(const TvlxMD5&) = delete;
  TvlxMD5& operator=(const TvlxMD5&) = delete;

  // Starts a new digest: bit count 0 and the four initial state words.
  void Init();
  // Adds bytes; every complete 64-byte block is transformed at once.
  void Update(const void* chInput, std::size_t nInputLen);
  // Appends the filler and the 64-bit length, stores the digest and wipes the
  // count, the state and the pending input.
  void Finalize();
  // The 16 digest bytes; valid after Finalize.
  const std::uint8_t* Digest() const { return m_Digest; }

 private:
  void Transform(const std::uint8_t* block);
  void Wipe();

  std::uint32_t m_State[4];
  std::uint32_t m_Count[2];  // bit count, low word first
  std::uint8_t m_Buffer[64];
  std::uint8_t m_Digest[16];
};

// MD5 behind the digest interface of core/vlxCrypto.h.
class TCryptoMD5 final : public TCryptoHash {
 public:
  TCryptoMD5();
  void Reset() override;
  void GetDigest(void* Digest, int Size) override;
  int DigestSize() const override { return 16; }

 protected:
  void ProcessBlock() override;

 private:
  std::uint32_t FState[4];
};

// The 16-byte MD5 of a memory block.
void vlxMD5OfBuffer(const void* Buffer, std::size_t Length, std::uint8_t Digest[16]);

// The MD5 of a byte string as 32 lower-case hexadecimal digits.
QString vlxMD5HexOfString(const QByteArray& Bytes);

}  // namespace velmora
