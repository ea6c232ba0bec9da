#pragma once
// Key codes as the key poll gives them.

namespace quentar {

inline constexpr char kEscapeKey = '\x1b';

}  // namespace quentar
