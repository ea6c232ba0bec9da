#include "terminal/key_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quentar {

std::optional<std::string> RedirectedKeys::poll() {
  char byte;
  for (;;) {
    const ssize_t got = ::read(fd_, &byte, 1);
    if (got == 1) return std::string(1, byte);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking input with nothing yet: wait for a byte or the end.
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, -1) < 0 && errno != EINTR) return std::nullopt;
      continue;
    }
    // The end of the input, a closed descriptor or a read error: nothing more to come.
    return std::nullopt;
  }
}

}  // namespace quentar
