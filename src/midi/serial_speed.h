#pragma once
// The speed of a serial line in baud, any rate the device takes (Linux
// termios2 with BOTHER): MIDI runs at 31,250, which the classic speed
// codes do not name.

#include <optional>

namespace quentar::midi {

std::optional<unsigned> lineSpeed(int fd);
// False where the device refuses the request.
bool setLineSpeed(int fd, unsigned baud);

}  // namespace quentar::midi
