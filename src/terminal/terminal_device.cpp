#include "terminal/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace quentar {

bool PosixTerminalDevice::isTerminal(int fd) { return ::isatty(fd) == 1; }

bool PosixTerminalDevice::modes(int fd, termios& modes) { return ::tcgetattr(fd, &modes) == 0; }

bool PosixTerminalDevice::setModes(int fd, const termios& modes) {
  while (::tcsetattr(fd, TCSANOW, &modes) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

namespace {

// How long a write that must not wait gives a busy terminal to take its
// bytes, in all: one that has stopped its output (Ctrl-S) takes nothing in
// that time, and the bytes are dropped.
constexpr int kWriteGraceMs = 1000;

// Milliseconds on a clock that a signal handler may read.
long nowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

}  // namespace

void PosixTerminalDevice::write(int fd, const char* bytes, std::size_t size, bool waits) {
  // Without waiting, the description is non-blocking for the writes alone.
  const int flags = waits ? -1 : ::fcntl(fd, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const long deadline = nowMs() + kWriteGraceMs;
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const long left = deadline - nowMs();
      if (!waits && left <= 0) break;
      pollfd room{fd, POLLOUT, 0};
      ::poll(&room, 1, waits ? -1 : static_cast<int>(left));
      continue;
    }
    if (n <= 0) break;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags);
}

long PosixTerminalDevice::read(int fd, char* buffer, std::size_t size, int timeoutMs) {
  for (;;) {
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    const ssize_t n = ::read(fd, buffer, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return n > 0 ? static_cast<long>(n) : -1;
  }
}

void PosixTerminalDevice::discardInput(int fd) { ::tcflush(fd, TCIFLUSH); }

void PosixTerminalDevice::discardOutput(int fd) { ::tcflush(fd, TCOFLUSH); }

bool PosixTerminalDevice::windowSize(int fd, int& width, int& height) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row < 2) return false;
  width = size.ws_col;
  height = size.ws_row;
  return true;
}

int PosixTerminalDevice::openControllingTerminal() {
  return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

void PosixTerminalDevice::close(int fd) { ::close(fd); }

bool PosixTerminalDevice::inForeground(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  // A terminal that is not this process's controlling terminal has no
  // foreground of its own: the run is as much in the foreground as ever.
  return group == ::getpgrp() || (group < 0 && errno == ENOTTY);
}

}  // namespace quentar
