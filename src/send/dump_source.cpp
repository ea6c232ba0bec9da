/*
 * Passes each file call straight to POSIX and gives 0 or the errno value, which the caller must
 * test before using `fd` or `got`.
 */
#include "send/dump_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quentar::send {

int PosixDumpSource::open(const std::string& path, int& fd) {
  // Not held up by a FIFO: reads of a regular file ignore O_NONBLOCK.
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  return fd < 0 ? errno : 0;
}

int PosixDumpSource::status(int fd, struct stat& status) { return ::fstat(fd, &status) == 0 ? 0 : errno; }

int PosixDumpSource::readAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset,
                            std::size_t& got) {
  for (;;) {
    // pread takes its offset from the argument and leaves the descriptor's own position alone, so
    // reads may come in any order.
    const ssize_t n = ::pread(fd, into, size, static_cast<off_t>(offset));
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

void PosixDumpSource::close(int fd) { ::close(fd); }

}  // namespace quentar::send
