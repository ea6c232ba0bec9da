/*
 * Inspects and repairs descriptors through system calls, holding no state between calls.
 */
#include "terminal/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

namespace quentar {

bool ensureStandardStreams(const char* nullDevice) {
  // Ascending order matters: once 0 is open, the lowest free descriptor for a closed 1 is 1
  // itself.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor: this one.
    const int opened = ::open(nullDevice, (fd == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return false;
    }
  }
  return true;
}

bool sameFile(int a, int b) {
  struct stat first {};
  struct stat second {};
  // A descriptor that cannot be examined matches nothing, not even itself.
  if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool keptForLater(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return false;
  // The null device is known by its device number, whatever path opened it.
  return S_ISREG(status.st_mode) || (S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, 3));
}

}  // namespace quentar
