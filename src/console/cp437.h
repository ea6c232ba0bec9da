#pragma once
// The console's character for every byte: the code page 437 glyph, as UTF-8.

#include <string_view>

namespace quentar {

std::string_view glyphOf(unsigned char byte);

}  // namespace quentar
