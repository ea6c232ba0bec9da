#pragma once
// Turning the typed file specification into a search pattern that matches.

#include <string_view>

#include "driver/directory_search.h"
#include "values/text.h"

namespace quentar {

// The first of spec, spec.EXT, spec*.EXT and spec\*.EXT that matches a file
// (a spec ending in ":" is tried as it stands twice), and its first match:
// the search goes on from there. Both empty when none matches.
struct Resolution {
  Text pattern;  // the form that matches, or empty
  Text firstMatch;
  bool badName = false;  // a form before any match is no DOS name
};
Resolution resolveFileSpec(std::string_view spec, std::string_view extension, DirectorySearch& search);

// The same resolution, up to a form that is no DOS name: there it stops,
// where resolveFileSpec would fail, and says so instead.
Resolution resolveUpToBadName(std::string_view spec, std::string_view extension, DirectorySearch& search);

// spec up to and including its last "\", "/" or ":"; empty without any. A
// spec whose last component is ".." is its own prefix, with "\" behind it.
Text directoryPrefix(std::string_view spec);

}  // namespace quentar
