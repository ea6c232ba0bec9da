#include "midi/error_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include "midi/midi_port.h"

namespace quentar::midi {

ErrorOutput::ErrorOutput(int fd, int wakeFd) : fd_(fd), wakeFd_(wakeFd), terminal_(::isatty(fd) == 1) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return;
  // A regular file never makes a write wait; reopened, it would lose its
  // position, so it is written as it stands.
  regular_ = S_ISREG(status.st_mode);
  if (regular_) return;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  own_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

ErrorOutput::~ErrorOutput() {
  if (own_ >= 0) ::close(own_);
}

void ErrorOutput::write(std::string_view text, bool wait) {
  const int out = own_ >= 0 ? own_ : fd_;
  const bool blocks = own_ < 0 && !regular_;
  const auto deadline = Clock::now() + (wait ? Clock::duration(kWriteBound) : Clock::duration::zero());
  // A descriptor that blocks is written only once it has room.
  bool mayWrite = !blocks;
  while (!text.empty()) {
    if (mayWrite) {
      const ssize_t n = ::write(out, text.data(), text.size());
      if (n > 0) {
        text.remove_prefix(static_cast<std::size_t>(n));
        mayWrite = !blocks;
        continue;
      }
      if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return;
    }
    const auto left =
        std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (mayWrite && left == 0) return;
    pollfd fds[2] = {{out, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
    const int got = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
    if (got < 0 && errno != EINTR) return;
    mayWrite = got > 0 && (fds[0].revents & POLLOUT);
    // No room: the user stopped the run, standard error went away, or the time is up.
    if (!mayWrite && (got > 0 || left == 0)) return;
  }
}

}  // namespace quentar::midi
