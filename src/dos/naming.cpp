#include "dos/naming.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <unordered_map>
#include <vector>

#include "dos/page_vector.h"
#include "values/text.h"

namespace quentar {
namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// The aliased files of one host base.
struct AliasGroup {
  std::uint32_t firstFile = 0;  // the one of the smallest host name
  std::uint16_t baseSize = 0;  // its host base: the first baseSize bytes of its name
  bool splitOff = false;  // a file whose alias another file of its base has
  DosName stem;
  std::uint32_t number = 0;  // the alias number given, 0 before
  std::uint32_t head = kNone;
  std::uint32_t tail = kNone;
};

// A stem's first eight characters as a number that orders as they do.
std::uint64_t stemKey(const DosName& stem) {
  const std::string_view text = stem.view();
  const std::size_t size = std::min<std::size_t>(text.size(), 8);
  // A shorter stem as if 00h bytes followed it.
  return size == 0 ? 0 : orderKey(text.data(), size) << (8 * (8 - size));
}

// Names the unnamed entries of a book.
class Naming {
 public:
  // `target`, where not kNone: only that entry's name is wanted, and the
  // naming stops once it is given (what is given after it never bears on it).
  Naming(DosNameBook& book, const CreationKeys& creationKeys, const DosNameBook& earlier,
         const StemFilter* filter, std::uint32_t target = kNone)
      : book_(book), creationKeys_(creationKeys), earlier_(earlier), filter_(filter), target_(target) {}

  // The highest alias number given.
  std::uint32_t run() {
    PageVector<std::uint32_t> aliased = nameValidOnes();
    if (target_ != kNone && !book_.dosName(target_).empty()) return 0;
    groupAliased(aliased);
    PageVector<std::uint32_t>().swap(aliased);
    // Every group is given one base at most: the table never grows.
    givenBases_.reserve(groups_.size());
    tryKnownAliasBases();
    numberGroups();
    std::uint32_t highest = 0;
    for (const AliasGroup& group : groups_) highest = std::max(highest, group.number);
    return highest;
  }

  // Notes the alias bases given.
  void noteAliasBases() {
    for (const AliasGroup& group : groups_) {
      if (!group.splitOff) book_.noteAliasBase(numberedBase(group.stem, group.number), group.firstFile);
    }
  }

 private:
  std::string_view host(std::uint32_t i) const { return book_.hostName(i); }
  std::string_view baseOf(const AliasGroup& group) const {
    return host(group.firstFile).substr(0, group.baseSize);
  }
  Made madeOf(std::uint32_t i) const { return Made(creationKeys_(i)); }

  bool taken(const DosName& name) const {
    return earlier_.given(name.view()) || book_.findDos(name.view()) ||
           std::find(extraTaken_.begin(), extraTaken_.end(), name) != extraTaken_.end();
  }
  bool admitted(std::string_view hostName) const {
    return !filter_ || filter_->admits(aliasStemOf(hostName));
  }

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
    // Case twins side by side (names of one letter case in byte order are
    // so already).
    const auto byUpperCase = [this](std::uint32_t a, std::uint32_t b) {
      if (lessIgnoringCase(host(a), host(b))) return true;
      if (lessIgnoringCase(host(b), host(a))) return false;
      return a < b;
    };
    if (!std::is_sorted(valid.begin(), valid.end(), byUpperCase))
      std::sort(valid.begin(), valid.end(), byUpperCase);
    std::vector<std::pair<Made, std::uint32_t>> twins;
    // Each name's upper case is made once: the one after a run is the next
    // run's.
    DosName next = valid.empty() ? DosName() : *validUpperCase(host(valid[0]));
    for (std::size_t start = 0; start < valid.size();) {
      const DosName upper = next;
      std::size_t end = start + 1;
      for (; end < valid.size(); ++end) {
        next = *validUpperCase(host(valid[end]));
        if (next != upper) break;
      }
      const bool free = !earlier_.given(upper.view());
      if (free && end - start > 1 && admitted(host(valid[start]))) {
        // Only the twins that may go to the stems asked for need their order.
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
    if (!std::is_sorted(aliased.begin(), aliased.end(), byHost))
      std::sort(aliased.begin(), aliased.end(), byHost);
    IndexTable byBase;
    byBase.reserve(aliased.size());  // a group a file at most: it never grows
    const auto groupHash = [this](std::uint32_t g) { return nameHash(baseOf(groups_[g])); };
    links_.reserve(aliased.size());
    for (const std::uint32_t i : aliased) {
      const std::string_view base = hostBaseOf(host(i));
      const std::size_t hash = nameHash(base);
      const auto found = byBase.find(hash, [&](std::uint32_t g) { return baseOf(groups_[g]) == base; });
      AliasGroup* group = found ? &groups_[*found] : nullptr;
      if (group && hasExtension(*group, aliasExtensionOf(host(i)))) {
        group = nullptr;  // "x.vocx" beside "x.voc": a base of its own
      }
      if (!group) {
        AliasGroup made;
        made.firstFile = i;
        made.baseSize = static_cast<std::uint16_t>(base.size());
        made.stem = aliasStemOfBase(base);
        made.splitOff = found.has_value();
        if (filter_ && !filter_->admits(made.stem)) continue;
        groups_.push_back(made);
        if (!made.splitOff) byBase.insert(static_cast<std::uint32_t>(groups_.size() - 1), hash, groupHash);
        group = &groups_.back();
      }
      const auto link = static_cast<std::uint32_t>(links_.size());
      if (i == target_) targetGroup_ = static_cast<std::uint32_t>(group - groups_.data());
      links_.push_back({i, kNone});
      if (group->head == kNone)
        group->head = link;
      else
        links_[group->tail].next = link;
      group->tail = link;
    }
  }

  bool anyTilde() const {
    for (std::uint32_t i = 0; i < book_.size(); ++i) {
      if (host(i).find('~') != std::string_view::npos) return true;
    }
    return false;
  }

  // Gives `group` number `n` if every file of it is free there.
  bool give(std::uint32_t g, std::uint32_t n) {
    AliasGroup& group = groups_[g];
    const DosName base = numberedBase(group.stem, n);
    // An alias base belongs to one host base for the whole run, whatever
    // the extensions its files have so far.
    if (const auto owner = earlier_.hostBaseOf(base.view()); owner && owner->name != baseOf(group))
      return false;
    const std::size_t hash = nameHash(base.view());
    const auto givenBase = [this](std::uint32_t other) {
      return numberedBase(groups_[other].stem, groups_[other].number);
    };
    if (givenBases_.find(hash, [&](std::uint32_t other) { return givenBase(other) == base; })) return false;
    for (std::uint32_t at = group.head; at != kNone; at = links_[at].next) {
      if (taken(joined(base.view(), aliasExtensionOf(host(links_[at].entry)).view()))) return false;
    }
    group.number = n;
    givenBases_.insert(g, hash, [&](std::uint32_t other) { return nameHash(givenBase(other).view()); });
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
      if (tilde != std::string_view::npos)
        std::from_chars(known->data() + tilde + 1, known->data() + known->size(), n);
      if (n > 0 && numberedBase(groups_[g].stem, n).view() == *known) give(g, n);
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

  // A stem with one base takes the first free number; the bases of stems
  // that several compete for are numbered in the order they were made.
  void numberGroups() {
    // The open groups by stem, then by position; a stem's first eight
    // characters as one number decide without a string compare.
    struct Open {
      std::uint64_t key;
      std::uint32_t group;
    };
    PageVector<Open> byStem;
    for (std::uint32_t g = 0; g < groups_.size(); ++g) {
      if (groups_[g].number == 0) byStem.push_back({stemKey(groups_[g].stem), g});
    }
    std::sort(byStem.begin(), byStem.end(), [this](const Open& a, const Open& b) {
      if (a.key != b.key) return a.key < b.key;
      const DosName& x = groups_[a.group].stem;
      const DosName& y = groups_[b.group].stem;
      if ((x.view().size() > 8 || y.view().size() > 8) && x != y) return x < y;
      return a.group < b.group;
    });
    PageVector<std::uint32_t> open;
    open.reserve(byStem.size());
    for (const Open& entry : byStem) open.push_back(entry.group);
    PageVector<Open>().swap(byStem);
    struct Competitor {
      Made created;
      std::uint32_t group;
      std::uint32_t stemSlot;
    };
    PageVector<Competitor> competing;
    std::uint32_t stems = 0;
    for (std::size_t start = 0; start < open.size(); ++stems) {
      std::size_t end = start + 1;
      while (end < open.size() && groups_[open[end]].stem == groups_[open[start]].stem) ++end;
      if (end - start == 1) {
        for (std::uint32_t n = 1; !give(open[start], n); ++n) {
        }
        if (open[start] == targetGroup_) return;
      } else {
        for (std::size_t k = start; k < end; ++k) {
          const AliasGroup& group = groups_[open[k]];
          std::optional<Made> created;
          for (std::uint32_t at = group.head; at != kNone; at = links_[at].next) {
            const Made made = madeOf(links_[at].entry);
            if (!created || made < *created) created = made;
          }
          competing.push_back({*created, open[k], stems});
        }
      }
      start = end;
    }
    const auto before = [this](const Competitor& a, const Competitor& b) {
      if (a.created < b.created) return true;
      if (b.created < a.created) return false;
      const AliasGroup& x = groups_[a.group];
      const AliasGroup& y = groups_[b.group];
      if (baseOf(x) != baseOf(y)) return baseOf(x) < baseOf(y);
      return filesBefore(x, y);
    };
    if (targetGroup_ != kNone) {
      // Only the competitors numbered before the target's group bear on it.
      const auto own = std::find_if(competing.begin(), competing.end(),
                                    [this](const Competitor& c) { return c.group == targetGroup_; });
      if (own == competing.end()) return;
      const Competitor target = *own;
      competing.erase(std::remove_if(competing.begin(), competing.end(),
                                     [&](const Competitor& c) { return before(target, c); }),
                      competing.end());
      // One stem and no name that holds a "~" (no alias can be taken): the
      // bases of the stem take 1, 2, 3 ... in their order, so the target's
      // number is its place in that order.
      if (stems == 1 && earlier_.size() == 0 && extraTaken_.empty() && !anyTilde() &&
          give(targetGroup_, static_cast<std::uint32_t>(competing.size())))
        return;
    }
    std::sort(competing.begin(), competing.end(), before);
    std::vector<std::uint32_t> next(stems, 1);
    for (const Competitor& competitor : competing) {
      std::uint32_t n = next[competitor.stemSlot];
      while (!give(competitor.group, n)) ++n;
      next[competitor.stemSlot] = n + 1;
      if (competitor.group == targetGroup_) return;
    }
  }

  struct Link {
    std::uint32_t entry;
    std::uint32_t next;
  };

  DosNameBook& book_;
  const CreationKeys& creationKeys_;
  const DosNameBook& earlier_;
  const StemFilter* filter_;
  std::vector<DosName> extraTaken_;  // names that twins of other stems take
  PageVector<AliasGroup> groups_;
  PageVector<Link> links_;  // each group's files in ascending order of host names
  IndexTable givenBases_;  // groups by the alias base given
  std::uint32_t target_;
  std::uint32_t targetGroup_ = kNone;
};

}  // namespace

void nameEntries(DosNameBook& book, const CreationKeys& creationKeys, const DosNameBook& earlier) {
  Naming naming(book, creationKeys, earlier, nullptr);
  naming.run();
  book.keepFrom(earlier);
  naming.noteAliasBases();
}

std::uint32_t nameAdmitted(DosNameBook& book, const CreationKeys& creationKeys, const StemFilter& filter,
                           std::optional<std::size_t> only) {
  const DosNameBook none;
  Naming naming(book, creationKeys, none, &filter, only ? static_cast<std::uint32_t>(*only) : kNone);
  return naming.run();
}

}  // namespace quentar
