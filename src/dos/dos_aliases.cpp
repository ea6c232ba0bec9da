#include "dos/dos_aliases.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <unordered_map>

#include "values/name_characters.h"
#include "values/text.h"

namespace quentar {

bool madeBefore(const CreationKey& a, const CreationKey& b) {
  if (a.hasBirth != b.hasBirth) return a.hasBirth;
  if (a.hasBirth) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.nanoseconds < b.nanoseconds;
  }
  return a.inode < b.inode;
}

namespace {

std::size_t hashOf(std::string_view s) { return std::hash<std::string_view>()(s); }

// A host name's base (up to its last dot) and extension.
std::string_view hostBaseOf(std::string_view host) { return host.substr(0, host.rfind('.')); }
std::string_view hostExtensionOf(std::string_view host) {
  const auto dot = host.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
}

// What an alias makes of host characters: upper case, blanks and dots
// dropped, other unusable bytes turned into "_"; at most `longest` of them.
DosName aliasPart(std::string_view s, std::size_t longest) {
  char out[DosName::kLongest];
  std::size_t size = 0;
  for (char c : s) {
    if (size == longest) break;
    if (c == ' ' || c == '.') continue;
    const char upper = upperCaseLetter(c);
    out[size++] = isDosNameCharacter(upper) ? upper : '_';
  }
  return DosName(std::string_view(out, size));
}

// What competes for one alias: the first six characters of the alias base,
// all that a numbered base keeps of it.
DosName kindOfBase(std::string_view hostBase) { return aliasPart(hostBase, 6); }
DosName kindOf(std::string_view host) { return kindOfBase(hostBaseOf(host)); }
DosName aliasExtensionOf(std::string_view host) { return aliasPart(hostExtensionOf(host).substr(0, 3), 3); }

DosName joined(std::string_view base, std::string_view extension) {
  char out[DosName::kLongest + 1];
  std::size_t size = std::min(base.size(), DosName::kLongest);
  std::copy_n(base.data(), size, out);
  if (!extension.empty()) {
    out[size++] = '.';
    const std::size_t rest = std::min(extension.size(), DosName::kLongest + 1 - size);
    std::copy_n(extension.data(), rest, out + size);
    size += rest;
  }
  return DosName(std::string_view(out, size));
}

DosName numberedBase(const DosName& kind, std::uint32_t n) {
  char out[24];
  char tail[12] = {'~'};
  const auto tailSize = static_cast<std::size_t>(std::to_chars(tail + 1, tail + sizeof tail, n).ptr - tail);
  const std::size_t kept = std::min(kind.view().size(), tailSize < 8 ? 8 - tailSize : 0);
  std::copy_n(kind.view().data(), kept, out);
  std::copy_n(tail, tailSize, out + kept);
  return DosName(std::string_view(out, kept + tailSize));
}

// The host name in upper case when that is a valid 8.3 name.
std::optional<DosName> validUpperCase(std::string_view host) {
  if (host.size() > DosName::kLongest) return std::nullopt;
  char upper[DosName::kLongest];
  for (std::size_t i = 0; i < host.size(); ++i) upper[i] = upperCaseLetter(host[i]);
  const std::string_view name(upper, host.size());
  if (!isValidDosName(name)) return std::nullopt;
  return DosName(name);
}

bool lessIgnoringCase(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const char x = upperCaseLetter(a[i]);
    const char y = upperCaseLetter(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

// A creation key as one ordered value: birth times first, in their order
// (their seconds turned into unsigned numbers of the same order), then
// inode numbers. Equal keys are made at the same time.
struct Made {
  std::uint64_t first = 0;
  std::uint64_t rest = 0;  // nanoseconds, or the inode without a birth time

  explicit Made(const CreationKey& key)
      : first(key.hasBirth ? static_cast<std::uint64_t>(key.seconds) ^ (std::uint64_t{1} << 63) : UINT64_MAX),
        rest(key.hasBirth ? static_cast<std::uint64_t>(key.nanoseconds) : key.inode) {}
  friend bool operator<(const Made& a, const Made& b) {
    return a.first != b.first ? a.first < b.first : a.rest < b.rest;
  }
};

// Which alias kinds a naming looks at: those that share the first `length`
// characters of `kind` (with 6, the kind itself).
struct KindFilter {
  DosName kind;
  std::size_t length = 6;
  bool admits(const DosName& other) const {
    return other.view().substr(0, length) == kind.view().substr(0, length);
  }
};

constexpr std::uint32_t kNone = UINT32_MAX;

// The aliased files of one host base.
struct AliasGroup {
  std::uint32_t firstFile = 0;  // the one of the smallest host name
  std::uint16_t baseSize = 0;   // its host base: the first baseSize bytes of its name
  bool splitOff = false;  // a file whose alias another file of its base has
  DosName kind;
  std::uint32_t number = 0;  // the alias number given, 0 before
  std::uint32_t head = kNone;
  std::uint32_t tail = kNone;
};

// Names the unnamed entries of a book.
class Naming {
 public:
  Naming(DosNameBook& book, const CreationKeys& creationKeys, const DosNameBook& earlier,
         const KindFilter* filter)
      : book_(book), creationKeys_(creationKeys), earlier_(earlier), filter_(filter) {}

  // The highest alias number given.
  std::uint32_t run() {
    PageVector<std::uint32_t> aliased = nameValidOnes();
    groupAliased(aliased);
    PageVector<std::uint32_t>().swap(aliased);
    tryKnownAliasBases();
    numberGroups();
    std::uint32_t highest = 0;
    for (const AliasGroup& group : groups_) highest = std::max(highest, group.number);
    return highest;
  }

  // Notes the alias bases given.
  void noteAliasBases() {
    for (const AliasGroup& group : groups_) {
      if (!group.splitOff) book_.noteAliasBase(numberedBase(group.kind, group.number), group.firstFile);
    }
  }

 private:
  std::string_view host(std::uint32_t i) const { return book_.hostName(i); }
  std::string_view baseOf(const AliasGroup& group) const { return host(group.firstFile).substr(0, group.baseSize); }
  Made madeOf(std::uint32_t i) const { return Made(creationKeys_(i)); }

  bool taken(const DosName& name) const {
    return earlier_.given(name.view()) || book_.findDos(name.view()) ||
           std::find(extraTaken_.begin(), extraTaken_.end(), name) != extraTaken_.end();
  }
  bool admitted(std::string_view hostName) const { return !filter_ || filter_->admits(kindOf(hostName)); }

  // Kept names first; a valid name is its own, and of case twins the one
  // made first keeps it. Gives every other entry.
  PageVector<std::uint32_t> nameValidOnes() {
    PageVector<std::uint32_t> valid;
    PageVector<std::uint32_t> aliased;
    for (std::uint32_t i = 0; i < book_.size(); ++i) {
      if (!book_.dosName(i).empty()) continue;
      const std::string_view name = host(i);
      if (const auto kept = earlier_.dosNameOf(name)) {
        book_.name(i, DosName(*kept));
      } else if (validUpperCase(name)) {
        valid.push_back(i);
      } else if (admitted(name)) {
        aliased.push_back(i);
      }
    }
    // Case twins side by side.
    std::sort(valid.begin(), valid.end(), [this](std::uint32_t a, std::uint32_t b) {
      if (lessIgnoringCase(host(a), host(b))) return true;
      if (lessIgnoringCase(host(b), host(a))) return false;
      return a < b;
    });
    std::vector<std::pair<Made, std::uint32_t>> twins;
    for (std::size_t start = 0; start < valid.size();) {
      const DosName upper = *validUpperCase(host(valid[start]));
      std::size_t end = start + 1;
      while (end < valid.size() && *validUpperCase(host(valid[end])) == upper) ++end;
      const bool free = !earlier_.given(upper.view());
      if (free && end - start > 1 && admitted(host(valid[start]))) {
        // Only the twins that may go to the kinds asked for need their order.
        twins.clear();
        for (std::size_t k = start; k < end; ++k) twins.emplace_back(madeOf(valid[k]), valid[k]);
        std::sort(twins.begin(), twins.end(), [this](const auto& a, const auto& b) {
          if (a.first < b.first) return true;
          if (b.first < a.first) return false;
          return host(a.second) < host(b.second);
        });
        for (std::size_t k = start; k < end; ++k) valid[k] = twins[k - start].second;
      } else if (free && end - start > 1) {
        extraTaken_.push_back(upper);
        start = end;
        continue;
      }
      std::size_t first = start;
      if (free) book_.name(valid[first++], upper);
      for (std::size_t k = first; k < end; ++k) aliased.push_back(valid[k]);
      start = end;
    }
    return aliased;
  }

  bool hasExtension(const AliasGroup& group, const DosName& extension) const {
    for (std::uint32_t at = group.head; at != kNone; at = links_[at].next) {
      if (aliasExtensionOf(host(links_[at].entry)) == extension) return true;
    }
    return false;
  }

  void groupAliased(PageVector<std::uint32_t>& aliased) {
    // A sorted listing gives them in order already, but for case twins.
    const auto byHost = [this](std::uint32_t a, std::uint32_t b) { return host(a) < host(b); };
    if (!std::is_sorted(aliased.begin(), aliased.end(), byHost)) std::sort(aliased.begin(), aliased.end(), byHost);
    IndexTable byBase;
    const auto groupHash = [this](std::uint32_t g) { return hashOf(baseOf(groups_[g])); };
    links_.reserve(aliased.size());
    for (const std::uint32_t i : aliased) {
      const std::string_view base = hostBaseOf(host(i));
      const std::size_t hash = hashOf(base);
      const auto found = byBase.find(hash, [&](std::uint32_t g) { return baseOf(groups_[g]) == base; });
      AliasGroup* group = found ? &groups_[*found] : nullptr;
      if (group && hasExtension(*group, aliasExtensionOf(host(i)))) {
        group = nullptr;  // "x.vocx" beside "x.voc": a base of its own
      }
      if (!group) {
        AliasGroup made;
        made.firstFile = i;
        made.baseSize = static_cast<std::uint16_t>(base.size());
        made.kind = kindOfBase(base);
        made.splitOff = found.has_value();
        if (filter_ && !filter_->admits(made.kind)) continue;
        groups_.push_back(made);
        if (!made.splitOff) byBase.insert(static_cast<std::uint32_t>(groups_.size() - 1), hash, groupHash);
        group = &groups_.back();
      }
      const auto link = static_cast<std::uint32_t>(links_.size());
      links_.push_back({i, kNone});
      if (group->head == kNone) group->head = link;
      else links_[group->tail].next = link;
      group->tail = link;
    }
  }

  // Gives `group` number `n` if every file of it is free there.
  bool give(std::uint32_t g, std::uint32_t n) {
    AliasGroup& group = groups_[g];
    const DosName base = numberedBase(group.kind, n);
    // An alias base belongs to one host base for the whole run, whatever
    // the extensions its files have so far.
    if (const auto owner = earlier_.hostBaseOf(base.view()); owner && owner->name != baseOf(group)) return false;
    const std::size_t hash = hashOf(base.view());
    const auto givenBase = [this](std::uint32_t other) {
      return numberedBase(groups_[other].kind, groups_[other].number);
    };
    if (givenBases_.find(hash, [&](std::uint32_t other) { return givenBase(other) == base; })) return false;
    for (std::uint32_t at = group.head; at != kNone; at = links_[at].next) {
      if (taken(joined(base.view(), aliasExtensionOf(host(links_[at].entry)).view()))) return false;
    }
    group.number = n;
    givenBases_.insert(g, hash, [&](std::uint32_t other) { return hashOf(givenBase(other).view()); });
    for (std::uint32_t at = group.head; at != kNone; at = links_[at].next) {
      const std::uint32_t entry = links_[at].entry;
      book_.name(entry, joined(base.view(), aliasExtensionOf(host(entry)).view()));
    }
    return true;
  }

  // A base given an alias base earlier in the run keeps it for new files.
  void tryKnownAliasBases() {
    for (std::uint32_t g = 0; g < groups_.size(); ++g) {
      if (groups_[g].splitOff) continue;
      const auto known = earlier_.aliasBaseOf(baseOf(groups_[g]));
      if (!known) continue;
      const auto tilde = known->rfind('~');
      std::uint32_t n = 0;
      if (tilde != std::string_view::npos) std::from_chars(known->data() + tilde + 1, known->data() + known->size(), n);
      if (n > 0 && numberedBase(groups_[g].kind, n).view() == *known) give(g, n);
    }
  }

  // The files of a group as an ordered list of positions.
  bool filesBefore(const AliasGroup& a, const AliasGroup& b) const {
    std::uint32_t x = a.head;
    std::uint32_t y = b.head;
    for (; x != kNone && y != kNone; x = links_[x].next, y = links_[y].next) {
      if (links_[x].entry != links_[y].entry) return links_[x].entry < links_[y].entry;
    }
    return x == kNone && y != kNone;
  }

  // A kind with one base takes the first free number; the bases of kinds
  // that several compete for are numbered in the order they were made.
  void numberGroups() {
    PageVector<std::uint32_t> open;
    for (std::uint32_t g = 0; g < groups_.size(); ++g) {
      if (groups_[g].number == 0) open.push_back(g);
    }
    std::sort(open.begin(), open.end(), [this](std::uint32_t a, std::uint32_t b) {
      return groups_[a].kind != groups_[b].kind ? groups_[a].kind < groups_[b].kind : a < b;
    });
    struct Competitor {
      Made created;
      std::uint32_t group;
      std::uint32_t kindSlot;
    };
    PageVector<Competitor> competing;
    std::uint32_t kinds = 0;
    for (std::size_t start = 0; start < open.size(); ++kinds) {
      std::size_t end = start + 1;
      while (end < open.size() && groups_[open[end]].kind == groups_[open[start]].kind) ++end;
      if (end - start == 1) {
        for (std::uint32_t n = 1; !give(open[start], n); ++n) {
        }
      } else {
        for (std::size_t k = start; k < end; ++k) {
          const AliasGroup& group = groups_[open[k]];
          std::optional<Made> created;
          for (std::uint32_t at = group.head; at != kNone; at = links_[at].next) {
            const Made made = madeOf(links_[at].entry);
            if (!created || made < *created) created = made;
          }
          competing.push_back({*created, open[k], kinds});
        }
      }
      start = end;
    }
    std::sort(competing.begin(), competing.end(), [this](const Competitor& a, const Competitor& b) {
      if (a.created < b.created) return true;
      if (b.created < a.created) return false;
      const AliasGroup& x = groups_[a.group];
      const AliasGroup& y = groups_[b.group];
      if (baseOf(x) != baseOf(y)) return baseOf(x) < baseOf(y);
      return filesBefore(x, y);
    });
    std::vector<std::uint32_t> next(kinds, 1);
    for (const Competitor& competitor : competing) {
      std::uint32_t n = next[competitor.kindSlot];
      while (!give(competitor.group, n)) ++n;
      next[competitor.kindSlot] = n + 1;
    }
  }

  struct Link {
    std::uint32_t entry;
    std::uint32_t next;
  };

  DosNameBook& book_;
  const CreationKeys& creationKeys_;
  const DosNameBook& earlier_;
  const KindFilter* filter_;
  std::vector<DosName> extraTaken_;  // names that twins of other kinds take
  PageVector<AliasGroup> groups_;
  PageVector<Link> links_;  // each group's files in ascending order of host names
  IndexTable givenBases_;    // groups by the alias base given
};

}  // namespace

std::optional<std::size_t> DosNameBook::findDos(std::string_view dosName) const {
  return byDos_.find(hashOf(dosName), [&](std::uint32_t i) { return entries_[i].dos.view() == dosName; });
}

std::optional<std::size_t> DosNameBook::findHost(std::string_view hostName) const {
  std::size_t low = 0;
  std::size_t high = sortedCount_;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (text_[entries_[middle].host()] < hostName) low = middle + 1;
    else high = middle;
  }
  if (low < sortedCount_ && text_[entries_[low].host()] == hostName) return low;
  const auto later = laterByHost_.find(hashOf(hostName), [&](std::uint32_t k) {
    return text_[entries_[sortedCount_ + k].host()] == hostName;
  });
  if (later) return sortedCount_ + *later;
  return std::nullopt;
}

std::optional<std::string_view> DosNameBook::dosNameOf(std::string_view hostName) const {
  const auto found = findHost(hostName);
  if (!found || entries_[*found].dos.empty()) return std::nullopt;
  return entries_[*found].dos.view();
}

bool DosNameBook::given(std::string_view dosName) const {
  return findDos(dosName) || std::binary_search(gone_.begin(), gone_.end(), DosName(dosName));
}

void DosNameBook::addUnnamed(NameRef hostName) {
  const std::string_view name = text_[hostName];
  const bool inOrder = sortedCount_ == entries_.size() && (entries_.empty() || text_[entries_.back().host()] < name);
  // A host name may stand twice (a file made under a DOS name beside
  // one of the same host name): the first is the one found.
  const bool known = !inOrder && findHost(name);
  entries_.push_back({hostName.offset, hostName.size, DosName()});
  if (inOrder) {
    ++sortedCount_;
  } else if (!known) {
    laterByHost_.insert(static_cast<std::uint32_t>(entries_.size() - 1 - sortedCount_), hashOf(name),
                        [this](std::uint32_t k) { return hashOf(text_[entries_[sortedCount_ + k].host()]); });
  }
}

void DosNameBook::name(std::size_t i, const DosName& dosName) {
  entries_[i].dos = dosName;
  byDos_.insert(static_cast<std::uint32_t>(i), hashOf(dosName.view()),
                [this](std::uint32_t k) { return hashOf(entries_[k].dos.view()); });
}

bool DosNameBook::add(std::string_view hostName, const DosName& dosName) {
  if (findDos(dosName.view())) return false;
  addUnnamed(text_.add(hostName));
  name(entries_.size() - 1, dosName);
  return true;
}

std::string_view DosNameBook::noteBase(const Note& note) const { return quentar::hostBaseOf(text_[note.firstFile()]); }

std::optional<HostBase> DosNameBook::hostBaseOf(std::string_view dosBase) const {
  const auto found = notesByDosBase_.find(hashOf(dosBase), [&](std::uint32_t k) { return notes_[k].dosBase() == dosBase; });
  if (!found) return std::nullopt;
  const std::string_view first = text_[notes_[*found].firstFile()];
  return HostBase{quentar::hostBaseOf(first), hostExtensionOf(first)};
}

std::optional<std::string_view> DosNameBook::aliasBaseOf(std::string_view hostBase) const {
  const auto found = notesByHostBase_.find(hashOf(hostBase), [&](std::uint32_t k) { return noteBase(notes_[k]) == hostBase; });
  if (!found) return std::nullopt;
  return notes_[*found].dosBase();
}

void DosNameBook::insertNote(Note note) {
  if (hostBaseOf(note.dosBase())) return;
  const auto k = static_cast<std::uint32_t>(notes_.size());
  notes_.push_back(note);
  notesByDosBase_.insert(k, hashOf(note.dosBase()), [this](std::uint32_t j) { return hashOf(notes_[j].dosBase()); });
  if (!aliasBaseOf(noteBase(note))) {
    notesByHostBase_.insert(k, hashOf(noteBase(note)), [this](std::uint32_t j) { return hashOf(noteBase(notes_[j])); });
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
    if (!name.empty() && !findDos(name.view())) gone.push_back(name);
  }
  for (const DosName& name : earlier.gone_) {
    if (!findDos(name.view())) gone.push_back(name);
  }
  gone.insert(gone.end(), gone_.begin(), gone_.end());
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  gone_ = std::move(gone);
  // The earlier notes come first: the alias bases given first stay.
  std::vector<Note> mine = std::move(notes_);
  notes_ = {};
  notesByDosBase_ = {};
  notesByHostBase_ = {};
  for (const Note& note : earlier.notes_) {
    // The first file's name is kept once, where it is still an entry's.
    const std::string_view first = earlier.text_[note.firstFile()];
    const auto entry = findHost(first);
    insertNote(Note(note.dosBase(), entry ? entries_[*entry].host() : text_.add(first)));
  }
  for (const Note& note : mine) insertNote(note);
}

void nameEntries(DosNameBook& book, const CreationKeys& creationKeys, const DosNameBook& earlier) {
  Naming naming(book, creationKeys, earlier, nullptr);
  naming.run();
  book.keepFrom(earlier);
  naming.noteAliasBases();
}

std::string dosNameOf(const HostNameList& hostNames, std::size_t which, const CreationKeys& creationKeys) {
  const DosName kind = kindOf(hostNames.at(which));
  const DosNameBook none;
  // Only the entries of the kinds that share the first `length` characters
  // of its own, and own names that could meet an alias (every alias holds a
  // "~"), bear on its alias while every number given there keeps `length`
  // characters of its kind: below 10 for six, below 100 for five, and so
  // on. No number given exceeds the count of those entries, so the longest
  // length whose limit lies above that count is named, once.
  // Each entry's longest length, or kAlways.
  constexpr std::uint8_t kAlways = 7;
  std::vector<std::uint8_t> bearing(hostNames.size());
  std::vector<std::size_t> counts(kAlways + 1, 0);
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    const std::string_view name = hostNames.at(i);
    std::uint8_t longest = kAlways;
    if (i != which && name.find('~') == std::string_view::npos) {
      const DosName other = kindOf(name);
      longest = 6;
      while (longest > 0 && !KindFilter{kind, longest}.admits(other)) --longest;
    }
    bearing[i] = longest;
    ++counts[longest];
  }
  std::uint32_t limit = 10;
  std::size_t members = counts[kAlways];
  for (std::size_t length = 7; length-- > 0; limit = limit < 100000000 ? limit * 10 : limit) {
    members += counts[length];
    if (length > 0 && members >= limit) continue;
    const KindFilter filter{kind, length};
    NameText text;
    std::vector<NameRef> refs;
    std::vector<std::size_t> from;
    refs.reserve(members);
    from.reserve(members);
    std::size_t at = 0;
    for (std::size_t i = 0; i < hostNames.size(); ++i) {
      if (bearing[i] < length) continue;
      if (i == which) at = from.size();
      refs.push_back(text.add(hostNames.at(i)));
      from.push_back(i);
    }
    DosNameBook book(std::move(text));
    for (const NameRef ref : refs) book.addUnnamed(ref);
    const CreationKeys keys = [&](std::size_t i) { return creationKeys(from[i]); };
    Naming naming(book, keys, none, length == 0 ? nullptr : &filter);
    const std::uint32_t highest = naming.run();
    if ((length == 0 || highest < limit) && !book.dosName(at).empty()) return std::string(book.dosName(at));
  }
  return {};
}

std::string_view dosBaseOf(std::string_view dosName) { return dosName.substr(0, dosName.find('.')); }

std::string hostNameForNew(std::string_view dosName, const std::optional<HostBase>& base) {
  const auto dot = dosName.find('.');
  if (!base) return std::string(dosName);
  if (dot == std::string_view::npos) return std::string(base->name);
  // Letter by letter in the case of the first file's extension; past its
  // end, or without one, in the case of its last letter or of the base.
  std::string extension(dosName.substr(dot + 1));
  const std::string_view model = base->firstExtension;
  bool lower = std::any_of(base->name.begin(), base->name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  for (std::size_t i = 0; i < extension.size(); ++i) {
    if (i < model.size() && isAsciiLetter(model[i])) {
      lower = model[i] >= 'a' && model[i] <= 'z';
    }
    if (lower && extension[i] >= 'A' && extension[i] <= 'Z') extension[i] = static_cast<char>(extension[i] + 32);
  }
  return std::string(base->name) + "." + extension;
}

std::string sameBaseHostName(std::string_view hostName, std::string_view dosExtension) {
  const HostBase base{hostBaseOf(hostName), hostExtensionOf(hostName)};
  return hostNameForNew("X." + std::string(dosExtension), base);
}

std::string wholeNameHostName(std::string_view hostName, std::string_view dosExtension) {
  const HostBase base{hostName, hostExtensionOf(hostName)};
  return hostNameForNew("X." + std::string(dosExtension), base);
}

}  // namespace quentar
