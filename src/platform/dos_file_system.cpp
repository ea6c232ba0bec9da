/*
 * Translates between DOS paths and host paths by reading the host's directories. expand()
 * completes a name with the current directory's DOS path, which tellCurrentDirectory finds by
 * walking down from the root and which is then kept. The way back goes through hostDirectory,
 * which resolves an expanded path one component at a time with findHostEntry; listDirectory and
 * hostName build on it. Apart from that one kept path nothing is cached, so each lookup reads the
 * file system anew.
 */
#include "platform/dos_file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "failure/failure.h"
#include "platform/dos_names.h"
#include "platform/name_expansion.h"

namespace quentar {
namespace {

// The names in a host directory, in ascending byte order.
std::optional<std::vector<std::string>> hostNamesIn(const std::string& hostPath) {
  // The deleter closes the directory on each way out; for a null pointer it is not called.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(hostPath.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  std::vector<std::string> hostNames;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") hostNames.emplace_back(name);
  }
  // readdir gives no fixed order. Sorting makes the input of assignDosNames depend on the names
  // alone, so the same set of names is handed over the same way each time.
  std::sort(hostNames.begin(), hostNames.end());
  return hostNames;
}

std::string joinHost(const std::string& directory, std::string_view name) {
  std::string out = directory;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

std::optional<std::vector<DosEntry>> listHostDirectory(const std::string& hostPath) {
  const auto hostNames = hostNamesIn(hostPath);
  if (!hostNames) return std::nullopt;
  // The DOS names are assigned over the complete list, as one entry's alias can depend on its
  // neighbours.
  const std::vector<std::string> dosNames = assignDosNames(*hostNames);
  std::vector<DosEntry> entries(hostNames->size());
  for (std::size_t i = 0; i < hostNames->size(); ++i) {
    struct stat info {};
    // stat follows links, so a link to a file counts as a file. A broken link fails here and stays
    // listed as neither file nor directory.
    const bool known = ::stat(joinHost(hostPath, (*hostNames)[i]).c_str(), &info) == 0;
    entries[i] = {dosNames[i], (*hostNames)[i], known && S_ISREG(info.st_mode),
                  known && S_ISDIR(info.st_mode)};
  }
  return entries;
}

// The host name of the entry whose DOS name is `dosName`. A host name that
// is a valid DOS name as it stands is its own DOS name, so it is found
// without reading the whole directory.
std::optional<std::string> findHostEntry(const std::string& hostDirectory, std::string_view dosName) {
  struct stat info {};
  // lstat does not follow links, so a link whose target is gone is still found as an entry.
  if (isValidDosName(dosName) && ::lstat(joinHost(hostDirectory, dosName).c_str(), &info) == 0) {
    return std::string(dosName);
  }
  const auto hostNames = hostNamesIn(hostDirectory);
  if (!hostNames) return std::nullopt;
  const std::vector<std::string> dosNames = assignDosNames(*hostNames);
  // The slow way, for host names that differ from their DOS names: BIRD.VOC finds bird.voc here.
  for (std::size_t i = 0; i < dosNames.size(); ++i) {
    if (dosNames[i] == dosName) return (*hostNames)[i];
  }
  return std::nullopt;
}

bool isDirectory(const std::string& hostPath) {
  struct stat info {};
  return ::stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string_view directoryPart(std::string_view expanded) {
  // Either separator ends the directory: "C:\SUB\X" gives "C:\SUB\", and lastComponent gives "X".
  // Without a separator this part is empty and the whole text is the last component.
  const auto last = expanded.find_last_of("\\/");
  return last == std::string_view::npos ? std::string_view() : expanded.substr(0, last + 1);
}

std::string_view lastComponent(std::string_view expanded) {
  return expanded.substr(directoryPart(expanded).size());
}

DosFileSystem::DosFileSystem(std::string hostRoot, std::string hostCurrentDirectory)
    : hostRoot_(std::move(hostRoot)), hostCurrentDirectory_(std::move(hostCurrentDirectory)) {}

DosFileSystem DosFileSystem::forThisProcess() {
  // With a null buffer getcwd allocates the text itself, hence free as the deleter. On failure the
  // directory is left empty, which currentDirectory() refuses.
  std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), ::free);
  return DosFileSystem("/", cwd ? std::string(cwd.get()) : std::string());
}

std::string DosFileSystem::expand(std::string_view name) const {
  // The current directory is passed as a call, so its failure is raised only if the expansion asks
  // for it.
  return expandName(name, [this] { return currentDirectory(); });
}

std::string DosFileSystem::currentDirectory() const {
  struct stat info {};
  // Checked on each call, before the kept path is used, so a directory removed later is still
  // refused.
  if (hostCurrentDirectory_.empty() || ::stat(hostCurrentDirectory_.c_str(), &info) != 0 ||
      !S_ISDIR(info.st_mode)) {
    raiseFailure(kDeviceUnavailable);
  }
  if (!currentDosPath_) currentDosPath_ = tellCurrentDirectory();
  return *currentDosPath_;
}

// Gives the path without drive or leading separator: "My Sounds/lower" below the root becomes
// "MYSOUN~1\LOWER", and the root itself an empty string.
std::string DosFileSystem::tellCurrentDirectory() const {
  std::string_view rest = hostCurrentDirectory_;
  const std::string_view root = hostRoot_;
  if (rest.empty() || rest.substr(0, root.size()) != root) raiseFailure(kDeviceUnavailable);
  rest.remove_prefix(root.size());
  std::string host = hostRoot_;
  std::string dos;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Arises from doubled slashes, and from the slash left in front when the root does not end in
    // one.
    if (component.empty()) continue;
    const auto entries = listHostDirectory(host);
    if (!entries) raiseFailure(kDeviceUnavailable);
    // Compared by exact host name, since this path comes from the host; the DOS name is what gets
    // added to the result.
    const auto found = std::find_if(entries->begin(), entries->end(),
                                    [&](const DosEntry& e) { return e.hostName == component; });
    if (found == entries->end() || !found->directory) raiseFailure(kDeviceUnavailable);
    if (!dos.empty()) dos += '\\';
    dos += found->dosName;
    host = joinHost(host, component);
  }
  return dos;
}

std::optional<std::string> DosFileSystem::hostDirectory(std::string_view expandedDirectory) const {
  // Skip the drive and the root's separator.
  std::string_view rest = expandedDirectory.substr(std::min<std::size_t>(3, expandedDirectory.size()));
  std::string host = hostRoot_;
  // Not set until a name has needed the current directory. It is empty when that is the root,
  // where the walk starts anyway.
  if (currentDosPath_ && !currentDosPath_->empty()) {
    const std::string& current = *currentDosPath_;
    // The separator must follow directly, or a current directory SOUNDS would also match SOUNDS2\.
    // With MYSOUN~1\LOWER as current, "MYSOUN~1\LOWER\SUB\" starts at the host's current directory
    // and leaves "SUB\" to resolve.
    if (rest.substr(0, current.size()) == current && rest.size() > current.size() &&
        isSeparator(rest[current.size()])) {
      host = hostCurrentDirectory_;
      rest.remove_prefix(current.size() + 1);
    }
  }
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    const std::string_view component = rest.substr(0, end);
    // The separator goes with its component; the minimum keeps the cut inside the text when the
    // last component has none.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const auto entry = findHostEntry(host, component);
    if (!entry) return std::nullopt;
    host = joinHost(host, *entry);
    // A file in the middle of a path ends the walk just as a missing entry does.
    if (!isDirectory(host)) return std::nullopt;
  }
  return host;
}

std::optional<std::vector<DosEntry>> DosFileSystem::listDirectory(
    std::string_view expandedDirectory) const {
  const auto host = hostDirectory(expandedDirectory);
  if (!host) return std::nullopt;
  return listHostDirectory(*host);
}

HostName DosFileSystem::hostName(std::string_view expandedName) const {
  const auto directory = hostDirectory(directoryPart(expandedName));
  if (!directory) return {HostName::Status::directoryMissing, {}};
  const std::string_view name = lastComponent(expandedName);
  // The kind is not looked at: a directory or a broken link of that name also counts as existing.
  if (const auto entry = findHostEntry(*directory, name)) {
    return {HostName::Status::existing, joinHost(*directory, *entry)};
  }
  // The directory part keeps its host spelling and the new file takes the DOS name: NEW.SDS in
  // "Sub Dir".
  return {HostName::Status::missing, joinHost(*directory, name)};
}

}  // namespace quentar
