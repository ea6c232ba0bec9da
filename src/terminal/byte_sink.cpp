#include "terminal/byte_sink.h"

#include <cerrno>

namespace quentar {

void FdSink::write(std::string_view bytes) {
  if (broken_) return;
  while (!bytes.empty()) {
    int error = 0;
    const long written = device_.write(fd_, bytes.data(), bytes.size(), error);
    if (written < 0 && error == EINTR) continue;
    if (written < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      // A non-blocking output that is full for now: wait until it takes more.
      if (!device_.waitReady(fd_, true)) return;
      continue;
    }
    // Console output never fails the run: an output that takes no more
    // drops the bytes, and the run goes on.
    if (written <= 0) {
      broken_ = true;
      if (written == 0) error = ENOSPC;
      if (error == EPIPE || error == EBADF) return;
      failure_ = error;
      if (onFailure_) onFailure_(error, context_);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace quentar
