#pragma once
// Conversions of floating-point values to the program's integers: to the
// nearest, an exact half to the even neighbour; "Overflow" when the result
// does not fit.

#include <cstdint>

namespace quentar {

std::int16_t roundToInt16(double x);
// The whole part (floor) as a 16-bit integer.
std::int16_t floorToInt16(double x);

}  // namespace quentar
