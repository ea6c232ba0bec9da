#pragma once
// The bytes that DOS names may not hold.

#include <array>
#include <cstddef>
#include <string_view>

namespace quentar {

// Refused anywhere in a name or pattern, as are the control bytes below 20h.
inline constexpr std::string_view kRefusedInNames = "\"+,:;<=>[]|";
// Wildcards, separators and the dot: meaningful in a pattern, never part of
// a name or extension.
inline constexpr std::string_view kPatternCharacters = "*?\\/.";

constexpr bool isRefusedInNames(char c) {
  if (static_cast<unsigned char>(c) < 0x20) return true;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
      return true;
    default:
      return false;
  }
}
static_assert([] {
  for (int byte = 0x20; byte < 0x100; ++byte) {
    const auto c = static_cast<char>(byte);
    if (isRefusedInNames(c) != (kRefusedInNames.find(c) != std::string_view::npos)) return false;
  }
  return true;
}());

// A byte that can stand in the name or extension of an 8.3 name: printable
// ASCII other than the blank, the refused bytes and the pattern characters.
inline constexpr std::array<bool, 256> kDosNameCharacters = [] {
  std::array<bool, 256> table{};
  for (int byte = 0x21; byte <= 0x7E; ++byte) {
    const auto c = static_cast<char>(byte);
    table[static_cast<std::size_t>(byte)] =
        !isRefusedInNames(c) && kPatternCharacters.find(c) == std::string_view::npos;
  }
  return table;
}();
constexpr bool isDosNameCharacter(char c) { return kDosNameCharacters[static_cast<unsigned char>(c)]; }

// A letter A to Z or a to z, whatever the locale.
constexpr bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace quentar
