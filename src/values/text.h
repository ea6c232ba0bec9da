#pragma once
// Texts are byte strings of 0 to 32,767 bytes, printed and stored byte for
// byte. The operations below make new texts and fail as the program's text
// operations do: a bad count is an "Illegal function call".

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quentar {

using Text = std::string;

inline constexpr std::size_t kMaxTextLength = 32767;

Text join(std::string_view a, std::string_view b);
Text spaces(int n);
// a to z upper-cased; every other byte as it stands.
constexpr char upperCaseLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
Text upperCase(std::string_view a);
// The first `count` bytes (at most eight) of `bytes` as one number that
// orders as they do, byte by byte.
constexpr std::uint64_t orderKey(const char* bytes, std::size_t count) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < count; ++i) key = key << 8 | static_cast<unsigned char>(bytes[i]);
  return key;
}
// The same of eight bytes, in one load.
inline std::uint64_t orderKey8(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  if constexpr (std::endian::native == std::endian::little) {
    word = (word >> 56) | ((word >> 40) & 0xFF00u) | ((word >> 24) & 0xFF0000u) |
           ((word >> 8) & 0xFF000000u) | ((word << 8) & 0xFF00000000u) | ((word << 24) & 0xFF0000000000u) |
           ((word << 40) & 0xFF000000000000u) | (word << 56);
  }
  return word;
}
// Whether `a` comes before `b` in byte order, compared eight bytes at a
// time as far as both have them (names that share a long start).
inline bool bytesBefore(std::string_view a, std::string_view b) {
  const std::size_t both = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = 0;
  if (both < 8) return a < b;
  for (; i + 8 <= both; i += 8) {
    const std::uint64_t x = orderKey8(a.data() + i);
    const std::uint64_t y = orderKey8(b.data() + i);
    if (x != y) return x < y;
  }
  // The last eight bytes both have: those before them are the same.
  const std::uint64_t x = orderKey8(a.data() + both - 8);
  const std::uint64_t y = orderKey8(b.data() + both - 8);
  if (x != y) return x < y;
  return a.size() < b.size();
}
Text withoutLeadingSpaces(std::string_view a);
// A name as `ls -b` shows it: control bytes (C0, DEL and the C1 controls,
// as bytes 80h to 9Fh and as U+0080 to U+009F in UTF-8) and the backslash
// as C escapes (\n, \t, \033, \233 ...), every other byte as it stands.
std::string escapedName(std::string_view name);

}  // namespace quentar
