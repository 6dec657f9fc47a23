// AES (Rijndael with a 128-bit block) in CBC mode, with the interface of the
// reference Rijndael API: keys are given as hexadecimal text, lengths in bits.
// The template crypter encrypts whole templates with it; TCryptoAES gives the
// same cipher on single blocks with binary keys (see core/vlxCrypto.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "platform/base/Exceptions.h"

namespace velmora {

constexpr int vlxRijndaelDirEncrypt = 0;
constexpr int vlxRijndaelDirDecrypt = 1;

// Result codes of vlxRijndaelMakeKey.
constexpr int vlxRijndaelOK = 1;
constexpr int vlxRijndaelBadKeyMaterial = -2;  // key length not 128/192/256, or a non-hex digit
constexpr int vlxRijndaelBadDirection = -1;
constexpr int vlxRijndaelNoKey = -3;

// An expanded key schedule for one direction. Wiped when destroyed.
struct TvlxRijndaelKey {
  int Direction = -1;
  int KeyLength = 0;  // bits
  int Rounds = 0;
  std::uint32_t RoundKeys[60] = {};
  ~TvlxRijndaelKey();
};

// CBC chaining state: the initialisation vector (16 zero bytes by default).
struct TvlxRijndaelCipher {
  std::uint8_t IV[16] = {};
};

// Builds the key schedule of FIPS-197 from the first KeyLength / 4 hex digits
// of KeyMaterial. Returns vlxRijndaelOK or one of the negative codes above.
int vlxRijndaelMakeKey(TvlxRijndaelKey* Key, int Direction, int KeyLength, const QString& KeyMaterial);

// The same schedule from a binary key of 16, 24 or 32 bytes.
int vlxRijndaelMakeKeyBytes(TvlxRijndaelKey* Key, int Direction, const std::uint8_t* KeyBytes,
                            int KeyBytesCount);

// One 16-byte block (ECB) with a key prepared for that direction. Input and
// Output may be the same buffer.
void vlxRijndaelEncryptBlock(const TvlxRijndaelKey& Key, const std::uint8_t Input[16],
                             std::uint8_t Output[16]);
void vlxRijndaelDecryptBlock(const TvlxRijndaelKey& Key, const std::uint8_t Input[16],
                             std::uint8_t Output[16]);

VELMORA_DECLARE_EXCEPTION(ECryptoAESException, Exception)
VELMORA_DECLARE_EXCEPTION(ECryptoAESInvalidKeyLength, ECryptoAESException)

// AES on single blocks, ECB, no padding, for the export writers.
class TCryptoAES {
 public:
  // A key of 16, 24 or 32 bytes (10, 12 or 14 rounds); any other length
  // raises ECryptoAESInvalidKeyLength "AES-<bits> is undefined".
  explicit TCryptoAES(const QByteArray& Key);
  // One 16-byte block; Output and Input may be the same buffer.
  void Encrypt(void* Output, const void* Input) const;
  void Decrypt(void* Output, const void* Input) const;
  int Rounds() const { return FNr; }

 private:
  int FNr = 0;
  TvlxRijndaelKey FEncryptKey;  // the expanded round keys (FW)
  TvlxRijndaelKey FDecryptKey;  // the same, prepared for the inverse cipher
};

// Process InputBits / 128 whole blocks in CBC mode, chaining from the
// cipher's IV (which is left unchanged); Input and Output may be the same
// buffer. Return the number of bits processed; a key prepared for the other
// direction processes nothing and gives 0.
std::int64_t vlxRijndaelEncryptCBC(const TvlxRijndaelCipher& Cipher, const TvlxRijndaelKey& Key,
                                   const std::uint8_t* Input, std::int64_t InputBits, std::uint8_t* Output);
std::int64_t vlxRijndaelDecryptCBC(const TvlxRijndaelCipher& Cipher, const TvlxRijndaelKey& Key,
                                   const std::uint8_t* Input, std::int64_t InputBits, std::uint8_t* Output);

// Hex key text of Bits / 8 bytes: an odd length gets a "0" appended, pairs of
// digits are read in order until one is not hexadecimal, the rest is zero.
QString vlxNormalizeHexKey(const QString& Text, int Bits);

// The 128-bit hex key text of a password: its first 16 bytes, zero-filled.
QString vlxPasswordKeyText(const QByteArray& Password);

// AES-128-CBC with a zero IV. Encrypting fills Plain up with blanks to a
// multiple of 16 bytes; decrypting leaves the filler in the result.
// Errors raise Exception: "Key error.", "EnCrypt error.", "DeCrypt error.",
// "Wrong message length." (decrypting 0 bytes or not a multiple of 16).
QByteArray vlxAESEncryptText(const QByteArray& Plain, const QString& KeyText);
QByteArray vlxAESDecryptText(const QByteArray& Cipher, const QString& KeyText);

}  // namespace velmora
