/*
 * Judges a TERM value, testing for null before reading its characters.
 */
#include "terminal/cursor_addressing.h"

#include <string_view>

namespace quentar {

bool canAddressCursor(const char* term) {
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

}  // namespace quentar
