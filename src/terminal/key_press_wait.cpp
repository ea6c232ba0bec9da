/*
 * Hands the wait and its descriptor on to the terminal's owner.
 */
#include "terminal/key_press_wait.h"

#include "terminal/terminal_owner.h"

namespace quentar {

void TerminalKeyPressWait::waitForKeyPress() { owner_.waitForKeyPress(fd_); }

}  // namespace quentar
