#pragma once
// Decimal digits of a binary number, for the number texts and the numeric
// fields. A value is 0.digits x 10^pointPosition; zero has no digits.

#include <string>

namespace quentar {

// Binary values are first expanded to this many significant decimal digits.
inline constexpr int kExpansionDigits = 16;

struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zeros; empty for zero
  int pointPosition = 0;  // digits before the decimal point (may be < 0)

  // The digits of the integer part, without leading zeros ("" for zero).
  std::string integerDigits() const;
  // Exactly `count` digits after the point.
  std::string fractionDigits(int count) const;
};

// The most significant digits an expansion gives.
inline constexpr int kMaxSignificantDigits = 40;

// The decimal expansion of x rounded to `significant` digits (1 to
// kMaxSignificantDigits, else "Illegal function call"). Infinity and NaN
// fail with "Overflow".
Decimal decimalExpansion(double x, int significant);

// Rounds half away from zero to `significant` digits, dropping trailing zeros.
void roundToSignificant(Decimal& d, int significant);

// Rounds half away from zero to `places` digits after the point.
void roundToPlaces(Decimal& d, int places);

}  // namespace quentar
