// The kernel's own termios structures: this file must not see <termios.h>.
#include "midi/serial_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace quentar::midi {

std::optional<unsigned> lineSpeed(int fd) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
  return t.c_ospeed;
}

bool setLineSpeed(int fd, unsigned baud) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = baud;
  t.c_ospeed = baud;
  return ::ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace quentar::midi
