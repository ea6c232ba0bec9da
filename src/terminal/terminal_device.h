#pragma once
// The seam under the terminal's owner: what it asks of a terminal device.
// The program runs on PosixTerminalDevice; tests put a scripted terminal in
// its place. Every call of the POSIX one may be made in a signal handler.

#include <termios.h>

#include <cstddef>

namespace quentar {

class TerminalDevice {
 public:
  virtual ~TerminalDevice() = default;

  virtual bool isTerminal(int fd) = 0;
  virtual bool modes(int fd, termios& modes) = 0;
  virtual bool setModes(int fd, const termios& modes) = 0;
  // Writes `bytes`; with `waits`, for as long as the terminal takes time to
  // take them; without, what a busy terminal does not take within a moment
  // (at once, when it has stopped its output) is dropped.
  virtual void write(int fd, const char* bytes, std::size_t size, bool waits) = 0;
  // Waits up to `timeoutMs` (-1: for ever) for bytes and reads what came:
  // their number, 0 when none came in time, -1 at the end or an error.
  // Waits whatever the descriptor's blocking mode.
  virtual long read(int fd, char* buffer, std::size_t size, int timeoutMs) = 0;
  // Drops what was typed and not read yet.
  virtual void discardInput(int fd) = 0;
  // Drops what was written and the terminal has not taken yet.
  virtual void discardOutput(int fd) = 0;
  virtual bool windowSize(int fd, int& width, int& height) = 0;
  // The controlling terminal (/dev/tty), or -1.
  virtual int openControllingTerminal() = 0;
  virtual void close(int fd) = 0;
  // Whether this process's group is the terminal's foreground group: false
  // where another group is, or the terminal is gone; true where it is not
  // this process's controlling terminal.
  virtual bool inForeground(int fd) = 0;
};

class PosixTerminalDevice : public TerminalDevice {
 public:
  bool isTerminal(int fd) override;
  bool modes(int fd, termios& modes) override;
  bool setModes(int fd, const termios& modes) override;
  void write(int fd, const char* bytes, std::size_t size, bool waits) override;
  long read(int fd, char* buffer, std::size_t size, int timeoutMs) override;
  void discardInput(int fd) override;
  void discardOutput(int fd) override;
  bool windowSize(int fd, int& width, int& height) override;
  int openControllingTerminal() override;
  void close(int fd) override;
  bool inForeground(int fd) override;
};

}  // namespace quentar
