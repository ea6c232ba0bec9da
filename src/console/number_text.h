#pragma once
// The sign-place number text: a blank or "-", then the number's digits.
// A number item prints this text and one blank behind it.

#include <cstdint>

#include "console/text.h"

namespace quentar {

Text numberText(std::int16_t n);
Text numberText(float x);
Text numberText(double x);

}  // namespace quentar
