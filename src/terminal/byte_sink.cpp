#include "terminal/byte_sink.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quentar {

void FdSink::write(std::string_view bytes) {
  if (broken_) return;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking output that is full for now: wait until it takes more.
      pollfd room{fd_, POLLOUT, 0};
      if (::poll(&room, 1, -1) < 0 && errno != EINTR) return;
      continue;
    }
    // Console output never fails the run: an output that takes no more
    // drops the bytes, and the run goes on.
    if (written <= 0) {
      broken_ = true;
      const int error = written == 0 ? ENOSPC : errno;
      if (error == EPIPE || error == EBADF) return;
      failure_ = error;
      if (onFailure_) onFailure_(error, context_);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace quentar
