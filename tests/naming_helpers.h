#pragma once
// The naming of lists of host names, for tests: the book of a list, all
// its DOS names at once, and one entry's alone.

#include <string>
#include <vector>

#include "dos/entry_naming.h"
#include "dos/name_text.h"
#include "dos/naming.h"

namespace quentar {

inline DosNameBook bookOf(const std::vector<std::string>& hostNames) {
  NameText text;
  std::vector<NameRef> refs;
  refs.reserve(hostNames.size());
  for (const std::string& name : hostNames) refs.push_back(text.add(name));
  DosNameBook book(std::move(text));
  for (const NameRef ref : refs) book.addUnnamed(ref);
  return book;
}

// The DOS names of a list in the same order; `book` becomes the book of the
// list, keeping what it gave before.
inline std::vector<std::string> assignDosNames(const std::vector<std::string>& hostNames,
                                               const CreationKeys& creationKeys, DosNameBook& book) {
  DosNameBook named = bookOf(hostNames);
  nameEntries(named, creationKeys, book);
  std::vector<std::string> names;
  names.reserve(hostNames.size());
  for (std::size_t i = 0; i < hostNames.size(); ++i) names.emplace_back(named.dosName(i));
  book = std::move(named);
  return names;
}

// The same for a fresh book, the entries made in the order given.
inline std::vector<std::string> assignDosNames(const std::vector<std::string>& hostNames) {
  DosNameBook book;
  return assignDosNames(
      hostNames,
      [](std::size_t i) {
        return CreationKey{false, 0, 0, i};
      },
      book);
}

inline std::string dosNameOf(const std::vector<std::string>& hostNames, std::size_t which,
                             const CreationKeys& creationKeys) {
  struct Names : HostNameList {
    explicit Names(const std::vector<std::string>& names) : names_(names) {}
    std::size_t size() const override { return names_.size(); }
    std::string_view at(std::size_t i) const override { return names_[i]; }
    const std::vector<std::string>& names_;
  } names(hostNames);
  return dosNameOf(names, which, creationKeys);
}

}  // namespace quentar
