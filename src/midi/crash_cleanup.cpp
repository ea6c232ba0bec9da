/*
 * Keeps one port and one temporary file in globals, each marked as held by a descriptor of 0 or
 * more. run() undoes what is marked and leaves the marks set.
 */
#include "midi/crash_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace quentar::midi::crashCleanup {
namespace {

// Written by the program outside the handlers, read by them.
volatile std::sig_atomic_t portFd = -1;
SavedLine portLine;
volatile std::sig_atomic_t temporaryDirectory = -1;
char temporaryName[256];

}  // namespace

void holdPort(int fd, const SavedLine& saved) {
  portLine = saved;
  portFd = fd;
}

void releasePort() { portFd = -1; }

void holdTemporary(int directoryFd, const char* name) {
  // Unmarked while the name is copied, so that a handler in between does not remove a file by a
  // half-written name.
  temporaryDirectory = -1;
  std::strncpy(temporaryName, name, sizeof temporaryName - 1);
  temporaryName[sizeof temporaryName - 1] = '\0';
  temporaryDirectory = directoryFd;
}

void releaseTemporary() { temporaryDirectory = -1; }

void run() {
  if (portFd >= 0) restoreLine(portFd, portLine);
  if (temporaryDirectory >= 0) ::unlinkat(temporaryDirectory, temporaryName, 0);
}

}  // namespace quentar::midi::crashCleanup
