#pragma once
// Texts are byte strings of 0 to 32,767 bytes, printed and stored byte for
// byte. The operations below make new texts and fail as the program's text
// operations do: a bad count, position or code is an "Illegal function call".

#include <cstdint>
#include <string>
#include <string_view>

namespace quentar {

using Text = std::string;

inline constexpr std::size_t kMaxTextLength = 32767;

Text join(std::string_view a, std::string_view b);
Text characterOf(int code);
int codeOf(std::string_view a);
Text spaces(int n);
Text repeated(int n, std::string_view a);
Text firstCharacters(std::string_view a, int n);
Text lastCharacters(std::string_view a, int n);
Text middleCharacters(std::string_view a, int position, int n);
int positionOf(std::string_view a, std::string_view b);
Text upperCase(std::string_view a);
Text withoutLeadingSpaces(std::string_view a);
// Upper-case hexadecimal digits of 0 to 65,535, without leading zeros.
Text hexText(std::int32_t n);
// The value of "&H" followed by hexadecimal digits.
double hexValue(std::string_view a);
// The first two bytes of a as a signed 16-bit little-endian number.
std::int16_t int16From(std::string_view a);

}  // namespace quentar
