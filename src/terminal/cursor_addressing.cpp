#include "terminal/cursor_addressing.h"

#include <unistd.h>

#include <string_view>

namespace quentar {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

bool canAddressCursor(const char* term) {
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

}  // namespace quentar
