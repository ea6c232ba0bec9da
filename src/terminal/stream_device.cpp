/*
 * Makes one system call per method and retries nothing, leaving short counts, EINTR and EAGAIN to
 * the caller.
 */
#include "terminal/stream_device.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quentar {

long PosixStreamDevice::read(int fd, char* into, std::size_t size, int& error) {
  const ssize_t n = ::read(fd, into, size);
  if (n < 0) error = errno;
  return n;
}

long PosixStreamDevice::write(int fd, const char* bytes, std::size_t size, int& error) {
  const ssize_t n = ::write(fd, bytes, size);
  if (n < 0) error = errno;
  return n;
}

bool PosixStreamDevice::waitReady(int fd, bool forWriting) {
  pollfd ready{fd, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  // Hang-ups and descriptor errors also count as ready; after an interruption, true does not mean
  // ready.
  return ::poll(&ready, 1, -1) >= 0 || errno == EINTR;
}

}  // namespace quentar
