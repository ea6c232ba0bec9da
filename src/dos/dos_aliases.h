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

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/chunked_vector.h"
#include "dos/dos_names.h"
#include "dos/index_table.h"
#include "dos/name_text.h"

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

// The creation key of the entry at a position. The naming asks it once for
// each entry whose order matters, before it orders them.
using CreationKeys = std::function<CreationKey(std::size_t)>;

// The host base that an alias base stands for, and the extension of its
// first file, whose letter case a new file of that base takes.
struct HostBase {
  std::string_view name;
  std::string_view firstExtension;
};

// The names of one directory in a run: each entry's host name and DOS
// name, the names given to entries that went (given to no other), and the
// host base that each alias base stands for. Each host name is kept once.
class DosNameBook {
 public:
  DosNameBook() = default;
  // A book whose entries' host names are added to `text` already.
  explicit DosNameBook(NameText text) : text_(std::move(text)) {}

  std::size_t size() const { return entries_.size(); }
  std::string_view hostName(std::size_t i) const { return text_[entries_[i].host()]; }
  std::string_view dosName(std::size_t i) const { return entries_[i].dos.view(); }
  const NameText& text() const { return text_; }

  std::optional<std::size_t> findDos(std::string_view dosName) const;
  std::optional<std::size_t> findHost(std::string_view hostName) const;
  std::optional<std::string_view> dosNameOf(std::string_view hostName) const;
  // Given to an entry here, or to one that went.
  bool given(std::string_view dosName) const;

  // A new entry named `dosName`; nothing is added where that name is an
  // entry's already. Gives whether it was added.
  bool add(std::string_view hostName, const DosName& dosName);
  // An entry whose host name lies in the book's text, named later.
  void addUnnamed(NameRef hostName);
  // Room for `count` named entries before the index of names grows.
  void reserve(std::size_t count) { byDos_.reserve(count); }
  void name(std::size_t i, const DosName& dosName);

  // The host base whose files take the alias base `dosBase` ("MYSOUN~1").
  std::optional<HostBase> hostBaseOf(std::string_view dosBase) const;
  std::optional<std::string_view> aliasBaseOf(std::string_view hostBase) const;
  // `firstFile` is the entry of the first file of the base: its host
  // name's base and extension. An alias base noted before keeps its host
  // base, and a host base its first alias base.
  void noteAliasBase(const DosName& dosBase, std::size_t firstFile);

  // What `earlier`, the book of an earlier reading of the directory, gave
  // and this one does not hold: the names of entries that went, given to
  // none, and its alias bases, which come before this book's own.
  void keepFrom(const DosNameBook& earlier);

 private:
  // A host name's reference laid out in place: 20 bytes an entry.
  struct Entry {
    std::uint32_t hostOffset;
    std::uint16_t hostSize;
    DosName dos;
    NameRef host() const { return {hostOffset, hostSize}; }
  };
  static_assert(sizeof(Entry) == 20);
  // An alias base (at most eight characters) and its first file's name.
  class Note {
   public:
    Note(std::string_view dosBase, NameRef firstFile)
        : offset_(firstFile.offset), size_(firstFile.size),
          baseSize_(static_cast<std::uint8_t>(std::min<std::size_t>(dosBase.size(), sizeof base_))) {
      std::copy_n(dosBase.data(), baseSize_, base_);
    }
    std::string_view dosBase() const { return {base_, baseSize_}; }
    NameRef firstFile() const { return {offset_, size_}; }

   private:
    std::uint32_t offset_;
    std::uint16_t size_;
    std::uint8_t baseSize_;
    char base_[8];
  };
  std::string_view noteBase(const Note& note) const;
  void insertNote(Note note);
  bool hostIsSorted(std::size_t i) const { return i < sortedCount_; }

  NameText text_;
  ChunkedVector<Entry> entries_;
  // Entries up to here are in ascending byte order of host names; those
  // after them are found by the index.
  std::size_t sortedCount_ = 0;
  IndexTable laterByHost_;  // positions counted from sortedCount_
  IndexTable byDos_;
  std::vector<DosName> gone_;  // in ascending order
  std::vector<Note> notes_;
  IndexTable notesByDosBase_;
  IndexTable notesByHostBase_;
};

// Names the unnamed entries of `book`, in any order: an entry that
// `earlier` holds keeps its name; the others get names that `earlier` has
// not given. Then keeps what `earlier` gave (keepFrom) and notes the alias
// bases given.
void nameEntries(DosNameBook& book, const CreationKeys& creationKeys, const DosNameBook& earlier);

// The host names of a directory, by position.
class HostNameList {
 public:
  virtual ~HostNameList() = default;
  virtual std::size_t size() const = 0;
  virtual std::string_view at(std::size_t i) const = 0;
};

// The DOS name that the naming of a fresh book gives hostNames[which],
// found with the creation keys of only the entries it competes with, each
// asked once.
std::string dosNameOf(const HostNameList& hostNames, std::size_t which, const CreationKeys& creationKeys);

// The host name of a file made under `dosName` whose base is the alias base
// of `hostBase`: the host base with the extension in the letter case of its
// first file ("MYSOUN~1.SDS" is "My Sound.sds"); without one, the DOS name
// as it stands.
std::string hostNameForNew(std::string_view dosName, const std::optional<HostBase>& hostBase);

// The host name of the file that `hostName`'s alias base gives a new file
// with the extension `dosExtension` ("SDS"): its host base and the
// extension in the letter case of its own ("My Sound.voc" gives "My
// Sound.sds").
std::string sameBaseHostName(std::string_view hostName, std::string_view dosExtension);

// The host name of the dump of a voice file that is seen under another DOS
// name than its own name in capitals (a case twin holds that): its whole
// host name and the extension in the letter case of its own ("KICK.VOC"
// gives "KICK.VOC.SDS", "Kick.Voc" gives "Kick.Voc.Sds"). No DOS name of a
// valid 8.3 name finds it, and two such voice files never share it.
std::string wholeNameHostName(std::string_view hostName, std::string_view dosExtension);

// The base of a DOS name: up to its dot.
std::string_view dosBaseOf(std::string_view dosName);

}  // namespace quentar
