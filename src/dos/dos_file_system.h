#pragma once
// The DOS view of the host file system: one drive C: whose root is a host
// directory ("/" for a real run), its current directory, and 8.3 names for
// every host entry. Each host directory is read once and kept; one status
// call before every use tells whether it changed and must be read again.
// Everything reaches the host through the host seam.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/directory_view.h"
#include "dos/host_files.h"

namespace quentar {

// Where an expanded file name leads on the host.
struct HostLookup {
  enum class Status { existing, missing, directoryMissing } status = Status::existing;
  std::string path;  // for `missing`: the path to create, under the DOS name itself
  std::string directoryPath;  // the host directory that holds it
  std::string dosName;  // the name's last component; empty where the naming gives it later
  std::string hostName;  // the host name it stands for, or is to be made under
  // For `missing`: the host name it is made under instead where an entry
  // holds `hostName` already (one the directory names otherwise); empty
  // where there is no other.
  std::string takenFallback;
  // For `missing`: no view told whether it is there; only its open tells.
  bool unknown = false;
};

class DosFileSystem {
 public:
  // `hostRoot` is the root of C:; `hostCurrentDirectory` lies below it (an
  // empty one cannot be found out).
  DosFileSystem(HostFiles& host, std::string hostRoot, std::string hostCurrentDirectory);
  DosFileSystem(const DosFileSystem&) = delete;
  DosFileSystem& operator=(const DosFileSystem&) = delete;

  HostFiles& host() const { return host_; }

  // Expands a name or pattern (see name_expansion.h). Where the expansion
  // looked at the current directory, its status goes to `currentStatus`:
  // handed to the lookup that follows, it spares that one a status call.
  // `known`, where given, is that status taken a moment before for the
  // same file (a voice file's, for its dump): it is used without a call.
  std::string expand(std::string_view name, std::optional<HostStatus>* currentStatus = nullptr,
                     const std::optional<HostStatus>& known = std::nullopt);

  // The view of the directory that an expanded directory path names (the
  // part of an expanded name up to and including its last separator);
  // nullptr when there is no such directory. Valid until the next call.
  const DirectoryView* directory(std::string_view expandedDirectory,
                                 const std::optional<HostStatus>& currentStatus = std::nullopt);

  // A name of the current directory's own (see expandInAnyDirectory)
  // expanded alone, as its last component: lookUp() finds it in the current
  // directory, whose DOS names it leaves unfound. Its status goes to
  // `currentStatus` as with expand(). Nullopt where the whole expansion is
  // needed; raises as expand() would where the current directory cannot be
  // told.
  std::optional<std::string> expandOwn(std::string_view name,
                                       std::optional<HostStatus>* currentStatus = nullptr,
                                       const std::optional<HostStatus>& known = std::nullopt);
  // The whole expanded name of one that expandOwn() gave; any other as it
  // stands.
  std::string wholeName(const std::string& expanded);

  // For a pattern of the current directory's own, as expandOwn() takes
  // it: its expanded last component and the current directory's view
  // (nullptr where it cannot be read). Nullopt where the whole expansion
  // is needed.
  struct CurrentSearch {
    std::string lastComponent;
    const DirectoryView* view = nullptr;
  };
  std::optional<CurrentSearch> searchInCurrent(std::string_view pattern);

  // The host file that an expanded file name names.
  HostLookup lookUp(std::string_view expandedName,
                    const std::optional<HostStatus>& currentStatus = std::nullopt);
  // The same into `found`, in the room its texts have.
  void lookUp(std::string_view expandedName, const std::optional<HostStatus>& currentStatus,
              HostLookup& found);
  // A file was made where `lookup` found it missing: it enters the view.
  void noteCreated(const HostLookup& lookup);

  // The DOS name of a host entry named as a Unix user types it (absolute,
  // or relative to the current directory): relative to the current
  // directory where it lies below it, else from the drive. nullopt where
  // there is no such entry, or it lies outside the drive.
  struct NamedHostEntry {
    std::string dosPath;
    bool directory = false;
  };
  std::optional<NamedHostEntry> dosPathOf(std::string_view hostPath);

 private:
  const std::string& currentDirectory(std::optional<HostStatus>* currentStatus,
                                      const std::optional<HostStatus>& known = std::nullopt);
  // The current directory's status, `known` where given; raises "Device
  // unavailable" where it is no directory that can be told.
  HostStatus checkedCurrentStatus(const std::optional<HostStatus>& known);
  std::string findCurrentDosPath();
  std::optional<std::string> hostDirectory(std::string_view expandedDirectory);
  // `current`, when given, is the current directory's status found just now.
  const DirectoryView* viewOf(const std::string& hostPath,
                              const std::optional<HostStatus>& current = std::nullopt);

  HostFiles& host_;
  std::string hostRoot_;
  std::string hostCurrentDirectory_;
  // The longest expanded DOS path the current directory can have (twelve
  // characters a component and the separators between); nullopt where it
  // does not lie below the root.
  std::optional<std::size_t> longestCurrentDosPath_;
  // The current directory's DOS path, found out once: later names below it
  // or its parents are found from the host directories it was found in,
  // like handles, so that entries coming and going beside them never move
  // them to another alias.
  std::optional<std::string> currentDosPath_;
  struct Ancestor {
    std::string dosPath;  // without the drive and the root's "\"
    std::string hostPath;
  };
  std::vector<Ancestor> currentChain_;  // from the current directory up
  // The name each of them was given in its parent (by the parent's host
  // path): a reading of the parent keeps it.
  std::map<std::string, std::pair<std::string, std::string>> chainNames_;
  std::map<std::string, DirectoryView> views_;  // by host path
};

// The expanded name up to and including its last separator, and the rest.
std::string_view directoryPart(std::string_view expanded);
std::string_view lastComponent(std::string_view expanded);

}  // namespace quentar
