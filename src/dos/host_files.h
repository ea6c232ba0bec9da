#pragma once
// The host seam: every call the program makes on the host's files and
// directories. The program runs on PosixHostFiles; tests put an in-memory
// host with chosen faults in its place.
//
// Each call gives a result of 0 or more on success, or the system's error
// number negated (-ENOSPC). Calls are made once: retrying after EINTR is the
// caller's business.

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/name_text.h"
#include "dos/page_vector.h"

namespace quentar {

struct HostStatus {
  enum class Kind : std::uint8_t { regular, directory, symbolicLink, other } kind = Kind::other;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 0;
  std::int64_t size = 0;
  // The last modification (for a directory: of its entries).
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  // When the entry was made, where the file system keeps that.
  bool hasBirth = false;
  std::int64_t birthSeconds = 0;
  std::int64_t birthNanoseconds = 0;
};

// A directory's names as a listing tells them, with what it tells of each;
// the names themselves kept end to end.
struct HostListing {
  struct Entry {
    std::uint32_t nameOffset = 0;
    std::uint16_t nameSize = 0;
    // The entry's own kind (a link's target is not told); `kindKnown` false
    // where the file system tells none.
    HostStatus::Kind kind = HostStatus::Kind::other;
    bool kindKnown = false;

    NameRef name() const { return {nameOffset, nameSize}; }
  };
  NameText names;
  PageVector<Entry> entries;

  // A name longer than NameText::kLongest is left out: no file system has one.
  void add(std::string_view name, HostStatus::Kind kind, bool kindKnown) {
    if (name.size() > NameText::kLongest) return;
    const NameRef ref = names.add(name);
    entries.push_back({ref.offset, ref.size, kind, kindKnown});
  }
  std::string_view nameOf(std::size_t i) const { return names[entries[i].name()]; }
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // `flags` as for open(2): O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT,
  // O_EXCL, O_NOFOLLOW as needed; a new file gets mode 0666 less the umask.
  // Gives the new handle.
  virtual int openFile(const std::string& path, int flags) = 0;
  // Gives the number of bytes transferred.
  virtual long readAt(int handle, std::span<char> target, std::int64_t offset) = 0;
  virtual long writeAt(int handle, std::span<const char> source, std::int64_t offset) = 0;
  virtual int truncateFile(int handle, std::int64_t length) = 0;
  virtual int statusOfHandle(int handle, HostStatus& status) = 0;
  // The handle is gone afterwards, whatever the result.
  virtual int closeFile(int handle) = 0;

  // `followLinks` false describes a symbolic link itself.
  virtual int statusOf(const std::string& path, HostStatus& status, bool followLinks) = 0;
  // A handle on a directory, for the status of its entries by name; gone
  // with closeDirectory. Gives the handle.
  virtual int openDirectory(const std::string& path) = 0;
  virtual void closeDirectory(int directory) = 0;
  // The status of the entry `name` of the directory open as `directory`.
  virtual int statusAt(int directory, const std::string& name, HostStatus& status, bool followLinks) = 0;
  // The names in a directory, "." and ".." left out, in no particular order.
  // `listing` is empty before the call.
  virtual int listDirectory(const std::string& path, HostListing& listing) = 0;
  virtual int removeEntry(const std::string& path) = 0;
  // The process's working directory; empty when it cannot be found out.
  virtual std::string workingDirectory() = 0;
};

class PosixHostFiles : public HostFiles {
 public:
  PosixHostFiles() = default;
  ~PosixHostFiles() override;
  PosixHostFiles(const PosixHostFiles&) = delete;
  PosixHostFiles& operator=(const PosixHostFiles&) = delete;

  int openFile(const std::string& path, int flags) override;
  long readAt(int handle, std::span<char> target, std::int64_t offset) override;
  long writeAt(int handle, std::span<const char> source, std::int64_t offset) override;
  int truncateFile(int handle, std::int64_t length) override;
  int statusOfHandle(int handle, HostStatus& status) override;
  int closeFile(int handle) override;
  int statusOf(const std::string& path, HostStatus& status, bool followLinks) override;
  int openDirectory(const std::string& path) override;
  void closeDirectory(int directory) override;
  int statusAt(int directory, const std::string& name, HostStatus& status, bool followLinks) override;
  int listDirectory(const std::string& path, HostListing& listing) override;
  int removeEntry(const std::string& path) override;
  // Also the directory that later paths below it are reached from.
  std::string workingDirectory() override;

 private:
  // A path below the working directory told last, as a path from the
  // directory the process stands in: the system walks only the rest of
  // it, and should that directory be renamed meanwhile, the names in it
  // still reach its files.
  const char* reached(const std::string& path) const;

  std::string workingDirectory_;
  // A handle on the directory the process stands in, for its status
  // without a walk; -1 where it cannot be opened.
  int here_ = -1;
};

}  // namespace quentar
