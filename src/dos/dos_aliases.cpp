#include "dos/dos_aliases.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "dos/dos_names.h"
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

const std::string* DosNameBook::dosNameOf(const std::string& hostName) const {
  const auto found = byHost_.find(hostName);
  return found == byHost_.end() ? nullptr : &found->second;
}

void DosNameBook::give(const std::string& hostName, const std::string& dosName) {
  byHost_.emplace(hostName, dosName);
  given_.insert(dosName);
}

const HostBase* DosNameBook::hostBaseOf(const std::string& dosBase) const {
  const auto found = hostBases_.find(dosBase);
  return found == hostBases_.end() ? nullptr : &found->second;
}

const std::string* DosNameBook::aliasBaseOf(const std::string& hostBase) const {
  const auto found = aliasBases_.find(hostBase);
  return found == aliasBases_.end() ? nullptr : &found->second;
}

void DosNameBook::noteAliasBase(const std::string& dosBase, const HostBase& hostBase) {
  hostBases_.emplace(dosBase, hostBase);
  aliasBases_.emplace(hostBase.name, dosBase);
}

namespace {

// Upper case, blanks and dots dropped, other unusable bytes turned into "_".
std::string aliasPart(std::string_view s) {
  std::string out;
  for (char c : upperCase(s)) {
    if (c == ' ' || c == '.') continue;
    out += isDosNameCharacter(c) ? c : '_';
  }
  return out;
}

// A host name's base (up to its last dot) and extension.
std::string_view hostBaseOf(std::string_view host) { return host.substr(0, host.rfind('.')); }
std::string_view hostExtensionOf(std::string_view host) {
  const auto dot = host.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
}

// What competes for one alias: the first six characters of the alias base.
std::string kindOf(std::string_view host) { return aliasPart(hostBaseOf(host)).substr(0, 6); }

std::string numberedBase(const std::string& aliasBase, int n) {
  const std::string tail = "~" + std::to_string(n);
  return aliasBase.substr(0, 8 - tail.size()) + tail;
}

std::string withExtension(const std::string& base, const std::string& extension) {
  return extension.empty() ? base : base + "." + extension;
}

// The aliased files of one host base.
struct AliasGroup {
  std::string hostBase;
  std::string aliasBase;
  std::string kind;  // the alias base's first six characters
  std::vector<std::size_t> files;       // in ascending order of host names
  std::vector<std::string> extensions;  // the alias extension of each
  bool splitOff = false;  // a file whose alias another file of its base has
  std::optional<CreationKey> created;
  int number = 0;  // the alias number given, 0 before
};

class Naming {
 public:
  Naming(const std::vector<std::string>& hostNames, const CreationKeys& creationKeys,
         const DosNameBook& book)
      : hosts_(hostNames), creationKeys_(creationKeys), book_(book), names_(hostNames.size()),
        keys_(hostNames.size()) {}

  // Names every entry, or, with `onlyKind`, the entries whose alias would
  // be of that kind. Gives false when an alias number reached 10 there: the
  // numbers of other kinds can then meet them.
  bool run(const std::string* onlyKind) {
    std::vector<std::size_t> aliased;
    nameValidOnes(onlyKind, aliased);
    groupAliased(aliased, onlyKind);
    tryKnownAliasBases();
    numberGroups();
    if (!onlyKind) return true;
    return std::all_of(groups_.begin(), groups_.end(), [](const AliasGroup& g) { return g.number < 10; });
  }

  std::vector<std::string>& names() { return names_; }
  const std::vector<AliasGroup>& groups() const { return groups_; }

 private:
  const CreationKey& keyOf(std::size_t i) {
    if (!keys_[i]) keys_[i] = creationKeys_(i);
    return *keys_[i];
  }
  bool earlier(std::size_t a, std::size_t b) {
    if (madeBefore(keyOf(a), keyOf(b))) return true;
    if (madeBefore(keyOf(b), keyOf(a))) return false;
    return hosts_[a] < hosts_[b];
  }
  bool taken(const std::string& name) const { return book_.given(name) || taken_.count(name) > 0; }

  // Kept names first; a valid name is its own, and of case twins the one
  // made first keeps it; every other entry goes into `aliased`.
  void nameValidOnes(const std::string* onlyKind, std::vector<std::size_t>& aliased) {
    std::unordered_map<std::string, std::vector<std::size_t>> twins;
    for (std::size_t i = 0; i < hosts_.size(); ++i) {
      if (const std::string* kept = book_.dosNameOf(hosts_[i])) {
        names_[i] = *kept;
        continue;
      }
      std::string upper = upperCase(hosts_[i]);
      if (isValidDosName(upper)) {
        twins[std::move(upper)].push_back(i);
      } else if (!onlyKind || kindOf(hosts_[i]) == *onlyKind) {
        aliased.push_back(i);
      }
    }
    for (auto& [upper, entries] : twins) {
      const bool free = !book_.given(upper);
      // Only the twins that may go to the kind asked for need their order.
      if (free && entries.size() > 1 && (!onlyKind || kindOf(hosts_[entries[0]]) == *onlyKind)) {
        std::sort(entries.begin(), entries.end(), [this](std::size_t a, std::size_t b) { return earlier(a, b); });
      } else if (free && entries.size() > 1) {
        taken_.insert(upper);
        continue;
      }
      std::size_t first = 0;
      if (free) {
        names_[entries[0]] = upper;
        taken_.insert(upper);
        first = 1;
      }
      for (std::size_t k = first; k < entries.size(); ++k) aliased.push_back(entries[k]);
    }
  }


  void groupAliased(std::vector<std::size_t>& aliased, const std::string* onlyKind) {
    std::sort(aliased.begin(), aliased.end(), [this](std::size_t a, std::size_t b) { return hosts_[a] < hosts_[b]; });
    std::unordered_map<std::string, std::size_t> byBase;
    for (std::size_t i : aliased) {
      const std::string hostBase(hostBaseOf(hosts_[i]));
      const std::string extension = aliasPart(hostExtensionOf(hosts_[i]).substr(0, 3));
      const auto found = byBase.find(hostBase);
      AliasGroup* group = found == byBase.end() ? nullptr : &groups_[found->second];
      if (group && std::find(group->extensions.begin(), group->extensions.end(), extension) !=
                       group->extensions.end()) {
        group = nullptr;  // "x.vocx" beside "x.voc": a base of its own
      }
      if (!group) {
        AliasGroup made;
        made.hostBase = hostBase;
        made.aliasBase = aliasPart(hostBase);
        made.kind = made.aliasBase.substr(0, 6);
        made.splitOff = found != byBase.end();
        if (onlyKind && made.kind != *onlyKind) continue;
        if (!made.splitOff) byBase.emplace(hostBase, groups_.size());
        groups_.push_back(std::move(made));
        group = &groups_.back();
      }
      group->files.push_back(i);
      group->extensions.push_back(extension);
    }
  }

  // Gives `group` number `n` if every file of it is free there.
  bool give(AliasGroup& group, int n) {
    const std::string base = numberedBase(group.aliasBase, n);
    // An alias base belongs to one host base for the whole run, whatever
    // the extensions its files have so far.
    if (const HostBase* owner = book_.hostBaseOf(base); owner && owner->name != group.hostBase) return false;
    if (givenBases_.count(base) > 0) return false;
    for (const std::string& extension : group.extensions) {
      if (taken(withExtension(base, extension))) return false;
    }
    givenBases_.insert(base);
    for (std::size_t k = 0; k < group.files.size(); ++k) {
      names_[group.files[k]] = withExtension(base, group.extensions[k]);
      taken_.insert(names_[group.files[k]]);
    }
    group.number = n;
    return true;
  }

  // A base given an alias base earlier in the run keeps it for new files.
  void tryKnownAliasBases() {
    for (AliasGroup& group : groups_) {
      if (group.splitOff) continue;
      const std::string* known = book_.aliasBaseOf(group.hostBase);
      if (!known) continue;
      const auto tilde = known->rfind('~');
      const int n = tilde == std::string::npos ? 0 : std::atoi(known->c_str() + tilde + 1);
      if (n > 0 && numberedBase(group.aliasBase, n) == *known) give(group, n);
    }
  }

  // A kind with one base takes the first free number; the bases of kinds
  // that several compete for are numbered in the order they were made.
  void numberGroups() {
    std::unordered_map<std::string, int> bases;
    for (const AliasGroup& group : groups_) {
      if (group.number == 0) ++bases[group.kind];
    }
    std::vector<AliasGroup*> alone;
    std::vector<AliasGroup*> competing;
    for (AliasGroup& group : groups_) {
      if (group.number != 0) continue;
      (bases[group.kind] == 1 ? alone : competing).push_back(&group);
    }
    std::sort(alone.begin(), alone.end(), [](const AliasGroup* a, const AliasGroup* b) { return a->kind < b->kind; });
    for (AliasGroup* group : alone) {
      for (int n = 1; !give(*group, n); ++n) {
      }
    }
    for (AliasGroup* group : competing) {
      for (std::size_t i : group->files) {
        if (!group->created || madeBefore(keyOf(i), *group->created)) group->created = keyOf(i);
      }
    }
    std::sort(competing.begin(), competing.end(), [](const AliasGroup* a, const AliasGroup* b) {
      if (madeBefore(*a->created, *b->created)) return true;
      if (madeBefore(*b->created, *a->created)) return false;
      return a->hostBase != b->hostBase ? a->hostBase < b->hostBase : a->files < b->files;
    });
    std::unordered_map<std::string, int> next;
    for (AliasGroup* group : competing) {
      int& n = next[group->kind];
      for (n = std::max(n, 1); !give(*group, n); ++n) {
      }
      ++n;
    }
  }

  const std::vector<std::string>& hosts_;
  const CreationKeys& creationKeys_;
  const DosNameBook& book_;
  std::vector<std::string> names_;
  std::vector<std::optional<CreationKey>> keys_;
  std::unordered_set<std::string> taken_;
  std::unordered_set<std::string> givenBases_;
  std::vector<AliasGroup> groups_;
};

}  // namespace

std::vector<std::string> assignDosNames(const std::vector<std::string>& hostNames,
                                        const CreationKeys& creationKeys, DosNameBook& book) {
  Naming naming(hostNames, creationKeys, book);
  naming.run(nullptr);
  for (const AliasGroup& group : naming.groups()) {
    if (group.splitOff) continue;
    book.noteAliasBase(numberedBase(group.aliasBase, group.number),
                       {group.hostBase, std::string(hostExtensionOf(hostNames[group.files[0]]))});
  }
  std::vector<std::string>& names = naming.names();
  for (std::size_t i = 0; i < hostNames.size(); ++i) book.give(hostNames[i], names[i]);
  return std::move(names);
}

std::vector<std::string> assignDosNames(const std::vector<std::string>& hostNames) {
  DosNameBook book;
  return assignDosNames(
      hostNames, [](std::size_t i) { return CreationKey{false, 0, 0, i}; }, book);
}

namespace {

// Whether the alias base of `host` begins with `kind` and, for a kind of
// fewer than six characters, ends there: aliasPart without its copy.
bool hasAliasKind(std::string_view host, std::string_view kind) {
  std::size_t matched = 0;
  for (char c : hostBaseOf(host)) {
    if (c == ' ' || c == '.') continue;
    if (matched == 6) return true;
    const char upper = upperCaseLetter(c);
    if (matched == kind.size() || kind[matched] != (isDosNameCharacter(upper) ? upper : '_')) return false;
    ++matched;
  }
  return matched == kind.size();
}

}  // namespace

std::string dosNameOf(const std::vector<std::string>& hostNames, std::size_t which,
                      const CreationKeys& creationKeys) {
  // Only entries of the same kind, and own names that could meet an alias
  // (every alias holds a "~"), bear on an alias below ~10.
  const std::string kind = kindOf(hostNames[which]);
  std::vector<std::string> near;
  std::vector<std::size_t> from;
  std::size_t nearWhich = 0;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (i == which || hostNames[i].find('~') != std::string::npos || hasAliasKind(hostNames[i], kind)) {
      if (i == which) nearWhich = near.size();
      near.push_back(hostNames[i]);
      from.push_back(i);
    }
  }
  const CreationKeys nearKeys = [&](std::size_t i) { return creationKeys(from[i]); };
  const DosNameBook empty;
  Naming naming(near, nearKeys, empty);
  if (naming.run(&kind) && !naming.names()[nearWhich].empty()) return naming.names()[nearWhich];
  DosNameBook book;
  return assignDosNames(hostNames, creationKeys, book)[which];
}

std::string_view dosBaseOf(std::string_view dosName) { return dosName.substr(0, dosName.find('.')); }

std::string hostNameForNew(std::string_view dosName, const HostBase* base) {
  const auto dot = dosName.find('.');
  if (!base) return std::string(dosName);
  if (dot == std::string_view::npos) return base->name;
  // Letter by letter in the case of the first file's extension; past its
  // end, or without one, in the case of its last letter or of the base.
  std::string extension(dosName.substr(dot + 1));
  const std::string& model = base->firstExtension;
  bool lower = std::any_of(base->name.begin(), base->name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  for (std::size_t i = 0; i < extension.size(); ++i) {
    if (i < model.size() && std::isalpha(static_cast<unsigned char>(model[i]))) {
      lower = model[i] >= 'a' && model[i] <= 'z';
    }
    if (lower && extension[i] >= 'A' && extension[i] <= 'Z') extension[i] = static_cast<char>(extension[i] + 32);
  }
  return base->name + "." + extension;
}

std::string sameBaseHostName(std::string_view hostName, std::string_view dosExtension) {
  const HostBase base{std::string(hostBaseOf(hostName)), std::string(hostExtensionOf(hostName))};
  return hostNameForNew("X." + std::string(dosExtension), &base);
}

}  // namespace quentar
