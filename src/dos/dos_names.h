#pragma once
// 8.3 names: which host names are DOS names already, and the matching of
// "*" and "?" against a name (the aliases of the others: dos_aliases.h).

#include <string>
#include <string_view>

namespace quentar {

// True when `name` is a valid 8.3 name as it stands (upper case is not checked).
bool isValidDosName(std::string_view name);

// DOS matching of one name against the last component of an expanded pattern:
// name and extension separately, "?" any character or none, "*" the rest.
bool matchesDosPattern(std::string_view pattern, std::string_view name);

}  // namespace quentar
