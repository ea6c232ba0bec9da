#include "platform/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace quentar {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

void waitForKeyPress(int fd) {
  termios saved{};
  const bool haveModes = ::tcgetattr(fd, &saved) == 0;
  if (haveModes) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
  }
  ::tcflush(fd, TCIFLUSH);
  char key;
  while (::read(fd, &key, 1) < 0 && errno == EINTR) {
  }
  ::tcflush(fd, TCIFLUSH);
  if (haveModes) ::tcsetattr(fd, TCSANOW, &saved);
}

}  // namespace quentar
