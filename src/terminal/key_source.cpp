#include "terminal/key_source.h"

#include <cerrno>

namespace quentar {

std::optional<std::string> RedirectedKeys::poll() {
  char byte;
  for (;;) {
    int error = 0;
    const long got = device_.read(fd_, &byte, 1, error);
    if (got == 1) return std::string(1, byte);
    if (got < 0 && error == EINTR) continue;
    if (got < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      // A non-blocking input with nothing yet: wait for a byte or the end.
      if (!device_.waitReady(fd_, false)) return std::nullopt;
      continue;
    }
    // The end of the input, a closed descriptor or a read error: nothing more to come.
    return std::nullopt;
  }
}

}  // namespace quentar
