/*
 * Computes message digests through a shared block buffer, and supplies the RC4 key stream and a
 * multiply-with-carry generator. Pushed bytes collect in FChunk, and each time it fills, the
 * derived class's ProcessBlock folds it into FState. GetDigest then pads through Finish and writes
 * the state out, which uses the object up until Reset. The static Hash functions run that whole
 * sequence on a temporary object chosen by name. The cipher and the generator stand apart from the
 * digests and carry their own state from call to call, so the order and size of calls matter.
 */
#include "core/vlxCrypto.h"

#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/vlxMD5.h"
#include "platform/base/Streams.h"

namespace velmora {

namespace {

// Whirlpool tables: the S-box built from the E and R mini-boxes, and the
// products of every byte by 1 to 9 in GF(2^8) modulo x^8+x^4+x^3+x^2+1.
struct WhirlpoolTables {
  std::array<std::uint8_t, 256> S{};
  std::uint8_t Mul[10][256]{};
};

constexpr WhirlpoolTables makeWhirlpoolTables()
{
  constexpr std::uint8_t E[16] = {0x1, 0xB, 0x9, 0xC, 0xD, 0x6, 0xF, 0x3,
                                  0xE, 0x8, 0x7, 0x4, 0xA, 0x2, 0x5, 0x0};
  constexpr std::uint8_t R[16] = {0x7, 0xC, 0xB, 0xD, 0xE, 0x4, 0x9, 0xF,
                                  0x6, 0x3, 0x8, 0xA, 0x2, 0x5, 0x1, 0x0};
  // E is a permutation of 0 to 15, so its inverse is filled by swapping index and value.
  std::uint8_t Einv[16]{};
  for (int i = 0; i < 16; ++i)
    Einv[E[i]] = std::uint8_t(i);
  WhirlpoolTables t;
  for (int u = 0; u < 256; ++u) {
    // The high nibble goes through E and the low one through its inverse, then R mixes the two.
    // For u = 0: a = 1, b = 15, r = R[14] = 1, so S[0] = E[0] << 4 | Einv[14] = 0x18.
    const std::uint8_t a = E[u >> 4], b = Einv[u & 15];
    const std::uint8_t r = R[a ^ b];
    t.S[u] = std::uint8_t(E[a ^ r] << 4 | Einv[b ^ r]);
  }
  for (int x = 0; x < 256; ++x) {
    std::uint8_t powers[4] = {std::uint8_t(x)};  // x, 2x, 4x, 8x
    for (int k = 1; k < 4; ++k) {
      const unsigned v = unsigned(powers[k - 1]) << 1;
      // A carry out of bit 7 is reduced by the field polynomial 0x11D, so doubling 0x80 gives
      // 0x100 ^ 0x11D = 0x1D.
      powers[k] = std::uint8_t(v & 0x100 ? v ^ 0x11D : v);
    }
    for (int m = 1; m <= 9; ++m) {
      std::uint8_t r = 0;
      // Addition in this field is XOR, so a product is the XOR of the doublings picked by the bits
      // of m: 5x is x ^ 4x.
      for (int k = 0; k < 4; ++k)
        if (m & (1 << k)) r ^= powers[k];
      t.Mul[m][x] = r;
    }
  }
  return t;
}

constexpr WhirlpoolTables kWP = makeWhirlpoolTables();
// First row of the circulant mixing matrix; each further row is this one rotated right by one
// place. Its entries must stay within the 1 to 9 that Mul covers.
constexpr int kWhirlpoolRow[8] = {1, 1, 4, 1, 8, 5, 2, 9};

// One Whirlpool round function: SubBytes, ShiftColumns, MixRows, then the
// round key added.
void whirlpoolRound(TCryptoWhirlpoolMatrix& state, const TCryptoWhirlpoolMatrix& key)
{
  // Each output row reads bytes from all eight input rows, so the result is built aside and copied
  // back only when complete.
  std::uint8_t out[8][8];
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      std::uint8_t v = key[i][j];
      // The index (i - k) & 7 moves column k down by k rows, and the mask wraps negative values:
      // row 0 takes its column 1 byte from row 7. Substitution, shift and mixing thus happen in
      // one lookup.
      for (int k = 0; k < 8; ++k)
        v ^= kWP.Mul[kWhirlpoolRow[(j - k) & 7]][kWP.S[state[(i - k) & 7][k]]];
      out[i][j] = v;
    }
  std::memcpy(state, out, sizeof out);
}

}  // namespace

// ---------------------------------------------------------------------------
// TCryptoHash

TCryptoHash::TCryptoHash(int blockSize) : FChunk(std::size_t(blockSize), 0) {}

TCryptoHash::~TCryptoHash()
{
  std::fill(FChunk.begin(), FChunk.end(), 0);
}

std::unique_ptr<TCryptoHash> TCryptoHash::Create(const QString& Name)
{
  if (Name == QLatin1String("MD5")) return std::make_unique<TCryptoMD5>();
  if (Name == QLatin1String("SHA1")) return std::make_unique<TCryptoSHA1>();
  if (Name == QLatin1String("Whirlpool")) return std::make_unique<TCryptoWhirlpool>();
  if (Name == QLatin1String("Jenkins")) return std::make_unique<TCryptoJenkins>();
  return nullptr;
}

void TCryptoHash::Hash(const QString& Name, void* Digest, int DigestSize, const void* Data, std::int64_t Size)
{
  const std::unique_ptr<TCryptoHash> hash = Create(Name);
  if (!hash) throw ECryptoHashUnknown(QStringLiteral("Hash function %1 is unknown").arg(Name));
  // The data is hashed before GetDigest checks DigestSize, so a wrong size is reported only after
  // all input has been consumed.
  hash->Push(Data, Size);
  hash->GetDigest(Digest, DigestSize);
}

void TCryptoHash::Hash(const QString& Name, void* Digest, int DigestSize, const QByteArray& s)
{
  Hash(Name, Digest, DigestSize, s.constData(), s.size());
}

void TCryptoHash::Push(std::uint8_t b)
{
  const std::size_t fill = std::size_t(FLength % FChunk.size());
  FChunk[fill] = b;
  ++FLength;
  if (fill + 1 == FChunk.size()) ProcessBlock();
}

void TCryptoHash::Push(const void* Data, std::int64_t Size)
{
  // Null data or a size of zero or less adds nothing and leaves the length alone.
  if (!Data || Size <= 0) return;
  const auto* p = static_cast<const std::uint8_t*>(Data);
  const std::size_t block = FChunk.size();
  while (Size > 0) {
    const std::size_t fill = std::size_t(FLength % block);
    // Takes no more than the free part of the block. With 10 bytes buffered in a 64-byte block,
    // 100 new bytes go in as 54, which completes a block, and then 46, which wait in FChunk.
    const std::size_t take = std::size_t(std::min<std::int64_t>(Size, std::int64_t(block - fill)));
    std::memcpy(FChunk.data() + fill, p, take);
    FLength += take;
    p += take;
    Size -= std::int64_t(take);
    if (fill + take == block) ProcessBlock();
  }
}

void TCryptoHash::Push(TStream& Stream)
{
  Stream.SetPosition(0);
  std::vector<std::uint8_t> buffer(FChunk.size());
  for (;;) {
    const std::int64_t got = Stream.Read(buffer.data(), std::int64_t(buffer.size()));
    // A short read does no harm, because Push keeps partial blocks; only a result of zero or less
    // ends the loop.
    if (got <= 0) break;
    Push(buffer.data(), got);
  }
}

void TCryptoHash::Reset()
{
  FLength = 0;
  std::fill(FChunk.begin(), FChunk.end(), 0);
}

void TCryptoHash::Finish(int LengthSize, bool LittleEndian)
{
  // The length must be taken before padding, since the padding goes through Push and raises
  // FLength too.
  const std::uint64_t bits = FLength * 8;
  const std::size_t block = FChunk.size();
  Push(std::uint8_t(0x80));
  // When the length field no longer fits, the zeros run through the end of this block into
  // another. With a 64-byte block and a 32-byte field, a 40-byte message gets 0x80, 23 zeros that
  // complete the block, and 32 zeros in the next.
  while (FLength % block != block - std::size_t(LengthSize))
    Push(std::uint8_t(0));
  std::uint8_t* field = FChunk.data() + block - LengthSize;
  // These bytes still hold data from an earlier block, and only up to eight of them are
  // overwritten by the length.
  std::memset(field, 0, std::size_t(LengthSize));
  for (int i = 0; i < 8 && i < LengthSize; ++i)
    field[LittleEndian ? i : LengthSize - 1 - i] = std::uint8_t(bits >> (8 * i));
  // The field was written straight into FChunk, so no Push has triggered this last block.
  ProcessBlock();
}

void TCryptoHash::CheckDigestSize(int Size) const
{
  if (Size != DigestSize())
    throw EAssertionFailed(
        QStringLiteral("Digest size %1 requested, the digest has %2 bytes").arg(Size).arg(DigestSize()));
}

// ---------------------------------------------------------------------------
// TCryptoSHA1

TCryptoSHA1::TCryptoSHA1() : TCryptoHash(64)
{
  // The base constructor cannot reach a derived class's initial state, so each digest here calls
  // its own Reset.
  Reset();
}

void TCryptoSHA1::Reset()
{
  TCryptoHash::Reset();
  FState[0] = 0x67452301;
  FState[1] = 0xEFCDAB89;
  FState[2] = 0x98BADCFE;
  FState[3] = 0x10325476;
  FState[4] = 0xC3D2E1F0;
}

void TCryptoSHA1::ProcessBlock()
{
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = vlxLoadBE32(FChunk.data() + 4 * i);
  // Expands the 16 message words to 80, each from four earlier ones, so the order must be
  // ascending.
  for (int i = 16; i < 80; ++i)
    w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3], e = FState[4];
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const std::uint32_t t = std::rotl(a, 5) + f + e + k + w[i];
    // Shifts the working words along from e upwards, so that each takes its neighbour's old value.
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = t;
  }
  FState[0] += a;
  FState[1] += b;
  FState[2] += c;
  FState[3] += d;
  FState[4] += e;
}

void TCryptoSHA1::GetDigest(void* Digest, int Size)
{
  // Checked before Finish, so a wrong size raises with the digest state still unpadded.
  CheckDigestSize(Size);
  Finish(8, false);
  auto* out = static_cast<std::uint8_t*>(Digest);
  for (int i = 0; i < 5; ++i)
    vlxStoreBE32(out + 4 * i, FState[i]);
}

// ---------------------------------------------------------------------------
// TCryptoWhirlpool

TCryptoWhirlpool::TCryptoWhirlpool() : TCryptoHash(64)
{
  Reset();
}

void TCryptoWhirlpool::Reset()
{
  TCryptoHash::Reset();
  std::memset(FState, 0, sizeof FState);
}

void TCryptoWhirlpool::ProcessBlock()
{
  TCryptoWhirlpoolMatrix message, state, key, roundConstant{};
  std::memcpy(message, FChunk.data(), 64);
  std::memcpy(key, FState, 64);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      state[i][j] = message[i][j] ^ key[i][j];
  for (int r = 1; r <= 10; ++r) {
    // Only row 0 of the round constant is nonzero; round r takes eight consecutive S-box entries,
    // from S[0..7] in round 1 to S[72..79] in round 10.
    for (int j = 0; j < 8; ++j)
      roundConstant[0][j] = kWP.S[8 * (r - 1) + j];
    // The key schedule is the same round function applied to the key, and it must run first
    // because the state is mixed with the new round key.
    whirlpoolRound(key, roundConstant);
    whirlpoolRound(state, key);
  }
  // The old chaining value, the cipher output and the message block are XORed together, so the
  // step cannot be undone by decrypting with a known key.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      FState[i][j] ^= state[i][j] ^ message[i][j];
}

void TCryptoWhirlpool::GetDigest(void* Digest, int Size)
{
  CheckDigestSize(Size);
  Finish(32, false);
  std::memcpy(Digest, FState, 64);
}

// ---------------------------------------------------------------------------
// TCryptoJenkins

TCryptoJenkins::TCryptoJenkins() : TCryptoHash(64)
{
  Reset();
}

void TCryptoJenkins::Reset()
{
  TCryptoHash::Reset();
  FState = 0;
}

void TCryptoJenkins::ProcessBlock()
{
  std::uint32_t h = FState;
  for (const std::uint8_t b : FChunk) {
    h += b;
    // Multiplying by 1025 equals h += h << 10, modulo 2^32; the 9 and 32769 in GetDigest stand for
    // shifts by 3 and 15 in the same way.
    h *= 1025u;
    h ^= h >> 6;
  }
  FState = h;
}

void TCryptoJenkins::GetDigest(void* Digest, int Size)
{
  CheckDigestSize(Size);
  Finish(32, true);
  std::uint32_t h = FState;
  h *= 9u;
  h ^= h >> 11;
  h *= 32769u;
  auto* out = static_cast<std::uint8_t*>(Digest);
  for (int i = 0; i < 4; ++i)
    out[i] = std::uint8_t(h >> (8 * i));
}

// ---------------------------------------------------------------------------
// TCryptoRC4

TCryptoRC4::~TCryptoRC4()
{
  // Writing through a volatile pointer keeps the compiler from dropping the wipe as stores to a
  // dying object.
  volatile std::uint8_t* p = FS;
  for (std::size_t i = 0; i < sizeof FS; ++i)
    p[i] = 0;
}

void TCryptoRC4::Init(const void* Key, int Len)
{
  if (!Key || Len <= 0) throw Exception(QStringLiteral("RC4 key is empty"));
  const auto* key = static_cast<const std::uint8_t*>(Key);
  for (int i = 0; i < 256; ++i)
    FS[i] = std::uint8_t(i);
  std::uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    // The key repeats when shorter than 256 bytes, and the cast keeps j within the table by
    // wrapping modulo 256.
    j = std::uint8_t(j + FS[i] + key[i % Len]);
    std::swap(FS[i], FS[j]);
  }
  FI = FJ = 0;
}

// Init must come first. The position carries over between calls, so encrypting 10 bytes and then
// 20 gives the same result as 30 at once, and decrypting needs a fresh Init with the same key.
void TCryptoRC4::Encrypt(void* Data, std::int64_t Size)
{
  auto* p = static_cast<std::uint8_t*>(Data);
  for (std::int64_t n = 0; n < Size; ++n) {
    FI = std::uint8_t(FI + 1);
    FJ = std::uint8_t(FJ + FS[FI]);
    std::swap(FS[FI], FS[FJ]);
    const std::uint8_t k = FS[std::uint8_t(FS[FI] + FS[FJ])];
    if (p) p[n] ^= k;
  }
}

// ---------------------------------------------------------------------------
// TCryptoCMWC

TCryptoCMWC::TCryptoCMWC(std::uint32_t a, int r) : FMultiplier(a), FSeed(std::size_t(std::max(r, 1)))
{
  // The workbook encryption draws its salt and verifier from here, so the
  // state comes from the system's cryptographic random source rather than
  // from the clock.
  QRandomGenerator::system()->fillRange(FSeed.data(), qsizetype(FSeed.size()));
}

TCryptoCMWC::TCryptoCMWC(std::uint32_t a, int r, const std::vector<std::uint32_t>& Seed)
    : FMultiplier(a), FSeed(std::size_t(std::max(r, 1)))
{
  // Short seeds repeat and surplus words are ignored: {1, 2} over a lag of 4 gives 1, 2, 1, 2. An
  // empty Seed gives all zeros, which also avoids a modulo by zero.
  for (std::size_t i = 0; i < FSeed.size(); ++i)
    FSeed[i] = Seed.empty() ? 0 : Seed[i % Seed.size()];
}

TCryptoCMWC::~TCryptoCMWC()
{
  std::fill(FSeed.begin(), FSeed.end(), 0u);
  FCarry = 0;
}

std::uint32_t TCryptoCMWC::Next()
{
  // The 64-bit sum cannot overflow, as (2^32 - 1)^2 + (2^32 - 1) is below 2^64. The low half
  // replaces the oldest word and is returned, the high half is the next carry: multiplier 2, word
  // 0x80000001 and carry 1 give 0x100000003, so 3 is returned and 1 carried.
  const std::uint64_t t = std::uint64_t(FMultiplier) * FSeed[FNext] + FCarry;
  FSeed[FNext] = std::uint32_t(t);
  FCarry = std::uint32_t(t >> 32);
  const std::uint32_t result = FSeed[FNext];
  FNext = (FNext + 1) % FSeed.size();
  return result;
}

}  // namespace velmora
