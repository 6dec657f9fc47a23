// The product's version text: the report's published Version and the
// About box show it.
#pragma once

namespace velmora {

inline constexpr char vlxVersion[] = "4.15";

}  // namespace velmora
