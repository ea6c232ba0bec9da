/*
 * Holds a directory's entries in the order they arrive, and answers lookups by host name or DOS
 * name with a position in entries_. Host names are found by binary search while they arrive in
 * ascending order; from the first one out of order on, new entries go to a hash index instead. An
 * entry comes in through addUnnamed and takes its DOS name later through name, or gets both at
 * once through add. Alias bases lie in notes_, with one index for each direction of lookup.
 * keepFrom compares against the names held here, so it belongs after they are given.
 */
#include "dos/dos_name_book.h"

#include "values/text.h"

namespace quentar {

std::optional<std::size_t> DosNameBook::findDos(std::string_view dosName) const {
  if (byDos_.size() == 0) return std::nullopt;  // nothing named yet: no name to hash
  return findDos(dosName, nameHash(dosName));
}

std::optional<std::size_t> DosNameBook::findDos(std::string_view dosName, std::size_t hash) const {
  return byDos_.find(hash, [&](std::uint32_t i) { return entries_[i].dos.view() == dosName; });
}

std::optional<std::size_t> DosNameBook::findHost(std::string_view hostName) const {
  // Most books hold every host name in order (an earlier reading's book
  // is often empty): no name to hash.
  if (laterByHost_.size() == 0) return findSortedHost(hostName);
  return findHost(hostName, nameHash(hostName));
}

std::optional<std::size_t> DosNameBook::findHost(std::string_view hostName, std::size_t hash) const {
  if (const auto sorted = findSortedHost(hostName)) return sorted;
  // The index holds positions counted from sortedCount_: with 3 sorted entries, k = 1 is entry 4.
  // That count stands still once an entry is out of order, so stored positions keep their meaning.
  const auto later = laterByHost_.find(
      hash, [&](std::uint32_t k) { return text_[entries_[sortedCount_ + k].host()] == hostName; });
  if (later) return sortedCount_ + *later;
  return std::nullopt;
}

// Narrows down to the first entry not before hostName, then tests it for equality. In "A", "C",
// "E" the search for "C" ends at low = 1; for "F" it ends at 3, past the sorted entries, hence the
// bound check before the read.
std::optional<std::size_t> DosNameBook::findSortedHost(std::string_view hostName) const {
  std::size_t low = 0;
  std::size_t high = sortedCount_;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (bytesBefore(text_[entries_[middle].host()], hostName))
      low = middle + 1;
    else
      high = middle;
  }
  if (low < sortedCount_ && text_[entries_[low].host()] == hostName) return low;
  return std::nullopt;
}

std::optional<std::string_view> DosNameBook::dosNameOf(std::string_view hostName) const {
  const auto found = findHost(hostName);
  // An entry still waiting for its DOS name counts as having none.
  if (!found || entries_[*found].dos.empty()) return std::nullopt;
  return entries_[*found].dos.view();
}

bool DosNameBook::given(std::string_view dosName) const {
  return findDos(dosName) ||
         (!gone_.empty() && std::binary_search(gone_.begin(), gone_.end(), DosName(dosName)));
}

void DosNameBook::addUnnamed(NameRef hostName) { addEntry(hostName, true); }

void DosNameBook::addEntry(NameRef hostName, bool mayStandTwice) {
  const std::string_view name = text_[hostName];
  // Once one entry is out of order, sortedCount_ stays behind entries_.size() and later entries
  // are indexed too. After "A", "C", "B" the count is 2 of 3, so "D" goes to the index although it
  // sorts last. An equal name is not in order either.
  const bool inOrder = sortedCount_ == entries_.size() &&
                       (entries_.empty() || bytesBefore(text_[entries_.back().host()], name));
  // A host name may stand twice (a file made under a DOS name beside
  // one of the same host name): the first is the one found.
  const std::size_t hash = inOrder ? 0 : nameHash(name);
  const bool known = !inOrder && mayStandTwice && findHost(name, hash);
  entries_.push_back({hostName.offset, hostName.size, DosName()});
  if (inOrder) {
    ++sortedCount_;
  } else if (!known) {
    // In that example "B" is entry 2 and is stored as 2 - 2 = 0. The callback reads entries_ by
    // such a position, so the entry is appended first.
    laterByHost_.insert(
        static_cast<std::uint32_t>(entries_.size() - 1 - sortedCount_), hash,
        [this](std::uint32_t k) { return nameHash(text_[entries_[sortedCount_ + k].host()]); });
  }
}

void DosNameBook::name(std::size_t i, const DosName& dosName) { name(i, dosName, nameHash(dosName.view())); }

void DosNameBook::name(std::size_t i, const DosName& dosName, std::size_t hash) {
  // Set before the insert, whose callback hashes the name out of the entry.
  entries_[i].dos = dosName;
  byDos_.insert(static_cast<std::uint32_t>(i), hash,
                [this](std::uint32_t k) { return nameHash(entries_[k].dos.view()); });
}

bool DosNameBook::add(std::string_view hostName, const DosName& dosName) {
  const std::size_t hash = nameHash(dosName.view());
  // Asked before anything is added, so a refusal leaves the text and the entries as they were.
  if (byDos_.size() != 0 && findDos(dosName.view(), hash)) return false;
  // Not looked for among the host names: one that stood there has gone.
  addEntry(text_.add(hostName), false);
  name(entries_.size() - 1, dosName, hash);
  return true;
}

std::string_view DosNameBook::noteBase(const Note& note) const {
  // Qualified, because the member hostBaseOf would hide the free function here.
  return quentar::hostBaseOf(text_[note.firstFile()]);
}

std::optional<HostBase> DosNameBook::hostBaseOf(std::string_view dosBase) const {
  if (notes_.empty()) return std::nullopt;
  const auto found = notesByDosBase_.find(nameHash(dosBase),
                                          [&](std::uint32_t k) { return notes_[k].dosBase() == dosBase; });
  if (!found) return std::nullopt;
  const std::string_view first = text_[notes_[*found].firstFile()];
  return HostBase{quentar::hostBaseOf(first), hostExtensionOf(first)};
}

std::optional<std::string_view> DosNameBook::aliasBaseOf(std::string_view hostBase) const {
  const auto found = notesByHostBase_.find(nameHash(hostBase),
                                           [&](std::uint32_t k) { return noteBase(notes_[k]) == hostBase; });
  if (!found) return std::nullopt;
  return notes_[*found].dosBase();
}

// The first note of an alias base wins. A second alias base for the same host base is still kept
// and leads to that host base, but aliasBaseOf goes on giving the first.
void DosNameBook::insertNote(Note note) {
  if (hostBaseOf(note.dosBase())) return;
  const auto k = static_cast<std::uint32_t>(notes_.size());
  notes_.push_back(note);
  notesByDosBase_.insert(k, nameHash(note.dosBase()),
                         [this](std::uint32_t j) { return nameHash(notes_[j].dosBase()); });
  if (!aliasBaseOf(noteBase(note))) {
    notesByHostBase_.insert(k, nameHash(noteBase(note)),
                            [this](std::uint32_t j) { return nameHash(noteBase(notes_[j])); });
  }
}

void DosNameBook::noteAliasBase(const DosName& dosBase, std::size_t firstFile) {
  if (hostBaseOf(dosBase.view())) return;
  insertNote(Note(dosBase.view(), entries_[firstFile].host()));
}

void DosNameBook::keepFrom(const DosNameBook& earlier) {
  std::vector<DosName> gone;
  for (std::size_t i = 0; i < earlier.entries_.size(); ++i) {
    const DosName& name = earlier.entries_[i].dos;
    // With A and B named in the earlier book, C gone there and B named here, A and C are gone.
    if (!name.empty() && !findDos(name.view())) gone.push_back(name);
  }
  for (const DosName& name : earlier.gone_) {
    if (!findDos(name.view())) gone.push_back(name);
  }
  gone.insert(gone.end(), gone_.begin(), gone_.end());
  // Sorted for two reasons: unique drops equal names only where they are neighbours, and given
  // searches gone_ by halves.
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  gone_ = std::move(gone);
  // The earlier notes come first: the alias bases given first stay.
  std::vector<Note> mine = std::move(notes_);
  // Both indexes hold positions in notes_, so all three are emptied together and filled again by
  // insertNote.
  notes_ = {};
  notesByDosBase_ = {};
  notesByHostBase_ = {};
  for (const Note& note : earlier.notes_) {
    // The first file's name is kept once, where it is still an entry's.
    const std::string_view first = earlier.text_[note.firstFile()];
    // A reference is an offset into one book's text: the earlier book's cannot be taken over, so
    // the name is looked up here or added.
    const auto entry = findHost(first);
    insertNote(Note(note.dosBase(), entry ? entries_[*entry].host() : text_.add(first)));
  }
  for (const Note& note : mine) insertNote(note);
}

}  // namespace quentar
