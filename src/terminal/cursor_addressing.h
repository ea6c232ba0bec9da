#pragma once
// Whether a terminal addresses its cursor.

namespace quentar {

// False for a terminal that cannot address its cursor: TERM unset, empty or
// "dumb" (an editor's shell buffer, say).
bool canAddressCursor(const char* term);

}  // namespace quentar
