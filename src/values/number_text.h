#pragma once
// The sign-place number text: a blank or "-", then the number's digits.
// A number item prints this text and one blank behind it.

#include <cstdint>

#include "values/text.h"

namespace quentar {

Text numberText(std::int16_t n);
Text numberText(float x);

}  // namespace quentar
