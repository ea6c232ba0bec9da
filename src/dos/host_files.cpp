/*
 * Makes the program's file and directory calls on Linux and turns a failure into the negated error
 * number. Paths pass through reached, which shortens those at or below the directory last told by
 * workingDirectory to relative ones. The shortened paths count on the process still standing
 * there, so after a change of directory workingDirectory has to be called again before such paths
 * are used. Status comes from statx or stat and is laid out as one HostStatus by the describe
 * overloads.
 */
#include "dos/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace quentar {
namespace {

// Takes the system call's value directly, so that errno is read before another call can change it.
// An open that fails with ENOENT (2) gives -2; a handle of 3 comes back as 3.
int result(int value) { return value < 0 ? -errno : value; }
long result(ssize_t value) { return value < 0 ? -errno : static_cast<long>(value); }

HostStatus::Kind kindOf(mode_t mode) {
  using Kind = HostStatus::Kind;
  return S_ISREG(mode)   ? Kind::regular
         : S_ISDIR(mode) ? Kind::directory
         : S_ISLNK(mode) ? Kind::symbolicLink
                         : Kind::other;
}

void describe(const struct stat& info, HostStatus& status) {
  // Clears what an earlier use left, a birth time above all: stat tells none.
  status = {};
  status.kind = kindOf(info.st_mode);
  status.device = info.st_dev;
  status.inode = info.st_ino;
  status.links = info.st_nlink;
  status.size = info.st_size;
  status.modifiedSeconds = info.st_mtim.tv_sec;
  status.modifiedNanoseconds = info.st_mtim.tv_nsec;
}

void describe(const struct statx& info, HostStatus& status) {
  status = {};
  status.kind = kindOf(info.stx_mode);
  // Joined into one number so that it compares with the st_dev of the other overload.
  status.device = makedev(info.stx_dev_major, info.stx_dev_minor);
  status.inode = info.stx_ino;
  status.links = info.stx_nlink;
  status.size = static_cast<std::int64_t>(info.stx_size);
  status.modifiedSeconds = info.stx_mtime.tv_sec;
  status.modifiedNanoseconds = info.stx_mtime.tv_nsec;
  // Asking for the birth time does not ensure it: the mask tells whether it was filled in.
  status.hasBirth = (info.stx_mask & STATX_BTIME) != 0;
  if (status.hasBirth) {
    status.birthSeconds = info.stx_btime.tv_sec;
    status.birthNanoseconds = info.stx_btime.tv_nsec;
  }
}

}  // namespace

int PosixHostFiles::openFile(const std::string& path, int flags) {
  // The mode counts only where the flags create a file. O_CLOEXEC keeps the handle out of programs
  // started by exec.
  return result(::open(reached(path), flags | O_CLOEXEC, 0666));
}

long PosixHostFiles::readAt(int handle, std::span<char> target, std::int64_t offset) {
  // Reads at the given offset without moving the handle's own position. Fewer bytes than asked may
  // come back, and 0 at the end of the file.
  return result(::pread(handle, target.data(), target.size(), static_cast<off_t>(offset)));
}

long PosixHostFiles::writeAt(int handle, std::span<const char> source, std::int64_t offset) {
  // May write less than the whole source; the caller has to look at the count.
  return result(::pwrite(handle, source.data(), source.size(), static_cast<off_t>(offset)));
}

int PosixHostFiles::truncateFile(int handle, std::int64_t length) {
  return result(::ftruncate(handle, static_cast<off_t>(length)));
}

int PosixHostFiles::statusOfHandle(int handle, HostStatus& status) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return -errno;
  describe(info, status);
  return 0;
}

int PosixHostFiles::closeFile(int handle) {
  // Linux releases the handle even when close reports an error, EINTR
  // included: it is never closed twice.
  return result(::close(handle));
}

namespace {

// statx tells the birth time where the file system keeps one; a system
// without it gets stat.
int statusIn(int directory, const char* path, HostStatus& status, bool followLinks, int extraFlags = 0) {
  struct statx extended {};
  const int flags = (followLinks ? 0 : AT_SYMLINK_NOFOLLOW) | extraFlags;
  if (::statx(directory, path, flags, STATX_BASIC_STATS | STATX_BTIME, &extended) == 0) {
    describe(extended, status);
    return 0;
  }
  // Only a missing system call leads to stat; other errors, such as a name not found, are the
  // answer.
  if (errno != ENOSYS) return -errno;
  struct stat info {};
  if (::fstatat(directory, path, &info, flags) != 0) return -errno;
  describe(info, status);
  return 0;
}

}  // namespace

PosixHostFiles::~PosixHostFiles() {
  // Handles given out by openFile and openDirectory are not tracked here: their callers close
  // them.
  if (here_ >= 0) ::close(here_);
}

int PosixHostFiles::statusOf(const std::string& path, HostStatus& status, bool followLinks) {
  const char* const from = reached(path);
  // The directory the process stands in is asked through its handle.
  if (here_ >= 0 && from[0] == '.' && from[1] == '\0') {
    // With AT_EMPTY_PATH the empty path stands for here_ itself.
    return statusIn(here_, "", status, followLinks, AT_EMPTY_PATH);
  }
  return statusIn(AT_FDCWD, from, status, followLinks);
}

int PosixHostFiles::openDirectory(const std::string& path) {
  return result(::open(reached(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void PosixHostFiles::closeDirectory(int directory) { ::close(directory); }

int PosixHostFiles::statusAt(int directory, const std::string& name, HostStatus& status, bool followLinks) {
  // A name is one component: never a path that leaves the directory.
  if (name.empty() || name.find('/') != std::string::npos) return -ENOENT;
  return statusIn(directory, name.c_str(), status, followLinks);
}

int PosixHostFiles::listDirectory(const std::string& path, HostListing& listing) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(reached(path)), ::closedir);
  if (!dir) return -errno;
  for (;;) {
    // readdir gives null both at the end and on an error, and leaves errno alone at the end;
    // clearing it first tells the two apart. After an error the names read so far stay in the
    // listing.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) return errno == 0 ? 0 : -errno;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    HostStatus::Kind kind = HostStatus::Kind::other;
    bool known = true;
    switch (entry->d_type) {
      case DT_REG:
        kind = HostStatus::Kind::regular;
        break;
      case DT_DIR:
        kind = HostStatus::Kind::directory;
        break;
      case DT_LNK:
        kind = HostStatus::Kind::symbolicLink;
        break;
      case DT_UNKNOWN:
        // The kind stays "other" but is marked as not known. Devices, sockets and pipes take the
        // default branch: "other", and known.
        known = false;
        break;
      default:
        break;
    }
    listing.add(name, kind, known);
  }
}

int PosixHostFiles::removeEntry(const std::string& path) { return result(::unlink(reached(path))); }

std::string PosixHostFiles::workingDirectory() {
  std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), ::free);
  // Only a path from the root: Linux tells one that is not reachable so
  // otherwise.
  workingDirectory_ = cwd && cwd.get()[0] == '/' ? std::string(cwd.get()) : std::string();
  if (here_ >= 0) ::close(here_);
  // Where this fails, here_ is -1 and statusOf asks by path instead.
  here_ = workingDirectory_.empty() ? -1 : ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The system's answer is returned even where it does not start at the root; in that case reached
  // shortens nothing.
  return cwd ? std::string(cwd.get()) : std::string();
}

// From "/home/snd", "/home/snd/A.VOC" becomes "A.VOC" and "/home/snd/" becomes ".", while
// "/home/snd2" stays whole. Apart from ".", the result points into `path` and lasts no longer than
// that string.
const char* PosixHostFiles::reached(const std::string& path) const {
  const std::size_t size = workingDirectory_.size();
  // From the root itself the walk is no longer.
  if (size <= 1 || path.compare(0, size, workingDirectory_) != 0) return path.c_str();
  if (path.size() == size) return ".";
  if (path[size] != '/') return path.c_str();  // a sibling whose name starts with the directory's
  const char* rest = path.c_str() + size + 1;
  if (*rest == '/') return path.c_str();  // as written, never from the root by accident
  return *rest == '\0' ? "." : rest;
}

}  // namespace quentar
