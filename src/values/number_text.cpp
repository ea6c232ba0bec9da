/*
 * Writes integers and single-precision numbers as text with a sign place. Integers go straight to
 * digits; floats take a short way when whole and below 1e7, and otherwise pass through a 16-digit
 * expansion, a rounding to seven digits and a choice between plain and exponent form.
 */
#include "values/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "values/decimal.h"

namespace quentar {
namespace {

Text exponentDigits(int exponent) {
  Text out = exponent < 0 ? "-" : "+";
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

// Seven significant digits, and an exponent after "E" where they do not reach.
Text floatingText(double x) {
  constexpr int significant = 7;
  constexpr char letter = 'E';
  if (x == 0) return " 0";
  if (std::fabs(x) < 1e7 && std::floor(x) == x) {
    // A whole number of at most 7 digits: its digits as they stand.
    char digits[16];
    digits[0] = x < 0 ? '-' : ' ';
    const auto end =
        std::to_chars(digits + 1, digits + sizeof digits, static_cast<std::int64_t>(std::fabs(x))).ptr;
    return Text(digits, end);
  }
  Decimal d = decimalExpansion(x, kExpansionDigits);
  roundToSignificant(d, significant);
  Text out = d.negative ? "-" : " ";
  const int count = static_cast<int>(d.digits.size());
  // This is the place of the last digit, so small numbers with many digits take the exponent form
  // sooner: .0000001 has exponent -7 and stays plain, while 0.01234567 has -8 and becomes
  // 1.234567E-02.
  const int exponent = d.pointPosition - count;  // |x| = digits x 10^exponent
  if (exponent >= -significant && exponent <= significant && d.pointPosition <= significant) {
    // Reached when rounding leaves a whole number: 1234567.5 becomes 1234568.
    if (exponent >= 0) {
      out += d.digits;
      out.append(static_cast<std::size_t>(exponent), '0');
    } else if (d.pointPosition > 0) {
      const auto whole = static_cast<std::size_t>(d.pointPosition);
      out += d.digits.substr(0, whole);
      out += '.';
      out += d.digits.substr(whole);
    } else {
      out += '.';
      out.append(static_cast<std::size_t>(-d.pointPosition), '0');
      out += d.digits;
    }
    return out;
  }
  out += d.digits[0];
  if (count > 1) {
    out += '.';
    out += d.digits.substr(1);
  }
  out += letter;
  // One digit moves before the point, so the power drops by one: point 8 gives E+07.
  out += exponentDigits(d.pointPosition - 1);
  return out;
}

}  // namespace

Text numberText(std::int16_t n) {
  // Widened first, because the magnitude of -32768 does not fit 16 bits.
  const int value = n;
  return (value < 0 ? "-" : " ") + std::to_string(std::abs(value));
}

Text numberText(float x) { return floatingText(x); }

}  // namespace quentar
