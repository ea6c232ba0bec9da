#pragma once
// Whether a stream is a terminal, and whether that terminal addresses its
// cursor.

namespace quentar {

bool isTerminal(int fd);

// False for a terminal that cannot address its cursor: TERM unset, empty or
// "dumb" (an editor's shell buffer, say).
bool canAddressCursor(const char* term);

}  // namespace quentar
