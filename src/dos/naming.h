#pragma once
// The naming of a directory's entries: host names that are valid 8.3 names
// once upper-cased keep them, the others get BASE~N.EXT aliases.
//
// Aliases depend only on the entries made before: the host bases that
// compete for one alias (the same stem, the first six characters) are
// numbered in the order in which they were made, so that a file made later
// never renames the ones before it. Files that share a host base ("My
// Sound.voc", "My Sound.sds") share its alias base (MYSOUN~1). Within a
// run, a name once given keeps naming its entry and is never given to
// another one.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "dos/creation_order.h"
#include "dos/dos_name_book.h"

namespace quentar {

// Which alias stems a naming looks at: those that share the first `length`
// characters of `stem` (with 6, the stem itself).
struct StemFilter {
  DosName stem;
  std::size_t length = 6;
  bool admits(const DosName& other) const {
    return other.view().substr(0, length) == stem.view().substr(0, length);
  }
};

// Names the unnamed entries of `book`, in any order: an entry that
// `earlier` holds keeps its name; the others get names that `earlier` has
// not given. Then keeps what `earlier` gave (keepFrom) and notes the alias
// bases given.
void nameEntries(DosNameBook& book, const CreationKeys& creationKeys, const DosNameBook& earlier);

// Names the unnamed entries of `book` whose stems `filter` admits, as a
// fresh book: gives the highest alias number given. With `only`, the entry
// at that position is named as the whole naming names it, and the naming
// stops there: entries named after it may stay unnamed.
std::uint32_t nameAdmitted(DosNameBook& book, const CreationKeys& creationKeys, const StemFilter& filter,
                           std::optional<std::size_t> only = std::nullopt);

}  // namespace quentar
