#pragma once
// The DOS view of one host directory, read once and kept: its entries, the
// DOS name of each, a lookup from DOS name to entry, and what a reading
// afresh needs to keep the names given in it during the run: the names of
// entries that went away, and the host bases of the alias bases.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/dos_aliases.h"
#include "dos/host_files.h"

namespace quentar {

struct DosEntry {
  std::string dosName;
  std::string hostName;
  bool regularFile = false;  // a regular file, or a link to one
  bool directory = false;    // a directory, or a link to one
};

// What tells whether a host directory may have changed since it was read.
struct DirectoryStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;

  static DirectoryStamp of(const HostStatus& status) {
    return {status.device, status.inode, status.modifiedSeconds, status.modifiedNanoseconds};
  }
  bool operator==(const DirectoryStamp&) const = default;
};

class DirectoryView {
 public:
  DirectoryView() = default;
  // `entries` in ascending byte order of host names, with the DOS names
  // that `book` holds for them.
  DirectoryView(std::vector<DosEntry> entries, DirectoryStamp stamp, const DosNameBook& book);

  // In ascending byte order of host names, then the entries added since.
  const std::vector<DosEntry>& entries() const { return entries_; }
  const DosEntry* find(std::string_view dosName) const;
  // A file made under a DOS name the view did not hold.
  void add(DosEntry entry);

  // The stamp goes, the names given stay: a directory that cannot be read
  // now is read afresh when it can.
  void forget() { stamp_ = {}; }

  // The names given so far, for the next reading of the directory.
  DosNameBook book() const;
  // The host base whose files take the alias base `dosBase`.
  const HostBase* hostBaseOf(std::string_view dosBase) const;

  const DirectoryStamp& stamp() const { return stamp_; }
  void restamp(const DirectoryStamp& stamp) { stamp_ = stamp; }

 private:
  std::vector<DosEntry> entries_;
  std::unordered_map<std::string, std::size_t> byDosName_;
  DirectoryStamp stamp_;
  std::vector<std::string> gone_;  // names given to entries no longer here
  std::unordered_map<std::string, HostBase> hostBases_;  // by alias base
};

// Reads a host directory through `host`: its names, DOS names and kinds.
// The names in `book` stay as they were given. Gives the negated error
// number of a failed listing in `error`.
DirectoryView readDirectoryView(HostFiles& host, const std::string& hostPath,
                                const DirectoryStamp& stamp, int& error, DosNameBook book = {});

// The DOS name of one entry of a host directory, and whether it is a
// directory (or a link to one), found without naming the whole directory:
// a short valid name by asking for its case twins, any other from one
// listing; nullopt when there is no such entry.
struct NamedEntry {
  std::string dosName;
  bool directory = false;
};
std::optional<NamedEntry> nameOneEntry(HostFiles& host, const std::string& hostPath,
                                       std::string_view hostName);

// `directory`, a "/" unless it ends in one, and `name`.
std::string joinHostPath(std::string_view directory, std::string_view name);

}  // namespace quentar
