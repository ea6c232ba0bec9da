/*
 * Builds, cuts and searches byte strings without changing its arguments, returning a fresh value
 * or raising a failure. Signed lengths pass through one helper that rejects negatives before they
 * become unsigned sizes. Positions count from 1, with 0 for not found, and a length beyond the end
 * of a text is cut to what is there.
 */
#include "console/text.h"

#include "failure/failure.h"

namespace quentar {
namespace {

std::size_t count(int n) {
  if (n < 0) raiseFailure(kIllegalFunctionCall);
  return static_cast<std::size_t>(n);
}

}  // namespace

Text join(std::string_view a, std::string_view b) {
  if (a.size() + b.size() > kMaxTextLength) raiseFailure(kIllegalFunctionCall);
  Text out(a);
  out += b;
  return out;
}

Text characterOf(int code) {
  if (code < 0 || code > 255) raiseFailure(kIllegalFunctionCall);
  return Text(1, static_cast<char>(code));
}

int codeOf(std::string_view a) {
  if (a.empty()) raiseFailure(kIllegalFunctionCall);
  // Goes through unsigned char so that the byte 0xFF gives 255 even where char is signed.
  return static_cast<unsigned char>(a.front());
}

Text spaces(int n) { return Text(count(n), ' '); }

Text repeated(int n, std::string_view a) {
  const std::size_t times = count(n);
  if (a.empty()) raiseFailure(kIllegalFunctionCall);
  return Text(times, a.front());
}

Text firstCharacters(std::string_view a, int n) { return Text(a.substr(0, count(n))); }

Text lastCharacters(std::string_view a, int n) {
  const std::size_t take = count(n);
  return take >= a.size() ? Text(a) : Text(a.substr(a.size() - take));
}

Text middleCharacters(std::string_view a, int position, int n) {
  if (position < 1) raiseFailure(kIllegalFunctionCall);
  const std::size_t take = count(n);
  const auto start = static_cast<std::size_t>(position - 1);
  // A start just past the end gives an empty text; further out, substr would throw.
  if (start >= a.size()) return Text();
  return Text(a.substr(start, take));
}

int positionOf(std::string_view a, std::string_view b) {
  // Tested first, so an empty a gives 0 even for an empty b, which find would place at the start.
  if (a.empty()) return 0;
  const auto found = a.find(b);
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

Text upperCase(std::string_view a) {
  Text out(a);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

Text withoutLeadingSpaces(std::string_view a) {
  const auto first = a.find_first_not_of(' ');
  return first == std::string_view::npos ? Text() : Text(a.substr(first));
}

Text hexText(std::int32_t n) {
  if (n < 0 || n > 65535) raiseFailure(kOverflow);
  constexpr char kDigits[] = "0123456789ABCDEF";
  Text out;
  // Digits come out lowest first, hence the insertion at the front: 266 gives A, then 0, then 1,
  // so "10A". Testing at the end lets 0 yield one digit.
  do {
    out.insert(out.begin(), kDigits[n % 16]);
    n /= 16;
  } while (n != 0);
  return out;
}

double hexValue(std::string_view a) {
  if (a.size() < 2 || a[0] != '&' || (a[1] != 'H' && a[1] != 'h')) raiseFailure(kTypeMismatch);
  double value = 0;
  for (char c : a.substr(2)) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      // The first other byte ends the number: "&H1G" is 1, and "&H" alone is 0.
      break;
    }
    value = value * 16 + digit;
  }
  return value;
}

std::int16_t int16From(std::string_view a) {
  if (a.size() < 2) raiseFailure(kIllegalFunctionCall);
  const auto low = static_cast<unsigned char>(a[0]);
  const auto high = static_cast<unsigned char>(a[1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

}  // namespace quentar
