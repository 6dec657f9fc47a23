// CRC-32 (ISO 3309, as gzip and ZIP use it) and Adler-32 (as zlib streams use
// it). Both can be continued: pass the previous result as the start value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

std::uint32_t vlxCRC32(const void* Data, std::size_t Length, std::uint32_t Crc = 0);
std::uint32_t vlxAdler32(const void* Data, std::size_t Length, std::uint32_t Adler = 1);

}  // namespace velmora
