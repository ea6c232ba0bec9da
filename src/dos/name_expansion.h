#pragma once
// The full form of a file name or search pattern: drive, ":", the path from
// the root, and a last component, upper case, at most 129 characters. Raises
// "Bad file name" or "Device unavailable" for a name that cannot be expanded.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quentar {

inline constexpr char kOnlyDrive = 'C';
inline constexpr std::size_t kMaxExpandedLength = 129;

// `currentDirectory` gives the drive's current directory without its leading
// "\" ("" at the root), or raises "Device unavailable" when it cannot be told;
// what it refers to stays until the expansion returns.
std::string expandName(std::string_view name, const std::function<const std::string&()>& currentDirectory);

// The last component that `name`, a name or pattern in the current
// directory, expands to whatever that directory's expanded path of at most
// `longestDirectory` characters is ("*.*" for an empty one): one without a
// drive or separator that does not start with a dot, and that fits behind
// the longest such path. Nullopt otherwise: its expansion needs the path.
std::optional<std::string> expandInAnyDirectory(std::string_view name, std::size_t longestDirectory);

// Whether `name` has the form of a DOS name or pattern that expandName
// takes (its drive, characters, dots and length), without raising.
bool isDosName(std::string_view name);

// "\" and "/" both separate the components of a name.
constexpr bool isSeparator(char c) { return c == '\\' || c == '/'; }

// True when the expanded name ends right after a separator.
bool endsAtSeparator(std::string_view expanded);

}  // namespace quentar
