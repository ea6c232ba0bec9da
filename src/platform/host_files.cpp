/*
 * Implements host file access directly on POSIX calls. Numeric results follow one convention: zero
 * or more is success, and a negative value is the negated errno. Status calls fill the caller's
 * HostStatus only on success.
 */
#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace quentar {
namespace {

// Must wrap the system call directly, since errno is only meaningful until the next call changes
// it.
int result(int value) { return value < 0 ? -errno : value; }
long result(ssize_t value) { return value < 0 ? -errno : static_cast<long>(value); }

void describe(const struct stat& info, HostStatus& status) {
  using Kind = HostStatus::Kind;
  status.kind = S_ISREG(info.st_mode)   ? Kind::regular
                : S_ISDIR(info.st_mode) ? Kind::directory
                : S_ISLNK(info.st_mode) ? Kind::symbolicLink
                                        : Kind::other;
  status.device = info.st_dev;
  status.inode = info.st_ino;
  status.links = info.st_nlink;
  status.size = info.st_size;
  // These hold the modification time, st_mtim, not the inode's change time.
  status.changeSeconds = info.st_mtim.tv_sec;
  status.changeNanoseconds = info.st_mtim.tv_nsec;
}

}  // namespace

int PosixHostFiles::openFile(const std::string& path, int flags) {
  // The mode counts only when `flags` creates the file, and the umask narrows it. O_CLOEXEC keeps
  // the handle out of programs started by exec.
  return result(::open(path.c_str(), flags | O_CLOEXEC, 0666));
}

// pread leaves the handle's own file position alone. The count can be smaller than asked for, and
// 0 means end of file.
long PosixHostFiles::readAt(int handle, std::span<char> target, std::int64_t offset) {
  return result(::pread(handle, target.data(), target.size(), static_cast<off_t>(offset)));
}

long PosixHostFiles::writeAt(int handle, std::span<const char> source, std::int64_t offset) {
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

// Kind::symbolicLink can only come back with `followLinks` false, as stat looks through the link.
int PosixHostFiles::statusOf(const std::string& path, HostStatus& status, bool followLinks) {
  struct stat info {};
  if ((followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) return -errno;
  describe(info, status);
  return 0;
}

int PosixHostFiles::listDirectory(const std::string& path, std::vector<std::string>& names) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return -errno;
  // Cleared only once the directory is open, so a failed open leaves the caller's list as it was.
  names.clear();
  for (;;) {
    // readdir returns null both at the end and on an error; only an errno reset beforehand tells
    // them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) return errno == 0 ? 0 : -errno;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
}

// unlink removes a symbolic link itself, not its target.
int PosixHostFiles::removeEntry(const std::string& path) { return result(::unlink(path.c_str())); }

std::string PosixHostFiles::workingDirectory() {
  // With a null buffer getcwd allocates the result, hence the free. Failure gives an empty string.
  std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), ::free);
  return cwd ? std::string(cwd.get()) : std::string();
}

}  // namespace quentar
