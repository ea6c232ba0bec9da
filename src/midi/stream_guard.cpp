#include "midi/stream_guard.h"

#include <fcntl.h>
#include <unistd.h>

namespace quentar::midi {

bool guardStandardStreams() {
  // open() takes the lowest free number: while it gives one of 0 to 2, a
  // standard stream was closed and now reads or takes nothing.
  for (;;) {
    const int fd = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (fd < 0) return false;
    if (fd > 2) {
      ::close(fd);
      return true;
    }
  }
}

}  // namespace quentar::midi
