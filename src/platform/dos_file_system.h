#pragma once
// The DOS view of the host file system: one drive C: whose root is a host
// directory ("/" for a real run), its current directory, and 8.3 names for
// every host entry. Tests point it at a temporary directory.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quentar {

struct DosEntry {
  std::string dosName;
  std::string hostName;
  bool regularFile = false;  // a regular file, or a link to one
  bool directory = false;    // a directory, or a link to one
};

// Where an expanded name leads on the host.
struct HostName {
  enum class Status { existing, missing, directoryMissing } status = Status::existing;
  std::string path;  // for `missing`: the path to create, under the DOS name itself
};

class DosFileSystem {
 public:
  // `hostRoot` is the root of C:; `hostCurrentDirectory` lies below it (an
  // empty one cannot be told).
  DosFileSystem(std::string hostRoot, std::string hostCurrentDirectory);
  // The host's root and this process's working directory.
  static DosFileSystem forThisProcess();

  // Expands a name or pattern (see name_expansion.h).
  std::string expand(std::string_view name) const;

  // The entries of the directory that an expanded directory path names (the
  // part of an expanded name up to and including its last separator), in
  // ascending byte order of host names; nullopt when there is no such directory.
  std::optional<std::vector<DosEntry>> listDirectory(std::string_view expandedDirectory) const;

  // The host file that an expanded file name names.
  HostName hostName(std::string_view expandedName) const;

 private:
  std::string currentDirectory() const;
  std::string tellCurrentDirectory() const;
  std::optional<std::string> hostDirectory(std::string_view expandedDirectory) const;

  std::string hostRoot_;
  std::string hostCurrentDirectory_;
  // The current directory's DOS path, told once: later names below it are
  // found from the host's current directory, like a handle, so that entries
  // coming and going beside it never move it to another alias.
  mutable std::optional<std::string> currentDosPath_;
};

// The expanded name up to and including its last separator, and the rest.
std::string_view directoryPart(std::string_view expanded);
std::string_view lastComponent(std::string_view expanded);

}  // namespace quentar
