/*
 * Encrypts and decrypts 16-byte blocks with AES through look-up tables built at compile time, and
 * chains blocks in CBC mode on top of that. A key is first expanded into a TvlxRijndaelKey for one
 * direction, from hex text or from raw bytes, and the block routines then only read that schedule.
 * The CBC functions check the schedule's direction; the single-block functions do not. At the top,
 * the text functions turn a key text into exactly 32 hex digits, expand it, and run CBC in place
 * over a copy of the data.
 */
#include "core/vlxAES.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/vlxCrypto.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

// Doubles a byte in GF(2^8): when the top bit is shifted out, 0x1b folds it back in. So 0x57 gives
// 0xae, and 0xae gives 0x15c ^ 0x1b, cut to 0x47.
constexpr std::uint8_t xtime(std::uint8_t x)
{
  return std::uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Multiplies in GF(2^8) by shift and add: a is doubled for each bit of b and added (XOR) where
// that bit is set. For 0x57 times 3 the terms are 0x57 and 0xae, which give 0xf9.
constexpr std::uint8_t gmul(std::uint8_t a, std::uint8_t b)
{
  std::uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = xtime(a);
    b >>= 1;
  }
  return r;
}

// Holds for n from 1 to 7; x is widened to int before the shift, so the cast is what drops the
// bits above the low eight.
constexpr std::uint8_t rotl8(std::uint8_t x, int n)
{
  return std::uint8_t((x << n) | (x >> (8 - n)));
}

// S and Si are the S-box and its inverse. Te and Td hold one round table per direction; te() and
// td() derive the other three byte positions by rotation.
struct Tables {
  std::array<std::uint8_t, 256> S{}, Si{};
  std::array<std::uint32_t, 256> Te{}, Td{};
};

// S-box from the multiplicative inverse in GF(2^8) and the affine map; the
// round tables fold SubBytes and (Inv)MixColumns into one look-up each.
constexpr Tables makeTables()
{
  Tables t;
  std::uint8_t p = 1, q = 1;
  // p steps through the powers of 3, which reach each of the 255 non-zero bytes once before
  // returning to 1, while q stays the inverse of p. The first pass gives p = 3 and q = 0xf6. The
  // test must come last because p starts at 1.
  do {
    p = std::uint8_t(p ^ (p << 1) ^ ((p & 0x80) ? 0x1b : 0));  // p *= 3
    q ^= std::uint8_t(q << 1);                                 // q /= 3
    q ^= std::uint8_t(q << 2);
    q ^= std::uint8_t(q << 4);
    if (q & 0x80) q ^= 0x09;
    t.S[p] = std::uint8_t(q ^ rotl8(q, 1) ^ rotl8(q, 2) ^ rotl8(q, 3) ^ rotl8(q, 4) ^ 0x63);
  } while (p != 1);
  // Zero has no inverse and p never becomes 0, so its entry is set by hand: the affine map of 0 is
  // the constant alone.
  t.S[0] = 0x63;
  for (int i = 0; i < 256; ++i)
    t.Si[t.S[i]] = std::uint8_t(i);
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t s = t.S[i], si = t.Si[i];
    // The bytes from the top are s times 2, 1, 1 and 3, a column of MixColumns. For i = 0, s is
    // 0x63 and the entry is 0xc66363a5.
    t.Te[i] = std::uint32_t(gmul(s, 2)) << 24 | std::uint32_t(s) << 16 | std::uint32_t(s) << 8 | gmul(s, 3);
    t.Td[i] = std::uint32_t(gmul(si, 14)) << 24 | std::uint32_t(gmul(si, 9)) << 16 |
              std::uint32_t(gmul(si, 13)) << 8 | gmul(si, 11);
  }
  return t;
}

// Being constexpr, the tables are ready before any code runs, so there is no initialisation order
// to respect.
constexpr Tables kT = makeTables();

// Gives the contribution of a byte in row n of a column. The index is masked here, so callers pass
// a shifted word without trimming it.
inline std::uint32_t te(int n, std::uint32_t i)
{
  return std::rotr(kT.Te[i & 0xff], 8 * n);
}
inline std::uint32_t td(int n, std::uint32_t i)
{
  return std::rotr(kT.Td[i & 0xff], 8 * n);
}

inline std::uint32_t subWord(std::uint32_t w)
{
  return std::uint32_t(kT.S[w >> 24]) << 24 | std::uint32_t(kT.S[(w >> 16) & 0xff]) << 16 |
         std::uint32_t(kT.S[(w >> 8) & 0xff]) << 8 | kT.S[w & 0xff];
}

// State words are columns with row 0 in the top byte. All of the input is loaded before the first
// store, which lets the CBC code encrypt its chain buffer in place.
void encryptBlock(const TvlxRijndaelKey& key, const std::uint8_t in[16], std::uint8_t out[16])
{
  const std::uint32_t* rk = key.RoundKeys;
  std::uint32_t s0 = vlxLoadBE32(in) ^ rk[0], s1 = vlxLoadBE32(in + 4) ^ rk[1];
  std::uint32_t s2 = vlxLoadBE32(in + 8) ^ rk[2], s3 = vlxLoadBE32(in + 12) ^ rk[3];
  for (int r = 1; r < key.Rounds; ++r) {
    rk += 4;
    // Taking each row from the next column along (s0, s1, s2, s3) is ShiftRows. The results go to
    // t0..t3 because each of the four needs all the old state words.
    const std::uint32_t t0 = te(0, s0 >> 24) ^ te(1, s1 >> 16) ^ te(2, s2 >> 8) ^ te(3, s3) ^ rk[0];
    const std::uint32_t t1 = te(0, s1 >> 24) ^ te(1, s2 >> 16) ^ te(2, s3 >> 8) ^ te(3, s0) ^ rk[1];
    const std::uint32_t t2 = te(0, s2 >> 24) ^ te(1, s3 >> 16) ^ te(2, s0 >> 8) ^ te(3, s1) ^ rk[2];
    const std::uint32_t t3 = te(0, s3 >> 24) ^ te(1, s0 >> 16) ^ te(2, s1 >> 8) ^ te(3, s2) ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  // The last round has no MixColumns, so it uses the plain S-box instead of te(). That is why the
  // loop above stops one round short of key.Rounds.
  auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return std::uint32_t(kT.S[a >> 24]) << 24 | std::uint32_t(kT.S[(b >> 16) & 0xff]) << 16 |
           std::uint32_t(kT.S[(c >> 8) & 0xff]) << 8 | kT.S[d & 0xff];
  };
  vlxStoreBE32(out, last(s0, s1, s2, s3) ^ rk[0]);
  vlxStoreBE32(out + 4, last(s1, s2, s3, s0) ^ rk[1]);
  vlxStoreBE32(out + 8, last(s2, s3, s0, s1) ^ rk[2]);
  vlxStoreBE32(out + 12, last(s3, s0, s1, s2) ^ rk[3]);
}

// Decryption with the equivalent inverse cipher: the schedule is reversed and
// its inner round keys carry InvMixColumns (see vlxRijndaelMakeKey).
void decryptBlock(const TvlxRijndaelKey& key, const std::uint8_t in[16], std::uint8_t out[16])
{
  const std::uint32_t* rk = key.RoundKeys;
  std::uint32_t s0 = vlxLoadBE32(in) ^ rk[0], s1 = vlxLoadBE32(in + 4) ^ rk[1];
  std::uint32_t s2 = vlxLoadBE32(in + 8) ^ rk[2], s3 = vlxLoadBE32(in + 12) ^ rk[3];
  for (int r = 1; r < key.Rounds; ++r) {
    rk += 4;
    // The columns are taken in the opposite direction to encryption (s0, s3, s2, s1), which undoes
    // ShiftRows.
    const std::uint32_t t0 = td(0, s0 >> 24) ^ td(1, s3 >> 16) ^ td(2, s2 >> 8) ^ td(3, s1) ^ rk[0];
    const std::uint32_t t1 = td(0, s1 >> 24) ^ td(1, s0 >> 16) ^ td(2, s3 >> 8) ^ td(3, s2) ^ rk[1];
    const std::uint32_t t2 = td(0, s2 >> 24) ^ td(1, s1 >> 16) ^ td(2, s0 >> 8) ^ td(3, s3) ^ rk[2];
    const std::uint32_t t3 = td(0, s3 >> 24) ^ td(1, s2 >> 16) ^ td(2, s1 >> 8) ^ td(3, s0) ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return std::uint32_t(kT.Si[a >> 24]) << 24 | std::uint32_t(kT.Si[(b >> 16) & 0xff]) << 16 |
           std::uint32_t(kT.Si[(c >> 8) & 0xff]) << 8 | kT.Si[d & 0xff];
  };
  vlxStoreBE32(out, last(s0, s3, s2, s1) ^ rk[0]);
  vlxStoreBE32(out + 4, last(s1, s0, s3, s2) ^ rk[1]);
  vlxStoreBE32(out + 8, last(s2, s1, s0, s3) ^ rk[2]);
  vlxStoreBE32(out + 12, last(s3, s2, s1, s0) ^ rk[3]);
}

QString upperHex(const std::uint8_t* bytes, int count)
{
  static const char kDigits[] = "0123456789ABCDEF";
  QString result(2 * count, Qt::Uninitialized);
  QChar* out = result.data();
  for (int i = 0; i < count; ++i) {
    *out++ = QLatin1Char(kDigits[bytes[i] >> 4]);
    *out++ = QLatin1Char(kDigits[bytes[i] & 15]);
  }
  return result;
}

}  // namespace

// Writes through a volatile pointer, since the compiler could otherwise drop stores to an object
// that is about to end.
TvlxRijndaelKey::~TvlxRijndaelKey()
{
  volatile std::uint32_t* p = RoundKeys;
  for (std::size_t i = 0; i < std::size(RoundKeys); ++i)
    p[i] = 0;
}

// Reads KeyLength / 4 digits, so 128 bits need 32; further digits are ignored and fewer are
// refused. Key is not touched until every digit has been read, so a bad digit leaves it as it was.
int vlxRijndaelMakeKey(TvlxRijndaelKey* Key, int Direction, int KeyLength, const QString& KeyMaterial)
{
  if (!Key) return vlxRijndaelNoKey;
  if (Direction != vlxRijndaelDirEncrypt && Direction != vlxRijndaelDirDecrypt)
    return vlxRijndaelBadDirection;
  if (KeyLength != 128 && KeyLength != 192 && KeyLength != 256) return vlxRijndaelBadKeyMaterial;
  if (KeyMaterial.size() < KeyLength / 4) return vlxRijndaelBadKeyMaterial;
  std::uint8_t keyBytes[32];
  for (int i = 0; i < KeyLength / 8; ++i) {
    const int hi = HexDigitValue(KeyMaterial[2 * i]), lo = HexDigitValue(KeyMaterial[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      std::memset(keyBytes, 0, sizeof keyBytes);
      return vlxRijndaelBadKeyMaterial;
    }
    keyBytes[i] = std::uint8_t(hi << 4 | lo);
  }
  const int result = vlxRijndaelMakeKeyBytes(Key, Direction, keyBytes, KeyLength / 8);
  std::memset(keyBytes, 0, sizeof keyBytes);
  return result;
}

int vlxRijndaelMakeKeyBytes(TvlxRijndaelKey* Key, int Direction, const std::uint8_t* KeyBytes,
                            int KeyBytesCount)
{
  if (!Key) return vlxRijndaelNoKey;
  if (Direction != vlxRijndaelDirEncrypt && Direction != vlxRijndaelDirDecrypt)
    return vlxRijndaelBadDirection;
  if (!KeyBytes || (KeyBytesCount != 16 && KeyBytesCount != 24 && KeyBytesCount != 32))
    return vlxRijndaelBadKeyMaterial;
  // The key has 4, 6 or 8 words, giving 10, 12 or 14 rounds and 44, 52 or 60 schedule words. The
  // largest case exactly fills RoundKeys.
  const int nk = KeyBytesCount / 4;
  Key->Direction = Direction;
  Key->KeyLength = KeyBytesCount * 8;
  Key->Rounds = nk + 6;
  const int words = 4 * (Key->Rounds + 1);
  std::uint32_t* w = Key->RoundKeys;
  for (int i = 0; i < nk; ++i)
    w[i] = vlxLoadBE32(KeyBytes + 4 * i);
  std::uint8_t rcon = 1;
  for (int i = nk; i < words; ++i) {
    std::uint32_t t = w[i - 1];
    if (i % nk == 0) {
      t = subWord(std::rotl(t, 8)) ^ (std::uint32_t(rcon) << 24);
      rcon = xtime(rcon);
    } else if (nk > 6 && i % nk == 4) {
      t = subWord(t);
    }
    w[i] = w[i - nk] ^ t;
  }

  // Encryption schedules are finished at this point; the rest converts the same words for
  // decryptBlock.
  if (Direction == vlxRijndaelDirDecrypt) {
    // Reverse the order of the round keys and apply InvMixColumns to the
    // inner ones, so decryption runs with the same table structure.
    for (int i = 0, j = words - 4; i < j; i += 4, j -= 4)
      for (int k = 0; k < 4; ++k)
        std::swap(w[i + k], w[j + k]);
    // Td already contains the inverse S-box, so passing each byte through S first cancels it and
    // leaves InvMixColumns alone. The first and last four words stay as they are, because
    // decryptBlock adds them outside its table rounds; for a 128-bit key the loop covers words 4
    // to 39.
    for (int i = 4; i < words - 4; ++i) {
      const std::uint32_t v = w[i];
      w[i] = td(0, kT.S[v >> 24]) ^ td(1, kT.S[(v >> 16) & 0xff]) ^ td(2, kT.S[(v >> 8) & 0xff]) ^
             td(3, kT.S[v & 0xff]);
    }
  }
  return vlxRijndaelOK;
}

// Key.Direction is not looked at here, so the caller must pass a schedule made for encryption.
void vlxRijndaelEncryptBlock(const TvlxRijndaelKey& Key, const std::uint8_t Input[16],
                             std::uint8_t Output[16])
{
  encryptBlock(Key, Input, Output);
}

void vlxRijndaelDecryptBlock(const TvlxRijndaelKey& Key, const std::uint8_t Input[16],
                             std::uint8_t Output[16])
{
  decryptBlock(Key, Input, Output);
}

// Expands the key twice because a schedule serves one direction only. Both calls check the length,
// and a failure throws before the object exists.
TCryptoAES::TCryptoAES(const QByteArray& Key)
{
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(Key.constData());
  if (vlxRijndaelMakeKeyBytes(&FEncryptKey, vlxRijndaelDirEncrypt, bytes, int(Key.size())) != vlxRijndaelOK ||
      vlxRijndaelMakeKeyBytes(&FDecryptKey, vlxRijndaelDirDecrypt, bytes, int(Key.size())) != vlxRijndaelOK)
    throw ECryptoAESInvalidKeyLength(QStringLiteral("AES-%1 is undefined").arg(Key.size() * 8));
  FNr = FEncryptKey.Rounds;
}

void TCryptoAES::Encrypt(void* Output, const void* Input) const
{
  // The block is read whole before the output is written.
  encryptBlock(FEncryptKey, static_cast<const std::uint8_t*>(Input), static_cast<std::uint8_t*>(Output));
}

void TCryptoAES::Decrypt(void* Output, const void* Input) const
{
  // The block is read whole before the output is written.
  decryptBlock(FDecryptKey, static_cast<const std::uint8_t*>(Input), static_cast<std::uint8_t*>(Output));
}

std::int64_t vlxRijndaelEncryptCBC(const TvlxRijndaelCipher& Cipher, const TvlxRijndaelKey& Key,
                                   const std::uint8_t* Input, std::int64_t InputBits, std::uint8_t* Output)
{
  if (Key.Direction != vlxRijndaelDirEncrypt || InputBits <= 0) return 0;
  // The division drops an incomplete last block: 300 bits process 2 blocks and return 256. Callers
  // compare the result with the length they passed to notice this.
  const std::int64_t blocks = InputBits / 128;
  std::uint8_t chain[16];
  std::memcpy(chain, Cipher.IV, 16);
  for (std::int64_t b = 0; b < blocks; ++b) {
    for (int i = 0; i < 16; ++i)
      chain[i] ^= Input[16 * b + i];
    // After this call chain holds the ciphertext block, which is both the output and the value
    // mixed into the next block.
    encryptBlock(Key, chain, chain);
    std::memcpy(Output + 16 * b, chain, 16);
  }
  return 128 * blocks;
}

std::int64_t vlxRijndaelDecryptCBC(const TvlxRijndaelCipher& Cipher, const TvlxRijndaelKey& Key,
                                   const std::uint8_t* Input, std::int64_t InputBits, std::uint8_t* Output)
{
  if (Key.Direction != vlxRijndaelDirDecrypt || InputBits <= 0) return 0;
  const std::int64_t blocks = InputBits / 128;
  std::uint8_t chain[16], cipherBlock[16], plain[16];
  std::memcpy(chain, Cipher.IV, 16);
  for (std::int64_t b = 0; b < blocks; ++b) {
    // The ciphertext is saved before the output is written, because Output may be the same buffer
    // as Input and the next block still needs it for chaining.
    std::memcpy(cipherBlock, Input + 16 * b, 16);
    decryptBlock(Key, cipherBlock, plain);
    for (int i = 0; i < 16; ++i)
      Output[16 * b + i] = plain[i] ^ chain[i];
    std::memcpy(chain, cipherBlock, 16);
  }
  return 128 * blocks;
}

// With 128 bits "ABC" becomes "ABC0" and yields the bytes AB and C0 followed by 14 zero bytes. A
// pair with one bad digit is dropped whole. The result always has two digits per byte, the length
// vlxRijndaelMakeKey asks for.
QString vlxNormalizeHexKey(const QString& Text, int Bits)
{
  // The clamp keeps the byte count within the 32 bytes of area; Bits that are no multiple of 8
  // round down.
  const int bytes = std::clamp(Bits, 0, 256) / 8;
  std::uint8_t area[32] = {};
  const QString text = Text.size() % 2 ? Text + QLatin1Char('0') : Text;
  const int pairs = std::min<qsizetype>(bytes, text.size() / 2);
  for (int i = 0; i < pairs; ++i) {
    const int hi = HexDigitValue(text[2 * i]), lo = HexDigitValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) break;
    area[i] = std::uint8_t(hi << 4 | lo);
  }
  const QString result = upperHex(area, bytes);
  std::memset(area, 0, sizeof area);
  return result;
}

// The bytes of "AB" become "4142" followed by 28 zeros; bytes after the sixteenth have no effect
// on the key.
QString vlxPasswordKeyText(const QByteArray& Password)
{
  return vlxNormalizeHexKey(upperHex(reinterpret_cast<const std::uint8_t*>(Password.constData()),
                                     int(std::min<qsizetype>(Password.size(), 16))),
                            128);
}

QByteArray vlxAESEncryptText(const QByteArray& Plain, const QString& KeyText)
{
  TvlxRijndaelKey key;
  if (vlxRijndaelMakeKey(&key, vlxRijndaelDirEncrypt, 128, vlxNormalizeHexKey(KeyText, 128)) != vlxRijndaelOK)
    throw Exception(QStringLiteral("Key error."));
  QByteArray data = Plain;
  // 20 bytes get 12 blanks, while a length that is already a multiple of 16 gets none. Empty input
  // stays empty and passes the check below, since 0 bits are both expected and processed.
  if (data.size() % 16) data.append(16 - data.size() % 16, ' ');
  auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
  const TvlxRijndaelCipher cipher;
  if (vlxRijndaelEncryptCBC(cipher, key, bytes, std::int64_t(data.size()) * 8, bytes) !=
      std::int64_t(data.size()) * 8)
    throw Exception(QStringLiteral("EnCrypt error."));
  return data;
}

QByteArray vlxAESDecryptText(const QByteArray& Cipher, const QString& KeyText)
{
  TvlxRijndaelKey key;
  if (vlxRijndaelMakeKey(&key, vlxRijndaelDirDecrypt, 128, vlxNormalizeHexKey(KeyText, 128)) != vlxRijndaelOK)
    throw Exception(QStringLiteral("Key error."));
  // The length is checked before the CBC call because that call would leave out an incomplete
  // block. A key error is raised ahead of a length error.
  if (Cipher.isEmpty() || Cipher.size() % 16) throw Exception(QStringLiteral("Wrong message length."));
  QByteArray data = Cipher;
  // data() detaches the copy from Cipher, so decrypting in place leaves the caller's bytes
  // unchanged.
  auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
  const TvlxRijndaelCipher cipher;
  if (vlxRijndaelDecryptCBC(cipher, key, bytes, std::int64_t(data.size()) * 8, bytes) !=
      std::int64_t(data.size()) * 8)
    throw Exception(QStringLiteral("DeCrypt error."));
  return data;
}

}  // namespace velmora
