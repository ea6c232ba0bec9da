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

std::string joinHostPath(std::string_view directory, std::string_view name) {
  std::string out(directory);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

namespace {

// A listing's entries and what is asked of them on the host: their creation
// keys, and the kind of what a link or an untyped entry leads to.
class Listing : public HostNameList {
 public:
  Listing(HostFiles& host, const std::string& hostPath) : host_(host), hostPath_(hostPath) {}

  // With `sorted`, in ascending byte order of host names.
  int read(bool sorted) {
    const int error = host_.listDirectory(hostPath_, listing_);
    if (error < 0) return error;
    auto& entries = listing_.entries;
    entries.shrink_to_fit();
    if (sorted) {
      const NameText& names = listing_.names;
      std::sort(entries.begin(), entries.end(), [&names](const HostListing::Entry& a, const HostListing::Entry& b) {
        return names[a.name()] < names[b.name()];
      });
    }
    return 0;
  }

  std::size_t size() const override { return listing_.entries.size(); }
  std::string_view at(std::size_t i) const override { return (*names_)[listing_.entries[i].name()]; }

  // The birth time where the file system keeps one; once it is seen not
  // to, the listing's inode numbers serve without asking the host.
  CreationKey creationKey(std::size_t i) {
    const HostListing::Entry& entry = listing_.entries[i];
    if (birthTimes_) {
      HostStatus status;
      if (host_.statusOf(joinHostPath(hostPath_, at(i)), status, false) == 0) {
        if (status.hasBirth) return {true, status.birthSeconds, status.birthNanoseconds, status.inode};
        birthTimes_ = false;
      }
    }
    return {false, 0, 0, entry.inode};
  }

  // What the entry is, links followed.
  HostStatus::Kind kindOf(std::size_t i) {
    const HostListing::Entry& entry = listing_.entries[i];
    if (entry.kindKnown && entry.kind != HostStatus::Kind::symbolicLink) return entry.kind;
    HostStatus status;
    if (host_.statusOf(joinHostPath(hostPath_, at(i)), status, true) != 0) return HostStatus::Kind::other;
    return status.kind;
  }

  CreationKeys keys() {
    return [this](std::size_t i) { return creationKey(i); };
  }

  // The book of the listing's entries, unnamed, which takes over their
  // names: the listing reads them from `book` afterwards.
  void makeBook(std::optional<DosNameBook>& book) {
    book.emplace(std::move(listing_.names));
    for (const HostListing::Entry& entry : listing_.entries) book->addUnnamed(entry.name());
    names_ = &book->text();
  }

 private:
  HostFiles& host_;
  const std::string& hostPath_;
  HostListing listing_;
  const NameText* names_ = &listing_.names;
  bool birthTimes_ = true;
};

}  // namespace

DirectoryView readDirectoryView(HostFiles& host, const std::string& hostPath, const DirectoryStamp& stamp,
                                int& error, const DosNameBook& earlier) {
  Listing listing(host, hostPath);
  error = listing.read(true);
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
  for (std::size_t i = 0; i < listing.size(); ++i) {
    if (listing.at(i) == hostName) {
      return NamedEntry{dosNameOf(listing, i, listing.keys()), listing.kindOf(i) == HostStatus::Kind::directory};
    }
  }
  return std::nullopt;
}

}  // namespace quentar
