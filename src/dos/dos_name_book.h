#pragma once
// The book of one directory's DOS names in a run: each entry's host name
// and DOS name, the names given to entries that went (given to no other),
// and the host base that each alias base stands for. Each host name is
// kept once.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "dos/alias_text.h"
#include "dos/dos_names.h"
#include "dos/index_table.h"
#include "dos/name_text.h"

namespace quentar {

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

  // A new entry named `dosName`, whose host name the host has just taken
  // for a new file (an entry of that name went: it stays the one found by
  // host name, as it would be before); nothing is added where `dosName`
  // is an entry's already. Gives whether it was added.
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
        : offset_(firstFile.offset),
          size_(firstFile.size),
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
  // Indexed by host name unless `mayStandTwice` and the name is an
  // entry's already.
  void addEntry(NameRef hostName, bool mayStandTwice);
  // With the name's hash in hand.
  std::optional<std::size_t> findDos(std::string_view dosName, std::size_t hash) const;
  std::optional<std::size_t> findHost(std::string_view hostName, std::size_t hash) const;
  // Among the entries in host name order only.
  std::optional<std::size_t> findSortedHost(std::string_view hostName) const;
  void name(std::size_t i, const DosName& dosName, std::size_t hash);
  std::string_view noteBase(const Note& note) const;
  void insertNote(Note note);
  bool hostIsSorted(std::size_t i) const { return i < sortedCount_; }

  NameText text_;
  // A deque never moves what it holds; measured at 100,000 entries it
  // takes 21.3 bytes an entry against 20.1 for chunks of our own, and far
  // less for a small directory (one 512-byte node against a 20 KiB chunk).
  std::deque<Entry> entries_;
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

}  // namespace quentar
