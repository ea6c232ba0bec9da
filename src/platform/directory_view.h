#pragma once
// The DOS view of one host directory, read once and kept: its entries, the
// DOS name of each, and a lookup from DOS name to entry.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host_files.h"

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
  std::int64_t changeSeconds = 0;
  std::int64_t changeNanoseconds = 0;

  static DirectoryStamp of(const HostStatus& status) {
    return {status.device, status.inode, status.changeSeconds, status.changeNanoseconds};
  }
  bool operator==(const DirectoryStamp&) const = default;
};

class DirectoryView {
 public:
  DirectoryView() = default;
  // `entries` in ascending byte order of host names, with their DOS names.
  DirectoryView(std::vector<DosEntry> entries, DirectoryStamp stamp);

  // In ascending byte order of host names, then the entries added since.
  const std::vector<DosEntry>& entries() const { return entries_; }
  const DosEntry* find(std::string_view dosName) const;
  // A file made under a DOS name the view did not hold.
  void add(DosEntry entry);

  const DirectoryStamp& stamp() const { return stamp_; }
  void restamp(const DirectoryStamp& stamp) { stamp_ = stamp; }

 private:
  std::vector<DosEntry> entries_;
  std::unordered_map<std::string, std::size_t> byDosName_;
  DirectoryStamp stamp_;
};

// Reads a host directory through `host`: its names, DOS names and kinds.
// Gives the negated error number of a failed listing in `error`.
DirectoryView readDirectoryView(HostFiles& host, const std::string& hostPath,
                                const DirectoryStamp& stamp, int& error);

// `directory`, a "/" unless it ends in one, and `name`.
std::string joinHostPath(std::string_view directory, std::string_view name);

}  // namespace quentar
