#pragma once
// Multi-byte numbers in files are little-endian.

#include <cstdint>
#include <string_view>

namespace quentar {

// The first two bytes of `bytes` as a signed 16-bit number, low byte first;
// "Illegal function call" for fewer than two bytes.
std::int16_t littleEndianWord(std::string_view bytes);

}  // namespace quentar
