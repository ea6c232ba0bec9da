// The kernel's own termios structures: this file must not see <termios.h>.
#include "midi/serial_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstring>

namespace quentar::midi {

// saveLine and restoreLine copy sizeof(termios2) bytes to and from this array, so a kernel
// structure larger than its 64 bytes has to stop the build.
static_assert(sizeof(termios2) <= sizeof(SavedLine::bytes));

bool saveLine(int fd, SavedLine& saved) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  // Clears the tail behind the termios2 as well, because sameLine compares the whole array.
  saved = SavedLine{};
  std::memcpy(saved.bytes, &t, sizeof t);
  return true;
}

bool restoreLine(int fd, const SavedLine& saved) {
  termios2 t{};
  std::memcpy(&t, saved.bytes, sizeof t);
  return ::ioctl(fd, TCSETS2, &t) == 0;
}

bool sameLine(const SavedLine& a, const SavedLine& b) {
  return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

std::optional<unsigned> lineSpeed(int fd) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
  return t.c_ospeed;
}

bool setLineSpeed(int fd, unsigned baud) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  // The output code sits in CBAUD and the input code in the same bits shifted by IBSHIFT. Old bits
  // left in either would mix with BOTHER, which makes the kernel take the two numeric speeds.
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = baud;
  t.c_ospeed = baud;
  return ::ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace quentar::midi
