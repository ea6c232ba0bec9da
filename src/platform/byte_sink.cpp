#include "platform/byte_sink.h"

#include <unistd.h>

#include <cerrno>

namespace quentar {

void FdSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // Console output never fails the run: a closed or broken output drops the bytes.
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace quentar
