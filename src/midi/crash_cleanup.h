#pragma once
// What a transfer must put right however it ends, even from inside the
// handler of a crash (a fault, an abort): the port's modes and speeds, and
// the temporary file of a dump being received. The port and the dump
// writer tell it what they hold and when they let go; it is the one state
// of the process that is not passed down, because a handler cannot be
// given it, and what it does is safe in a signal handler.

#include "midi/serial_speed.h"

namespace quentar::midi::crashCleanup {

void holdPort(int fd, const SavedLine& saved);
void releasePort();
// `name` in the directory `directoryFd`; at most 255 bytes are kept.
void holdTemporary(int directoryFd, const char* name);
void releaseTemporary();
// Puts the port back and removes the temporary file.
void run();

}  // namespace quentar::midi::crashCleanup
