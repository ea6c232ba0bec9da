/*
 * Does the file work of a dump with POSIX calls relative to one directory handle, which
 * openDirectory has to set before names are looked up or created. A file is created under a hidden
 * temporary name, written, closed by finish and renamed by place, or dropped by closeAndRemove.
 * The crash cleanup holds the temporary name from its creation until one of those last two lets it
 * go. Calls that return an int give 0 or an errno value.
 */
#include "receive/dump_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "midi/crash_cleanup.h"

namespace quentar::receive {

PosixDumpDisk::~PosixDumpDisk() {
  if (directory_ >= 0) ::close(directory_);
}

int PosixDumpDisk::openDirectory(const std::string& path) {
  directory_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return directory_ < 0 ? errno : 0;
}

// A failure other than ENOENT counts as standing, so a name that can't be looked up isn't taken
// for free.
bool PosixDumpDisk::exists(const std::string& name) {
  struct stat status {};
  return ::fstatat(directory_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

int PosixDumpDisk::createTemporary(const std::string& base, std::string& name, int& fd) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // made_ goes up with each try, so a name already taken is followed by a new one: in process
    // 812, ".S00001.SDS.812.0" and then ".S00001.SDS.812.1".
    name = "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(made_++);
    fd = ::openat(directory_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      midi::crashCleanup::holdTemporary(directory_, name.c_str());
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int PosixDumpDisk::append(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A write that takes nothing and reports no error would keep this loop going for ever, so it
    // is told as a full disk.
    if (n == 0) return ENOSPC;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixDumpDisk::writeAt(int fd, std::size_t at, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes += n;
    at += static_cast<std::size_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixDumpDisk::finish(int fd) {
  const int synced = ::fsync(fd) == 0 ? 0 : errno;
  const int closed = ::close(fd) == 0 ? 0 : errno;
  // The descriptor is closed even where the sync failed. EINVAL from fsync means that this kind of
  // file can't be synced, which is no failure here; otherwise the sync's error goes before the
  // close's.
  return synced != 0 && synced != EINVAL ? synced : closed;
}

void PosixDumpDisk::closeAndRemove(int fd, const std::string& name) {
  if (fd >= 0) ::close(fd);
  ::unlinkat(directory_, name.c_str(), 0);
  midi::crashCleanup::releaseTemporary();
}

int PosixDumpDisk::place(const std::string& from, const std::string& to, bool replace) {
  // Past here the file is the user's, or gone.
  midi::crashCleanup::releaseTemporary();
  // A rename replaces the name itself: a link standing there is replaced,
  // never written through.
  if (replace) return ::renameat(directory_, from.c_str(), directory_, to.c_str()) == 0 ? 0 : errno;
  // The kernel refuses an existing name in the same step as the rename, so no file can slip in
  // between a check and the rename.
  if (::renameat2(directory_, from.c_str(), directory_, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a second link fails where the name stands.
  if (::linkat(directory_, from.c_str(), directory_, to.c_str(), 0) != 0) return errno;
  ::unlinkat(directory_, from.c_str(), 0);
  return 0;
}

}  // namespace quentar::receive
