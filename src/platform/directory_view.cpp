/*
 * Keeps one host directory as a list of entries with an index from DOS name to position in that
 * list. readDirectoryView fills it from the host: it lists, sorts, assigns DOS names to the whole
 * list at once and then asks for the kind of each entry. The index holds positions and not
 * pointers, so it stays right when add() makes the list grow.
 */
#include "platform/directory_view.h"

#include <algorithm>

#include "platform/dos_names.h"

namespace quentar {

DirectoryView::DirectoryView(std::vector<DosEntry> entries, DirectoryStamp stamp)
    : entries_(std::move(entries)), stamp_(stamp) {
  byDosName_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) byDosName_.emplace(entries_[i].dosName, i);
}

const DosEntry* DirectoryView::find(std::string_view dosName) const {
  // DOS names are short: the key is made without the heap.
  const auto found = byDosName_.find(std::string(dosName));
  // The pointer leads into entries_, so a later add() may leave it dangling.
  return found == byDosName_.end() ? nullptr : &entries_[found->second];
}

void DirectoryView::add(DosEntry entry) {
  // The size before the push is the new entry's position. A DOS name already held leaves the view
  // as it was.
  if (!byDosName_.emplace(entry.dosName, entries_.size()).second) return;
  entries_.push_back(std::move(entry));
}

std::string joinHostPath(std::string_view directory, std::string_view name) {
  std::string out(directory);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

DirectoryView readDirectoryView(HostFiles& host, const std::string& hostPath,
                                const DirectoryStamp& stamp, int& error) {
  std::vector<std::string> hostNames;
  error = host.listDirectory(hostPath, hostNames);
  if (error < 0) return {};
  std::sort(hostNames.begin(), hostNames.end());
  std::vector<std::string> dosNames = assignDosNames(hostNames);
  std::vector<DosEntry> entries(hostNames.size());
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    HostStatus status;
    // The path is built before the names are moved from below. An entry whose status cannot be
    // read stays in the view, with both kind flags false.
    const bool known = host.statusOf(joinHostPath(hostPath, hostNames[i]), status, true) == 0;
    entries[i] = {std::move(dosNames[i]), std::move(hostNames[i]),
                  known && status.kind == HostStatus::Kind::regular,
                  known && status.kind == HostStatus::Kind::directory};
  }
  return DirectoryView(std::move(entries), stamp);
}

}  // namespace quentar
