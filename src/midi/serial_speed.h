#pragma once
// The speed of a serial line in baud, any rate the device takes (Linux
// termios2 with BOTHER): MIDI runs at 31,250, which the classic speed
// codes do not name.

#include <optional>

namespace quentar::midi {

std::optional<unsigned> lineSpeed(int fd);

// A line's whole state as the kernel holds it: its modes and both speeds.
struct SavedLine {
  alignas(8) unsigned char bytes[64] = {};
};
bool saveLine(int fd, SavedLine& saved);
// Puts the line back exactly as saved. Safe in a signal handler.
bool restoreLine(int fd, const SavedLine& saved);
bool sameLine(const SavedLine& a, const SavedLine& b);
// False where the device refuses the request.
bool setLineSpeed(int fd, unsigned baud);

}  // namespace quentar::midi
