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

void ErrorOutput::write(std::string_view text) {
  const int out = own_ >= 0 ? own_ : fd_;
  const auto deadline = Clock::now() + kWriteBound;
  // Where the descriptor blocks, room is asked for before each write.
  bool mayWrite = own_ >= 0 || regular_;
  while (!text.empty()) {
    if (mayWrite) {
      const ssize_t n = ::write(out, text.data(), text.size());
      if (n > 0) {
        text.remove_prefix(static_cast<std::size_t>(n));
        mayWrite = own_ >= 0 || regular_;
        continue;
      }
      if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd fds[2] = {{out, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
    const int got = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
    if (got < 0 && errno != EINTR) return;
    mayWrite = got > 0 && (fds[0].revents & POLLOUT);
    if (mayWrite) continue;
    if (got > 0) return;  // the user stopped the run, or standard error went away
  }
}

}  // namespace quentar::midi
