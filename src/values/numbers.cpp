/*
 * Rounds in floating point first and checks the range afterwards, so 32767.5 overflows by rounding
 * but fits by floor.
 */
#include "values/numbers.h"

#include <cmath>

#include "failure/failure.h"

namespace quentar {
namespace {

double checked(double rounded, double low, double high) {
  // Negated so that NaN, which fails both comparisons, overflows too.
  if (!(rounded >= low && rounded <= high)) raiseFailure(kOverflow);
  return rounded;
}

}  // namespace

std::int16_t roundToInt16(double x) {
  return static_cast<std::int16_t>(checked(std::nearbyint(x), -32768.0, 32767.0));
}

std::int16_t floorToInt16(double x) {
  return static_cast<std::int16_t>(checked(std::floor(x), -32768.0, 32767.0));
}

}  // namespace quentar
