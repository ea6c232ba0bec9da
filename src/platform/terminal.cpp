/*
 * Checks descriptors and TERM values, and forwards the key wait to the terminal's owner.
 */
#include "platform/terminal.h"

#include <unistd.h>

#include <string_view>

#include "platform/terminal_owner.h"

namespace quentar {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

bool canAddressCursor(const char* term) {
  // Null is tested first, since the later tests read the string.
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

void TerminalKeyPressWait::waitForKeyPress() { owner_.waitForKeyPress(fd_); }

}  // namespace quentar
