// Workbook encryption: the RC4 scheme of the binary office formats, a
// 128-bit key per 1,024-byte block derived with MD5 from the password and a
// random salt. The FILEPASS record carries the salt and an encrypted
// verifier; once the stream is written, the record bodies are encrypted in
// place (headers and a few records stay plain).
#pragma once

#include <cstdint>

#include "core/vlxCrypto.h"
#include "export/biff/vlxBIFF.h"

namespace velmora {

class TBiffRC4 : public TBiffObject {
 public:
  // Draws salt and verifier from the system's random source.
  TBiffRC4();
  ~TBiffRC4() override;

  // Derives the key from the password bytes (UTF-16LE) and encrypts the
  // verifier and its MD5 for FILEPASS.
  void Prepare(const void* Password, int Length);
  // Keys the cipher with Length bytes / for a block number.
  void Init(const void* Key, int Length);
  void Initialize(uint32_t Block);
  // RC4 over the bytes; with Data null the key stream only advances.
  void Encrypt(void* Data, int64_t Size);
  // Encrypts (or skips) bytes, keying the next block whenever one is used up.
  void Process(void* Data, int64_t Size);

  // FILEPASS.
  void Flush(TBiffStream& Stream) override;
  // Encrypts the written stream in place.
  void EncryptStream(TBiffStream& Stream);
  // The same in parts: Start, then every part of the stream in order, in
  // place. A part is whole records; the key stream goes on from part to part.
  void Start() { Initialize(0); }
  void EncryptRecords(TBiffStream& Stream);
  void EncryptRecords(char* Records, int64_t Size);

  const uint8_t* Salt() const { return FSalt; }

 private:
  uint8_t FSalt[16];
  uint8_t FVerifier[16];
  uint8_t FVerifierHash[16];
  uint8_t FKey[5] = {};
  TCryptoRC4 FRC4;
  int FLeft = 0;
  uint32_t FBlock = 0;

  // Encrypts one record's body past its plain bytes (Body null: only the
  // key stream advances over them).
  void EncryptRecord(uint16_t Id, int Size, char* Body);
};

}  // namespace velmora
