#include "dos/directory_view.h"

#include <algorithm>
#include <optional>

#include "dos/dos_names.h"
#include "values/text.h"

namespace quentar {

DosEntry DirectoryView::entry(std::size_t i) const {
  const std::uint8_t kind = kinds_[i];
  return {book_.dosName(i), book_.hostName(i), (kind & kRegularFile) != 0, (kind & kDirectory) != 0};
}

std::optional<DosEntry> DirectoryView::find(std::string_view dosName) const {
  const auto found = book_.findDos(dosName);
  if (!found) return std::nullopt;
  return entry(*found);
}

std::optional<DosEntry> DirectoryView::findHost(std::string_view hostName) const {
  const auto found = book_.findHost(hostName);
  if (!found) return std::nullopt;
  return entry(*found);
}

void DirectoryView::add(std::string_view dosName, std::string_view hostName, std::uint8_t kind) {
  if (book_.add(hostName, DosName(dosName))) kinds_.push_back(kind);
}

void joinHostPath(std::string& out, std::string_view directory, std::string_view name) {
  out.clear();
  out.reserve(directory.size() + 1 + name.size());
  out += directory;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
}

std::string joinHostPath(std::string_view directory, std::string_view name) {
  std::string out;
  joinHostPath(out, directory, name);
  return out;
}

namespace {

// A listing's entries and what is asked of them on the host: their creation
// keys, and the kind of what a link or an untyped entry leads to.
class Listing : public HostNameList {
 public:
  Listing(HostFiles& host, const std::string& hostPath) : host_(host), hostPath_(hostPath) {}
  ~Listing() {
    if (directory_ >= 0) host_.closeDirectory(directory_);
  }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  // In ascending byte order of host names, whatever the host's order.
  int read() {
    const int error = host_.listDirectory(hostPath_, listing_);
    if (error < 0) return error;
    auto& entries = listing_.entries;
    entries.shrink_to_fit();
    const NameText& names = listing_.names;
    // Eight bytes at a time: names of an archive share long starts.
    std::sort(entries.begin(), entries.end(),
              [&names](const HostListing::Entry& a, const HostListing::Entry& b) {
                return bytesBefore(names[a.name()], names[b.name()]);
              });
    return 0;
  }

  std::size_t size() const override { return book_ ? book_->size() : listing_.entries.size(); }
  std::string_view at(std::size_t i) const override {
    return book_ ? book_->hostName(i) : listing_.nameOf(i);
  }

  // The birth time where the file system keeps one, else the inode number;
  // an entry gone since the listing counts as made last.
  CreationKey creationKey(std::size_t i) {
    HostStatus status;
    if (statusOf(i, status, false) != 0) return {false, 0, 0, UINT64_MAX};
    if (status.hasBirth) return {true, status.birthSeconds, status.birthNanoseconds, status.inode};
    return {false, 0, 0, status.inode};
  }

  // What the entry is, links followed.
  HostStatus::Kind kindOf(std::size_t i) {
    const std::uint8_t listed = book_ ? listed_[i] : told(listing_.entries[i]);
    if ((listed & kKindKnown) != 0 && (listed & ~kKindKnown) != kLink) {
      return static_cast<HostStatus::Kind>(listed & ~kKindKnown);
    }
    HostStatus status;
    if (statusOf(i, status, true) != 0) return HostStatus::Kind::other;
    return status.kind;
  }

  CreationKeys keys() {
    return [this](std::size_t i) { return creationKey(i); };
  }

  // The book of the listing's entries, unnamed, which takes over their
  // names; the listing keeps only the kind it told of each.
  void makeBook(std::optional<DosNameBook>& book) {
    book.emplace(std::move(listing_.names));
    book->reserve(listing_.entries.size());
    listed_.reserve(listing_.entries.size());
    for (const HostListing::Entry& entry : listing_.entries) {
      book->addUnnamed(entry.name());
      listed_.push_back(told(entry));
    }
    decltype(listing_.entries)().swap(listing_.entries);
    book_ = &*book;
  }

 private:
  // Asked of the directory's handle, by the entry's name alone.
  int statusOf(std::size_t i, HostStatus& status, bool followLinks) {
    if (directory_ == kNotOpened) directory_ = host_.openDirectory(hostPath_);
    if (directory_ < 0) return host_.statusOf(joinHostPath(hostPath_, at(i)), status, followLinks);
    name_.assign(at(i));
    return host_.statusAt(directory_, name_, status, followLinks);
  }

  static constexpr int kNotOpened = -1 - 0x7FFF;
  static constexpr std::uint8_t kKindKnown = 0x80;
  static constexpr auto kLink = static_cast<std::uint8_t>(HostStatus::Kind::symbolicLink);
  static std::uint8_t told(const HostListing::Entry& entry) {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(entry.kind) |
                                     (entry.kindKnown ? kKindKnown : 0));
  }

  HostFiles& host_;
  const std::string& hostPath_;
  HostListing listing_;
  // Once the book has the names: the kind told of each.
  const DosNameBook* book_ = nullptr;
  PageVector<std::uint8_t> listed_;
  int directory_ = kNotOpened;
  std::string name_;
};

}  // namespace

DirectoryView readDirectoryView(HostFiles& host, const std::string& hostPath, const DirectoryStamp& stamp,
                                int& error, const DosNameBook& earlier) {
  Listing listing(host, hostPath);
  error = listing.read();
  if (error < 0) return {};
  std::optional<DosNameBook> book;
  listing.makeBook(book);
  nameEntries(*book, listing.keys(), earlier);
  std::vector<std::uint8_t> kinds(listing.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const HostStatus::Kind kind = listing.kindOf(i);
    kinds[i] = kind == HostStatus::Kind::regular     ? DirectoryView::kRegularFile
               : kind == HostStatus::Kind::directory ? DirectoryView::kDirectory
                                                     : 0;
  }
  return DirectoryView(std::move(*book), std::move(kinds), stamp);
}

namespace {

// A name of few letters is asked for in each other letter case rather
// than found in a listing, where its directory is a large one: a small
// directory (its size at most this, a few hundred entries) is listed
// once, which costs less than a status call for each letter case of a
// name of three letters or more.
constexpr std::size_t kMostProbedLetters = 6;
constexpr std::int64_t kSmallDirectoryBytes = 8192;
constexpr std::size_t kFewestLettersForAListing = 3;

// A host name that is a valid 8.3 name once upper-cased is its own DOS name
// unless a case twin of it stands beside it: asking the host for each other
// letter case tells, without a listing. Nullopt where that cannot be told
// so (too many letters, a twin, or a file system blind to case), or where
// a listing of the small directory costs less.
std::optional<NamedEntry> nameByProbes(HostFiles& host, const std::string& hostPath,
                                       std::string_view hostName) {
  const std::string upper = upperCase(hostName);
  if (!isValidDosName(upper)) return std::nullopt;
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < hostName.size(); ++i) {
    const char c = hostName[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters.push_back(i);
  }
  if (letters.size() > kMostProbedLetters) return std::nullopt;
  if (letters.size() >= kFewestLettersForAListing) {
    HostStatus directory;
    if (host.statusOf(hostPath, directory, true) == 0 && directory.size <= kSmallDirectoryBytes)
      return std::nullopt;
  }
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
    if (variant != hostName && host.statusOf(joinHostPath(hostPath, variant), twin, false) == 0)
      return std::nullopt;
  }
  return NamedEntry{upper, status.kind == HostStatus::Kind::directory};
}

}  // namespace

std::optional<NamedEntry> nameOneEntry(HostFiles& host, const std::string& hostPath,
                                       std::string_view hostName) {
  if (auto named = nameByProbes(host, hostPath, hostName)) return named;
  Listing listing(host, hostPath);
  if (listing.read() < 0) return std::nullopt;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    if (listing.at(i) == hostName) {
      return NamedEntry{dosNameOf(listing, i, listing.keys()),
                        listing.kindOf(i) == HostStatus::Kind::directory};
    }
  }
  return std::nullopt;
}

}  // namespace quentar
