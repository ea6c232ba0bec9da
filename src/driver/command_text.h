#pragma once

#include <string_view>
#include <vector>

#include "values/text.h"

namespace quentar {

// The command line as the run sees it: the arguments joined with one blank,
// up to a carriage return, leading blanks removed, a to z upper-cased.
Text commandText(const std::vector<std::string_view>& arguments);

}  // namespace quentar
