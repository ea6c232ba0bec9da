/*
 * Turns a double into decimal digits and rounds them as text, so a half is judged on the decimal
 * digits and not on the binary value. decimalExpansion makes the digits, the two rounding
 * functions shorten them through roundAt, and the Decimal methods read off the integer and
 * fraction parts. Trailing zeros are dropped on the way, so those methods fill them in again.
 */
#include "values/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "failure/failure.h"

namespace quentar {
namespace {

void dropTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// Keeps the first `keep` digits (0 <= keep < size; 0 leaves zero or one unit), rounding half away from zero.
void roundAt(Decimal& d, std::size_t keep) {
  const bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    // The carry runs left through the nines and may need a new first digit: 9.96 kept to two
    // digits goes from 99 to 100 and the point from 1 to 2, which is 10.
    std::size_t i = keep;
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    if (i == 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.pointPosition;
    } else {
      ++d.digits[i - 1];
    }
  }
  dropTrailingZeros(d);
  if (d.digits.empty()) d.pointPosition = 0;
}

}  // namespace

std::string Decimal::integerDigits() const {
  if (pointPosition <= 0) return "";
  std::string out = digits.substr(0, static_cast<std::size_t>(pointPosition));
  out.resize(static_cast<std::size_t>(pointPosition), '0');
  return out;
}

std::string Decimal::fractionDigits(int count) const {
  std::string out;
  // Digits beyond `count` are cut, not rounded. A negative index is a zero between the point and
  // the first digit: 0.05 has digits 5 and point -1, so two places give 05.
  for (int i = 0; i < count; ++i) {
    const int index = pointPosition + i;
    out += (index >= 0 && index < static_cast<int>(digits.size())) ? digits[static_cast<std::size_t>(index)]
                                                                   : '0';
  }
  return out;
}

Decimal decimalExpansion(double x, int significant) {
  // Infinity and NaN have no digits: as the floating-point unit's invalid
  // operation, they are an overflow.
  if (!std::isfinite(x)) raiseFailure(kOverflow);
  if (significant < 1 || significant > kMaxSignificantDigits) raiseFailure(kIllegalFunctionCall);
  Decimal d;
  d.negative = x < 0;
  if (x == 0) return d;
  const double magnitude = std::fabs(x);
  if (magnitude < 1e15 && std::floor(magnitude) == magnitude &&
      significant >= std::numeric_limits<double>::digits10) {
    // A whole number of at most 15 digits is its own expansion.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(magnitude)).ptr;
    d.digits.assign(digits, end);
    d.pointPosition = static_cast<int>(d.digits.size());
    dropTrailingZeros(d);
    return d;
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", significant - 1, magnitude);
  // buffer: d.ddd...e+XX
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p != '.') d.digits += *p;
  }
  // The buffer has one digit before its point and a Decimal has none, hence the 1 added: 1.5e+00
  // becomes digits 15 with point 1.
  d.pointPosition = std::atoi(p + 1) + 1;
  dropTrailingZeros(d);
  return d;
}

void roundToSignificant(Decimal& d, int significant) {
  if (d.digits.size() > static_cast<std::size_t>(significant)) {
    roundAt(d, static_cast<std::size_t>(significant));
  }
}

void roundToPlaces(Decimal& d, int places) {
  const int keep = d.pointPosition + places;
  if (keep >= static_cast<int>(d.digits.size())) return;
  // The value is below a tenth of the last place kept, so it cannot round up: 0.004 to one place
  // gives keep -1 and becomes zero.
  if (keep < 0) {
    d.digits.clear();
    d.pointPosition = 0;
    return;
  }
  roundAt(d, static_cast<std::size_t>(keep));
}

}  // namespace quentar
