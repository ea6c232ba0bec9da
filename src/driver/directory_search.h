#pragma once
// The directory search: one enumeration at a time, from a snapshot of the
// directory's matching ordinary files in ascending order of their DOS names.

#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_file_system.h"
#include "dos/dos_names.h"
#include "values/text.h"

namespace quentar {

class DirectorySearch {
 public:
  explicit DirectorySearch(DosFileSystem& fileSystem) : fileSystem_(fileSystem) {}

  // Starts a new enumeration; the first matching name, or empty.
  Text findFirstMatch(std::string_view pattern);
  // The next name of the enumeration, or empty; "Illegal function call"
  // when no enumeration is active.
  Text findNextMatch();
  bool searchActive() const { return searchActive_; }

  // An enumeration of host names as a Unix user gives them, in the order
  // given: each file under its DOS name, each directory as its voice files.
  // False, and nothing started, unless every one names a host entry and
  // there is a file among them.
  bool startHostNames(const std::vector<std::string_view>& hostNames);

 private:
  DosFileSystem& fileSystem_;
  // Adds the names of the voice files in the directory that `pattern`
  // names, in ascending order.
  void addMatching(std::string_view pattern);

  // The names found, each after the prefix (a directory's DOS path, or a
  // whole name given) of the matches from `first` on.
  struct Prefix {
    std::string text;
    std::size_t first = 0;
  };
  std::vector<Prefix> prefixes_;
  std::vector<DosName> matches_;
  std::size_t prefix_ = 0;
  std::size_t next_ = 0;
  bool searchActive_ = false;
};

}  // namespace quentar
