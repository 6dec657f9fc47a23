/*
 * Computes two running checksums over byte buffers: the CRC through eight lookup tables built at
 * compile time, the Adler sum through two accumulators reduced in batches. Neither keeps state
 * between calls, so a caller chains buffers by feeding each result back in.
 */
#include "core/vlxChecksum.h"

#include <array>

namespace velmora {

namespace {

// Slicing-by-8 tables of the reflected polynomial 0xEDB88320.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables makeCrcTables()
{
  CrcTables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  // t[s][i] is the remainder of byte i followed by s zero bytes, which is why row s is derived
  // from row s - 1.
  for (std::uint32_t i = 0; i < 256; ++i)
    for (int s = 1; s < 8; ++s)
      t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xff];
  return t;
}

constexpr CrcTables kCrc = makeCrcTables();

}  // namespace

std::uint32_t vlxCRC32(const void* Data, std::size_t Length, std::uint32_t Crc)
{
  const auto* p = static_cast<const std::uint8_t*>(Data);
  // Undoes the final inversion of the previous call; an empty buffer therefore returns Crc
  // unchanged.
  std::uint32_t c = ~Crc;
  while (Length >= 8) {
    // Assembled byte by byte, so the result does not depend on host byte order or alignment.
    const std::uint32_t lo = c ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                  std::uint32_t(p[3]) << 24);
    c = kCrc[7][lo & 0xff] ^ kCrc[6][(lo >> 8) & 0xff] ^ kCrc[5][(lo >> 16) & 0xff] ^ kCrc[4][lo >> 24] ^
        kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
    p += 8;
    Length -= 8;
  }
  while (Length--)
    c = kCrc[0][(c ^ *p++) & 0xff] ^ (c >> 8);
  return ~c;
}

std::uint32_t vlxAdler32(const void* Data, std::size_t Length, std::uint32_t Adler)
{
  constexpr std::uint32_t kBase = 65521;
  // Largest n with 255 n (n + 1) / 2 + (n + 1) (kBase - 1) < 2^32: the sums
  // cannot overflow before they are reduced.
  constexpr std::size_t kMaxRun = 5552;
  const auto* p = static_cast<const std::uint8_t*>(Data);
  std::uint32_t a = Adler & 0xffff, b = Adler >> 16;
  while (Length > 0) {
    std::size_t run = Length < kMaxRun ? Length : kMaxRun;
    Length -= run;
    while (run--) {
      a += *p++;
      b += a;
    }
    a %= kBase;
    b %= kBase;
  }
  return b << 16 | a;
}

}  // namespace velmora
