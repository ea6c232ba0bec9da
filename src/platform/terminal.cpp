#include "platform/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <chrono>
#include <thread>

namespace quentar {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

bool canAddressCursor(const char* term) {
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

void TerminalKeyPressWait::waitForKeyPress() {
  const int fd = fd_;
  // A moment for the report to be read before keys typed meanwhile are dropped.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  termios saved{};
  const bool haveModes = ::tcgetattr(fd, &saved) == 0;
  if (haveModes) {
    termios raw = saved;
    // Ctrl-C and Ctrl-\ are keys here like any other.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
  }
  ::tcflush(fd, TCIFLUSH);
  char key[16];
  while (::read(fd, key, 1) < 0 && errno == EINTR) {
  }
  // The rest of a key's escape sequence goes with it.
  pollfd rest{fd, POLLIN, 0};
  while (::poll(&rest, 1, 50) == 1 && ::read(fd, key, sizeof key) > 0) {
  }
  ::tcflush(fd, TCIFLUSH);
  if (haveModes) ::tcsetattr(fd, TCSANOW, &saved);
}

}  // namespace quentar
