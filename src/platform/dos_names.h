#pragma once
// 8.3 names: which host names are DOS names already, the BASE~N.EXT aliases
// of the others, and the matching of "*" and "?" against a name.

#include <string>
#include <string_view>
#include <vector>

namespace quentar {

// True when `name` is a valid 8.3 name as it stands (upper case is not checked).
bool isValidDosName(std::string_view name);

// The DOS names of one directory's entries. `hostNames` must be in ascending
// byte order; the result is in the same order. The same names always give the
// same DOS names.
std::vector<std::string> assignDosNames(const std::vector<std::string>& hostNames);

// DOS matching of one name against the last component of an expanded pattern:
// name and extension separately, "?" any character or none, "*" the rest.
bool matchesDosPattern(std::string_view pattern, std::string_view name);

}  // namespace quentar
