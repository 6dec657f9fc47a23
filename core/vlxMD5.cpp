/*
 * Computes MD5 digests through two classes that share one block transform and one set of initial
 * state words. TvlxMD5 counts its bits and buffers a partial block itself; its calls run Init,
 * Update as often as needed, Finalize, then Digest. TCryptoMD5 keeps just the four state words and
 * takes its blocks from the chunk of its TCryptoHash base. The two functions at the end wrap
 * TvlxMD5 for a single buffer and for hexadecimal text.
 */
#include "core/vlxMD5.h"

#include <cstring>

namespace velmora {

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined for a 32-bit word; the amounts in
// kShift run from 4 to 23.
constexpr std::uint32_t rotl(std::uint32_t x, int n)
{
  return (x << n) | (x >> (32 - n));
}

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr std::uint32_t kInitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

std::uint32_t loadLE(const std::uint8_t* p)
{
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

void storeLE(std::uint8_t* p, std::uint32_t v)
{
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

}  // namespace

TvlxMD5::TvlxMD5()
{
  std::memset(m_Digest, 0, sizeof m_Digest);
  Init();
}

TvlxMD5::~TvlxMD5()
{
  Wipe();
}

void TvlxMD5::Init()
{
  m_Count[0] = m_Count[1] = 0;
  std::memcpy(m_State, kInitialState, sizeof m_State);
  std::memset(m_Buffer, 0, sizeof m_Buffer);
}

void TvlxMD5::Wipe()
{
  std::memset(m_State, 0, sizeof m_State);
  std::memset(m_Count, 0, sizeof m_Count);
  std::memset(m_Buffer, 0, sizeof m_Buffer);
}

void TvlxMD5::Transform(const std::uint8_t* block)
{
  vlxMD5Transform(m_State, block);
}

void vlxMD5Transform(std::uint32_t State[4], const std::uint8_t* Block)
{
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = loadLE(Block + 4 * i);
  std::uint32_t a = State[0], b = State[1], c = State[2], d = State[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    std::uint32_t f;
    int g;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        g = i;
        break;
      case 1:
        f = (d & b) | (~d & c);
        // Rounds after the first read the sixteen words in another order: step 16 takes word (5 *
        // 16 + 1) % 16 = 1 and step 17 takes word 6.
        g = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
        break;
    }
    const std::uint32_t next = b + rotl(a + f + kSine[i] + x[g], kShift[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  State[0] += a;
  State[1] += b;
  State[2] += c;
  State[3] += d;
  std::memset(x, 0, sizeof x);
}

void TvlxMD5::Update(const void* chInput, std::size_t nInputLen)
{
  const auto* input = static_cast<const std::uint8_t*>(chInput);
  // The bit count also tells how full m_Buffer is: after 70 bytes it is 560, and 560 / 8 = 70,
  // modulo 64, gives 6 pending bytes.
  std::size_t index = (m_Count[0] >> 3) & 0x3f;
  const std::uint64_t bits = (std::uint64_t(m_Count[1]) << 32 | m_Count[0]) + (std::uint64_t(nInputLen) << 3);
  m_Count[0] = std::uint32_t(bits);
  m_Count[1] = std::uint32_t(bits >> 32);

  std::size_t i = 0;
  const std::size_t partLen = 64 - index;
  if (nInputLen >= partLen) {
    std::memcpy(m_Buffer + index, input, partLen);
    Transform(m_Buffer);
    // After the buffered block, whole blocks are read straight from the input: 130 bytes on an
    // empty buffer transform twice and leave 2 pending.
    for (i = partLen; i + 63 < nInputLen; i += 64)
      Transform(input + i);
    index = 0;
  }
  if (nInputLen > i) std::memcpy(m_Buffer + index, input + i, nInputLen - i);
}

void TvlxMD5::Finalize()
{
  // The length is saved first because the Update calls below raise m_Count too.
  std::uint8_t bits[8];
  storeLE(bits, m_Count[0]);
  storeLE(bits + 4, m_Count[1]);
  const std::size_t index = (m_Count[0] >> 3) & 0x3f;
  // The filler brings the pending bytes to 56, leaving 8 for the length: 3 pending bytes take 53,
  // while 56 take 64 and so run into another block.
  const std::size_t padLen = index < 56 ? 56 - index : 120 - index;
  static const std::uint8_t kPadding[64] = {0x80};
  Update(kPadding, padLen);
  Update(bits, 8);
  for (int i = 0; i < 4; ++i)
    storeLE(m_Digest + 4 * i, m_State[i]);
  // The state is now zero, so another message needs Init first; m_Digest is not wiped and can
  // still be read.
  Wipe();
}

TCryptoMD5::TCryptoMD5() : TCryptoHash(64)
{
  Reset();
}

void TCryptoMD5::Reset()
{
  TCryptoHash::Reset();
  std::memcpy(FState, kInitialState, sizeof FState);
}

void TCryptoMD5::ProcessBlock()
{
  vlxMD5Transform(FState, FChunk.data());
}

void TCryptoMD5::GetDigest(void* Digest, int Size)
{
  CheckDigestSize(Size);
  Finish(8, true);
  auto* out = static_cast<std::uint8_t*>(Digest);
  for (int i = 0; i < 4; ++i)
    storeLE(out + 4 * i, FState[i]);
}

void vlxMD5OfBuffer(const void* Buffer, std::size_t Length, std::uint8_t Digest[16])
{
  TvlxMD5 md5;
  md5.Update(Buffer, Length);
  md5.Finalize();
  std::memcpy(Digest, md5.Digest(), 16);
}

QString vlxMD5HexOfString(const QByteArray& Bytes)
{
  std::uint8_t digest[16];
  vlxMD5OfBuffer(Bytes.constData(), std::size_t(Bytes.size()), digest);
  // The length 16 is passed because a digest may hold zero bytes, which would end a plain C
  // string.
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), 16).toHex());
}

}  // namespace velmora
