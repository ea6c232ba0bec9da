#include "dos/directory_view.h"

#include <algorithm>
#include <unordered_map>

#include "dos/dos_names.h"
#include "values/text.h"

namespace quentar {

DirectoryView::DirectoryView(std::vector<DosEntry> entries, DirectoryStamp stamp, const DosNameBook& book)
    : entries_(std::move(entries)), stamp_(stamp), hostBases_(book.hostBases()) {
  byDosName_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) byDosName_.emplace(entries_[i].dosName, i);
  for (const std::string& name : book.givenNames()) {
    if (!byDosName_.count(name)) gone_.push_back(name);
  }
}

DosNameBook DirectoryView::book() const {
  DosNameBook book;
  for (const DosEntry& entry : entries_) book.give(entry.hostName, entry.dosName);
  for (const std::string& name : gone_) book.keepGiven(name);
  for (const auto& [dosBase, hostBase] : hostBases_) book.noteAliasBase(dosBase, hostBase);
  return book;
}

const HostBase* DirectoryView::hostBaseOf(std::string_view dosBase) const {
  const auto found = hostBases_.find(std::string(dosBase));
  return found == hostBases_.end() ? nullptr : &found->second;
}

const DosEntry* DirectoryView::find(std::string_view dosName) const {
  const auto found = byDosName_.find(std::string(dosName));
  return found == byDosName_.end() ? nullptr : &entries_[found->second];
}

void DirectoryView::add(DosEntry entry) {
  if (!byDosName_.emplace(entry.dosName, entries_.size()).second) return;
  entries_.push_back(std::move(entry));
}

std::string joinHostPath(std::string_view directory, std::string_view name) {
  std::string out(directory);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

namespace {

// A listing's entries and what is asked of them on the host: their creation
// keys, and the kind of what a link or an untyped entry leads to.
class Listing {
 public:
  Listing(HostFiles& host, const std::string& hostPath) : host_(host), hostPath_(hostPath) {}

  // With `sorted`, in ascending byte order of host names.
  int read(bool sorted) {
    const int error = host_.listDirectory(hostPath_, entries_);
    if (error < 0) return error;
    if (sorted) {
      std::sort(entries_.begin(), entries_.end(),
                [](const HostDirectoryEntry& a, const HostDirectoryEntry& b) { return a.name < b.name; });
    }
    // The names move out: the entries keep what the listing told of them.
    names_.reserve(entries_.size());
    for (HostDirectoryEntry& entry : entries_) names_.push_back(std::move(entry.name));
    return 0;
  }

  std::vector<std::string>& names() { return names_; }

  // The birth time where the file system keeps one; once it is seen not
  // to, the listing's inode numbers serve without asking the host. Each
  // entry's key is asked of the host once, however many namings need it.
  CreationKey creationKey(std::size_t i) {
    if (const auto known = asked_.find(i); known != asked_.end()) return known->second;
    const HostDirectoryEntry& entry = entries_[i];
    CreationKey key{false, 0, 0, entry.inode};
    if (birthTimes_) {
      HostStatus status;
      if (host_.statusOf(joinHostPath(hostPath_, names_[i]), status, false) == 0) {
        if (status.hasBirth) key = {true, status.birthSeconds, status.birthNanoseconds, status.inode};
        else birthTimes_ = false;
      }
    }
    if (key.hasBirth) asked_.emplace(i, key);
    return key;
  }

  // What the entry is, links followed.
  HostStatus::Kind kindOf(std::size_t i) {
    const HostDirectoryEntry& entry = entries_[i];
    if (entry.kindKnown && entry.kind != HostStatus::Kind::symbolicLink) return entry.kind;
    HostStatus status;
    if (host_.statusOf(joinHostPath(hostPath_, names_[i]), status, true) != 0) return HostStatus::Kind::other;
    return status.kind;
  }

  CreationKeys keys() {
    return [this](std::size_t i) { return creationKey(i); };
  }

 private:
  HostFiles& host_;
  const std::string& hostPath_;
  std::vector<HostDirectoryEntry> entries_;
  std::vector<std::string> names_;
  std::unordered_map<std::size_t, CreationKey> asked_;
  bool birthTimes_ = true;
};

}  // namespace

DirectoryView readDirectoryView(HostFiles& host, const std::string& hostPath,
                                const DirectoryStamp& stamp, int& error, DosNameBook book) {
  Listing listing(host, hostPath);
  error = listing.read(true);
  if (error < 0) return DirectoryView({}, {}, book);
  std::vector<std::string> dosNames = assignDosNames(listing.names(), listing.keys(), book);
  std::vector<DosEntry> entries(dosNames.size());
  for (std::size_t i = 0; i < dosNames.size(); ++i) {
    const HostStatus::Kind kind = listing.kindOf(i);
    entries[i] = {std::move(dosNames[i]), std::move(listing.names()[i]),
                  kind == HostStatus::Kind::regular, kind == HostStatus::Kind::directory};
  }
  return DirectoryView(std::move(entries), stamp, book);
}

namespace {

// A name of few letters is asked for in each other letter case rather
// than found in a listing.
constexpr std::size_t kMostProbedLetters = 6;

// A host name that is a valid 8.3 name once upper-cased is its own DOS name
// unless a case twin of it stands beside it: asking the host for each other
// letter case tells, without a listing. Nullopt where that cannot be told
// so (too many letters, a twin, or a file system blind to case).
std::optional<NamedEntry> nameByProbes(HostFiles& host, const std::string& hostPath, std::string_view hostName) {
  const std::string upper = upperCase(hostName);
  if (!isValidDosName(upper)) return std::nullopt;
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < hostName.size(); ++i) {
    const char c = hostName[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters.push_back(i);
  }
  if (letters.size() > kMostProbedLetters) return std::nullopt;
  HostStatus status;
  if (host.statusOf(joinHostPath(hostPath, hostName), status, true) != 0) return std::nullopt;
  for (std::size_t mask = 0; mask < (std::size_t{1} << letters.size()); ++mask) {
    std::string variant(hostName);
    for (std::size_t k = 0; k < letters.size(); ++k) {
      const char c = variant[letters[k]];
      const bool up = (mask >> k) & 1;
      variant[letters[k]] = up ? upperCaseLetter(c) : static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    HostStatus twin;
    if (variant != hostName && host.statusOf(joinHostPath(hostPath, variant), twin, false) == 0) return std::nullopt;
  }
  return NamedEntry{upper, status.kind == HostStatus::Kind::directory};
}

}  // namespace

std::optional<NamedEntry> nameOneEntry(HostFiles& host, const std::string& hostPath,
                                       std::string_view hostName) {
  if (auto named = nameByProbes(host, hostPath, hostName)) return named;
  Listing listing(host, hostPath);
  if (listing.read(false) < 0) return std::nullopt;
  const auto& names = listing.names();
  const auto found = std::find(names.begin(), names.end(), hostName);
  if (found == names.end()) return std::nullopt;
  const auto i = static_cast<std::size_t>(found - names.begin());
  return NamedEntry{dosNameOf(names, i, listing.keys()), listing.kindOf(i) == HostStatus::Kind::directory};
}

}  // namespace quentar
