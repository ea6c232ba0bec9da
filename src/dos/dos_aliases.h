#pragma once
// The DOS names of one directory's entries: host names that are valid 8.3
// names once upper-cased keep them, the others get BASE~N.EXT aliases.
//
// Aliases depend only on the entries made before: the host bases that
// compete for one alias (the same first six characters) are numbered in the
// order in which they were made, so that a file made later never renames
// the ones before it. Files that share a host base ("My Sound.voc", "My
// Sound.sds") share its alias base (MYSOUN~1). Within a run, a name once
// given keeps naming its entry and is never given to another one.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quentar {

// When a host entry was made: the file system's birth time where it keeps
// one, otherwise its inode number.
struct CreationKey {
  bool hasBirth = false;
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  std::uint64_t inode = 0;
};
// Made before: birth times where both have one, otherwise inode numbers
// (an entry with a birth time counts as the older).
bool madeBefore(const CreationKey& a, const CreationKey& b);

// The creation key of hostNames[i]; asked only where the order matters.
using CreationKeys = std::function<CreationKey(std::size_t)>;

// The host base that an alias base stands for, and the extension of its
// first file, whose letter case a new file of that base takes.
struct HostBase {
  std::string name;
  std::string firstExtension;
};

// The names given in one directory during a run.
class DosNameBook {
 public:
  bool empty() const { return byHost_.empty(); }
  const std::string* dosNameOf(const std::string& hostName) const;
  bool given(const std::string& dosName) const { return given_.count(dosName) > 0; }
  void give(const std::string& hostName, const std::string& dosName);

  // The host base whose files take the alias base `dosBase` ("MYSOUN~1").
  const HostBase* hostBaseOf(const std::string& dosBase) const;
  const std::string* aliasBaseOf(const std::string& hostBase) const;
  void noteAliasBase(const std::string& dosBase, const HostBase& hostBase);

  // A name given to an entry that has gone: it is given to no other.
  void keepGiven(const std::string& dosName) { given_.insert(dosName); }
  const std::unordered_set<std::string>& givenNames() const { return given_; }
  const std::unordered_map<std::string, HostBase>& hostBases() const { return hostBases_; }

 private:
  std::unordered_map<std::string, std::string> byHost_;
  std::unordered_set<std::string> given_;
  std::unordered_map<std::string, HostBase> hostBases_;
  std::unordered_map<std::string, std::string> aliasBases_;
};

// The DOS names of `hostNames` (in any order), in the same order. Entries
// that the book knows keep their names; the others get names the book has
// not given, and enter it.
std::vector<std::string> assignDosNames(const std::vector<std::string>& hostNames,
                                        const CreationKeys& creationKeys, DosNameBook& book);

// The same for a fresh book, the entries made in the order given.
std::vector<std::string> assignDosNames(const std::vector<std::string>& hostNames);

// The DOS name that assignDosNames with an empty book gives hostNames[which],
// found with the creation keys of only the entries it competes with.
std::string dosNameOf(const std::vector<std::string>& hostNames, std::size_t which,
                      const CreationKeys& creationKeys);

// The host name of a file made under `dosName` whose base is the alias base
// of `hostBase`: the host base with the extension in the letter case of its
// first file ("MYSOUN~1.SDS" is "My Sound.sds"); without one, the DOS name
// as it stands.
std::string hostNameForNew(std::string_view dosName, const HostBase* hostBase);

// The host name of the file that `hostName`'s alias base gives a new file
// with the extension `dosExtension` ("SDS"): its host base and the
// extension in the letter case of its own ("My Sound.voc" gives "My
// Sound.sds").
std::string sameBaseHostName(std::string_view hostName, std::string_view dosExtension);

// The base of a DOS name: up to its dot.
std::string_view dosBaseOf(std::string_view dosName);

}  // namespace quentar
