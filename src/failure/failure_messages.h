#pragma once

#include <string_view>

namespace quentar {

// The message printed for a failure number; "Unprintable error" for a number
// without a message of its own.
std::string_view failureMessage(int number);

}  // namespace quentar
