#include "dos/dos_file_system.h"

#include <algorithm>
#include <utility>

#include "dos/name_expansion.h"
#include "failure/failure.h"

namespace quentar {

std::string_view directoryPart(std::string_view expanded) {
  // Up to the last separator, found from the end (a search for any of a set
  // looks the set up again at every character).
  std::size_t end = expanded.size();
  while (end > 0 && !isSeparator(expanded[end - 1])) --end;
  return expanded.substr(0, end);
}

std::string_view lastComponent(std::string_view expanded) {
  return expanded.substr(directoryPart(expanded).size());
}

DosFileSystem::DosFileSystem(HostFiles& host, std::string hostRoot, std::string hostCurrentDirectory)
    : host_(host), hostRoot_(std::move(hostRoot)), hostCurrentDirectory_(std::move(hostCurrentDirectory)) {
  const std::string_view root = hostRoot_;
  std::string_view rest = hostCurrentDirectory_;
  if (rest.empty() || rest.substr(0, root.size()) != root) return;
  rest.remove_prefix(root.size());
  std::size_t components = 0;
  for (std::size_t at = 0; at < rest.size();) {
    const std::size_t slash = std::min(rest.find('/', at), rest.size());
    if (slash > at) ++components;
    at = slash + 1;
  }
  longestCurrentDosPath_ = components == 0 ? 0 : components * 13 - 1;
}

std::string DosFileSystem::expand(std::string_view name, std::optional<HostStatus>* currentStatus,
                                  const std::optional<HostStatus>& known) {
  if (currentStatus) currentStatus->reset();
  return expandName(name, [this, currentStatus, &known]() -> const std::string& {
    return currentDirectory(currentStatus, known);
  });
}

const DirectoryView* DosFileSystem::viewOf(const std::string& hostPath,
                                           const std::optional<HostStatus>& current) {
  HostStatus status;
  bool isDirectory = true;
  if (current && hostPath == hostCurrentDirectory_) {
    status = *current;
  } else {
    isDirectory = host_.statusOf(hostPath, status, true) == 0 && status.kind == HostStatus::Kind::directory;
  }
  const auto kept = views_.find(hostPath);
  if (!isDirectory) {
    if (kept != views_.end()) kept->second.forget();
    return nullptr;
  }
  const DirectoryStamp stamp = DirectoryStamp::of(status);
  if (kept != views_.end() && kept->second.stamp() == stamp) return &kept->second;
  // The names given in the directory so far stay with their entries.
  DosNameBook seed;
  if (const auto named = chainNames_.find(hostPath); kept == views_.end() && named != chainNames_.end()) {
    seed.add(named->second.first, DosName(named->second.second));
  }
  int error = 0;
  DirectoryView view =
      readDirectoryView(host_, hostPath, stamp, error, kept != views_.end() ? kept->second.book() : seed);
  if (error < 0) {
    // What was given stays given, should the directory come back.
    if (kept != views_.end()) kept->second.forget();
    return nullptr;
  }
  return &(views_[hostPath] = std::move(view));
}

std::optional<std::string> DosFileSystem::expandOwn(std::string_view name,
                                                    std::optional<HostStatus>* currentStatus,
                                                    const std::optional<HostStatus>& known) {
  if (currentStatus) currentStatus->reset();
  if (!longestCurrentDosPath_) return std::nullopt;  // expand() raises
  std::optional<std::string> last = expandInAnyDirectory(name, *longestCurrentDosPath_);
  if (!last) return std::nullopt;
  const HostStatus status = checkedCurrentStatus(known);
  if (currentStatus) *currentStatus = status;
  return last;
}

std::string DosFileSystem::wholeName(const std::string& expanded) {
  if (expanded.empty() || !directoryPart(expanded).empty()) return expanded;
  try {
    return expand(expanded);
  } catch (const Failure&) {
    return expanded;  // the current directory cannot be named: its name alone
  }
}

std::optional<DosFileSystem::CurrentSearch> DosFileSystem::searchInCurrent(std::string_view pattern) {
  std::optional<HostStatus> status;
  std::optional<std::string> last = expandOwn(pattern, &status);
  if (!last) return std::nullopt;
  return CurrentSearch{std::move(*last), viewOf(hostCurrentDirectory_, status)};
}

const std::string& DosFileSystem::currentDirectory(std::optional<HostStatus>* currentStatus,
                                                   const std::optional<HostStatus>& known) {
  const HostStatus status = checkedCurrentStatus(known);
  if (!currentDosPath_) currentDosPath_ = findCurrentDosPath();
  if (currentStatus) *currentStatus = status;
  return *currentDosPath_;
}

HostStatus DosFileSystem::checkedCurrentStatus(const std::optional<HostStatus>& known) {
  HostStatus status;
  if (known) status = *known;
  if (hostCurrentDirectory_.empty() || (!known && host_.statusOf(hostCurrentDirectory_, status, true) != 0) ||
      status.kind != HostStatus::Kind::directory) {
    raiseFailure(kDeviceUnavailable);
  }
  return status;
}

std::string DosFileSystem::findCurrentDosPath() {
  std::string_view rest = hostCurrentDirectory_;
  const std::string_view root = hostRoot_;
  if (rest.empty() || rest.substr(0, root.size()) != root) raiseFailure(kDeviceUnavailable);
  rest.remove_prefix(root.size());
  std::string host = hostRoot_;
  std::string dos;
  std::vector<Ancestor> chain;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (component.empty()) continue;
    // Only the entries that compete for the component's name are looked
    // at: naming the current directory costs at most one listing of each
    // parent, none for a short valid name.
    const std::optional<NamedEntry> found = nameOneEntry(host_, host, component);
    if (!found || !found->directory) raiseFailure(kDeviceUnavailable);
    chainNames_[host] = {std::string(component), found->dosName};
    if (!dos.empty()) dos += '\\';
    dos += found->dosName;
    host = joinHostPath(host, component);
    chain.push_back({dos, host});
  }
  currentChain_.assign(chain.rbegin(), chain.rend());
  return dos;
}

std::optional<std::string> DosFileSystem::hostDirectory(std::string_view expandedDirectory) {
  // The directory part of a name that expandOwn() expanded alone.
  if (expandedDirectory.empty()) return hostCurrentDirectory_;
  // Skip the drive and the root's separator.
  std::string_view rest = expandedDirectory.substr(std::min<std::size_t>(3, expandedDirectory.size()));
  std::string host = hostRoot_;
  // The deepest of the current directory and its parents that the path
  // goes through.
  for (const Ancestor& ancestor : currentChain_) {
    const std::string& dos = ancestor.dosPath;
    if (rest.substr(0, dos.size()) == dos && rest.size() > dos.size() && isSeparator(rest[dos.size()])) {
      host = ancestor.hostPath;
      rest.remove_prefix(dos.size() + 1);
      break;
    }
  }
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    const std::string_view component = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const DirectoryView* view = viewOf(host);
    const auto entry = view ? view->find(component) : std::nullopt;
    if (!entry || !entry->directory) return std::nullopt;
    host = joinHostPath(host, entry->hostName);
  }
  return host;
}

const DirectoryView* DosFileSystem::directory(std::string_view expandedDirectory,
                                              const std::optional<HostStatus>& currentStatus) {
  const auto host = hostDirectory(expandedDirectory);
  return host ? viewOf(*host, currentStatus) : nullptr;
}

HostLookup DosFileSystem::lookUp(std::string_view expandedName,
                                 const std::optional<HostStatus>& currentStatus) {
  HostLookup found;
  lookUp(expandedName, currentStatus, found);
  return found;
}

void DosFileSystem::lookUp(std::string_view expandedName, const std::optional<HostStatus>& currentStatus,
                           HostLookup& found) {
  const auto missingDirectory = [&found] {
    found.status = HostLookup::Status::directoryMissing;
    found.path.clear();
    found.directoryPath.clear();
    found.dosName.clear();
    found.hostName.clear();
    found.takenFallback.clear();
    found.unknown = false;
  };
  // A name of the current directory's own is there, with no copy of its path.
  const std::string_view directoryName = directoryPart(expandedName);
  std::optional<std::string> other;
  if (!directoryName.empty()) {
    other = hostDirectory(directoryName);
    if (!other) return missingDirectory();
  }
  const std::string& directory = other ? *other : hostCurrentDirectory_;
  const std::string_view dosName = expandedName.substr(directoryName.size());
  const DirectoryView* view = viewOf(directory, currentStatus);
  if (!view) return missingDirectory();
  found.directoryPath.assign(directory);
  found.dosName.assign(dosName);
  found.takenFallback.clear();
  found.unknown = false;
  if (const auto entry = view->find(dosName)) {
    found.status = HostLookup::Status::existing;
    joinHostPath(found.path, directory, entry->hostName);
    found.hostName.assign(entry->hostName);
    return;
  }
  // A new file of an alias base takes its host base's name, unless the host
  // has an entry of that name already (then its DOS name would be another):
  // then it takes its DOS name.
  found.status = HostLookup::Status::missing;
  found.hostName = hostNameForNew(dosName, view->hostBaseOf(dosBaseOf(dosName)));
  if (found.hostName != dosName) found.takenFallback.assign(dosName);
  joinHostPath(found.path, directory, found.hostName);
}

void DosFileSystem::noteCreated(const HostLookup& lookup) {
  const auto kept = views_.find(lookup.directoryPath);
  if (kept == views_.end()) return;
  if (lookup.dosName.empty()) {
    // A name the directory's naming gives when it is read again.
    kept->second.forget();
    return;
  }
  kept->second.add(lookup.dosName, lookup.hostName, DirectoryView::kRegularFile);
  HostStatus status;
  if (host_.statusOf(lookup.directoryPath, status, true) != 0) {
    kept->second.forget();
    return;
  }
  // The stamp now includes this run's own change; a change by another
  // program in the same tick of the host's clock goes unseen until the
  // directory changes again.
  kept->second.restamp(DirectoryStamp::of(status));
}

namespace {

// The components of an absolute host path, "." and ".." taken as written.
std::vector<std::string> componentsOf(std::string_view path) {
  std::vector<std::string> out;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view component = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.emplace_back(component);
  }
  return out;
}

}  // namespace

std::optional<DosFileSystem::NamedHostEntry> DosFileSystem::dosPathOf(std::string_view hostPath) {
  if (hostPath.empty()) return std::nullopt;
  // Names below the current directory start from its own.
  if (!currentDosPath_) currentDirectory(nullptr);
  const std::vector<std::string> path = componentsOf(
      hostPath.front() == '/' ? std::string(hostPath) : hostCurrentDirectory_ + "/" + std::string(hostPath));
  const std::vector<std::string> root = componentsOf(hostRoot_);
  if (path.size() < root.size() || !std::equal(root.begin(), root.end(), path.begin())) return std::nullopt;
  if (path.size() == root.size()) return NamedHostEntry{"C:\\", true};
  // From the deepest of the current directory and its parents on the way,
  // whose names stand already.
  std::string host = hostRoot_;
  std::string dos;
  std::size_t next = root.size();
  for (const Ancestor& ancestor : currentChain_) {
    const std::vector<std::string> at = componentsOf(ancestor.hostPath);
    if (at.size() < path.size() && std::equal(at.begin(), at.end(), path.begin())) {
      host = ancestor.hostPath;
      dos = ancestor.dosPath;
      next = at.size();
      break;
    }
  }
  for (; next < path.size(); ++next) {
    const DirectoryView* view = viewOf(host);
    if (!view) return std::nullopt;
    const auto entry = view->findHost(path[next]);
    if (!entry) return std::nullopt;
    if (!dos.empty()) dos += '\\';
    dos += entry->dosName;
    if (next + 1 == path.size()) {
      // Below the current directory: as a name typed there would give it.
      if (currentDosPath_) {
        const std::string& current = *currentDosPath_;
        if (current.empty()) return NamedHostEntry{dos, entry->directory};
        if (dos.size() > current.size() && dos.compare(0, current.size(), current) == 0 &&
            dos[current.size()] == '\\') {
          return NamedHostEntry{dos.substr(current.size() + 1), entry->directory};
        }
      }
      return NamedHostEntry{"C:\\" + dos, entry->directory};
    }
    if (!entry->directory) return std::nullopt;
    host = joinHostPath(host, entry->hostName);
  }
  return std::nullopt;
}

}  // namespace quentar
