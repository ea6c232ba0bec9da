#pragma once
// A host held in memory, for tests: directories, files, symbolic and hard
// links, and faults on demand. A chosen call fails with a chosen error, a
// write takes only part of what it is given, or the disk holds only so many
// bytes in all.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/host_files.h"

namespace quentar::testing {

enum class HostCall { open, read, write, truncate, statusOfHandle, close, status, list, remove, count };

class MemoryHostFiles : public HostFiles {
 public:
  MemoryHostFiles();

  // Building the host; parent directories are made as needed.
  void addDirectory(const std::string& path);
  void addFile(const std::string& path, const std::string& content);
  void addSymbolicLink(const std::string& path, const std::string& target);
  void addHardLink(const std::string& path, const std::string& existing);
  void setWorkingDirectory(const std::string& path) { workingDirectory_ = path; }
  // Without write access, as a file the user may not write to.
  void makeReadOnly(const std::string& path);
  // A first-in first-out special file.
  void addFifo(const std::string& path);
  // A socket: opening it fails with ENXIO.
  void addSocket(const std::string& path);
  // The flags of the last open, and whether it could write.
  int lastOpenFlags() const { return lastOpenFlags_; }
  // Renames, replacing what `to` named.
  void rename(const std::string& from, const std::string& to);
  // As a file system that keeps no birth times: entries are ordered by
  // their inode numbers, which `reuseInodes` hands out from the top down.
  void keepNoBirthTimes(bool reuseInodes = false) {
    birthTimes_ = false;
    if (reuseInodes) inodeStep_ = -1, nextInode_ = 1000000;
  }

  // The content of the file at `path` (links followed), or nullopt.
  std::optional<std::string> content(const std::string& path) const;
  bool exists(const std::string& path) const { return nodes_.count(path) > 0; }

  // The nth call of `call` from now on (1 the next one) fails with `error`.
  void failCall(HostCall call, int error, int nth = 1);
  // Just before the nth call of `call` from now on, `change` runs: another
  // program at work between two of the run's calls.
  void beforeCall(HostCall call, std::function<void()> change, int nth = 1) {
    changes_.push_back({call, nth, std::move(change)});
  }
  // The nth write from now on takes only `bytes` of what it is given.
  void shortWrite(std::size_t bytes, int nth = 1);
  // The disk holds `bytes` of file content in all: a write beyond takes
  // what fits, and the next one fails with ENOSPC.
  void limitSpace(std::size_t bytes) { space_ = bytes; }
  // Byte `offset` of every file cannot be read (`call` read) or written
  // (write): a transfer across it takes the bytes before it, one that
  // starts there fails with `error`.
  void failAtOffset(HostCall call, std::int64_t offset, int error) {
    (call == HostCall::read ? readFault_ : writeFault_) = OffsetFault{offset, error};
  }
  // How many calls of `call` were made.
  int calls(HostCall call) const { return calls_[static_cast<std::size_t>(call)]; }
  int openHandles() const { return static_cast<int>(handles_.size()); }

  int openFile(const std::string& path, int flags) override;
  long readAt(int handle, std::span<char> target, std::int64_t offset) override;
  long writeAt(int handle, std::span<const char> source, std::int64_t offset) override;
  int truncateFile(int handle, std::int64_t length) override;
  int statusOfHandle(int handle, HostStatus& status) override;
  int closeFile(int handle) override;
  int statusOf(const std::string& path, HostStatus& status, bool followLinks) override;
  // A directory's handle names it by its path.
  int openDirectory(const std::string& path) override;
  void closeDirectory(int directory) override { directories_.erase(directory); }
  int statusAt(int directory, const std::string& name, HostStatus& status, bool followLinks) override;
  int openDirectories() const { return static_cast<int>(directories_.size()); }
  int listDirectory(const std::string& path, HostListing& listing) override;
  int removeEntry(const std::string& path) override;
  std::string workingDirectory() override { return workingDirectory_; }

 private:
  struct Node {
    HostStatus::Kind kind = HostStatus::Kind::regular;
    std::string content;  // a file's bytes, or a link's target
    std::uint64_t inode = 0;
    std::uint64_t links = 1;
    std::int64_t changed = 0;
    std::int64_t born = 0;
    bool writable = true;
    bool socket = false;
  };
  std::map<int, std::string> directories_;
  struct Handle {
    std::shared_ptr<Node> node;
    bool readable = false;
    bool writable = false;
  };
  struct OffsetFault {
    std::int64_t offset;
    int error;
  };
  // How much of a transfer of `size` bytes at `offset` a fault lets through;
  // -error when it lets nothing through.
  static long throughFault(const std::optional<OffsetFault>& fault, std::int64_t offset, std::size_t size);
  struct Fault {
    HostCall call;
    int countdown;
    int error;
    std::size_t takes;  // for a short write
  };

  // The fault due for this call, if any: an error, or a short write.
  std::optional<Fault> dueFault(HostCall call);
  std::shared_ptr<Node> resolve(const std::string& path, bool followLinks) const;
  std::shared_ptr<Node> makeNode(const std::string& path, HostStatus::Kind kind);
  HostStatus describe(const Node& node) const;
  void touchParent(const std::string& path);
  std::size_t usedSpace() const;

  std::map<std::string, std::shared_ptr<Node>> nodes_;
  std::map<int, Handle> handles_;
  std::vector<Fault> faults_;
  struct Change {
    HostCall call;
    int countdown;
    std::function<void()> change;
  };
  std::vector<Change> changes_;
  std::array<int, static_cast<std::size_t>(HostCall::count)> calls_{};
  std::optional<std::size_t> space_;
  std::optional<OffsetFault> readFault_;
  std::optional<OffsetFault> writeFault_;
  std::string workingDirectory_ = "/";
  std::uint64_t nextInode_ = 1;
  std::int64_t inodeStep_ = 1;
  bool birthTimes_ = true;
  std::int64_t clock_ = 0;
  int nextHandle_ = 3;
  int lastOpenFlags_ = 0;
};

}  // namespace quentar::testing
