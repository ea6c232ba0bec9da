/*
 * Takes over the terminal for a run and gives it back. The constructor records the original modes
 * in a process-wide record, installs the signal handlers, and only then changes modes and measures
 * the screen. The handlers work from that same record, which has room for one session: an ending
 * signal restores the terminal and then takes its default effect, while a stop restores it,
 * suspends the process, and sets the run's modes again on continuing. restore(), also called by
 * the destructor, marks the record inactive, after which the handlers leave the terminal alone.
 */
#include "platform/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>

namespace quentar {
namespace {

// What a signal handler needs to put the terminal back. Signal handlers
// cannot be handed objects, so this one record is process-wide.
struct RestoreState {
  int keyboardFd = -1;
  termios keyboardModes{};
  bool haveKeyboardModes = false;
  // Stays -1 when the run draws no screen, which turns both screen sequences below into no-ops.
  int screenFd = -1;
  volatile sig_atomic_t active = 0;
  // Counted from 1; while either is 0 the restore sends no cursor move.
  volatile sig_atomic_t row = 0;
  volatile sig_atomic_t column = 0;
  volatile sig_atomic_t resumed = 0;
  int height = 25;
};
RestoreState restoreState;

// Goes on after short writes and interruptions, and gives up silently on other errors, since a
// signal handler has nobody to report to.
void writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Appends a decimal number; usable in a signal handler.
std::size_t putNumber(char* out, int value) {
  // The value must not be negative. Digits come out lowest first and are then reversed: 120 is
  // collected as 0, 2, 1. No terminator is written.
  char digits[12];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < sizeof digits);
  for (std::size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

// Whole screen scrolling again, the cursor where the run left it. CAN first
// ends any control sequence that the run was writing when the signal came.
void writeScreenRestore() {
  if (restoreState.screenFd < 0) return;
  // Resetting the scroll region moves the cursor home, so the cursor move has to come after it.
  // Row 12, column 34 adds ESC [12;34H.
  char sequence[48] = "\x18\x1b[r";
  std::size_t length = 4;
  if (restoreState.row > 0 && restoreState.column > 0) {
    sequence[length++] = '\x1b';
    sequence[length++] = '[';
    length += putNumber(sequence + length, restoreState.row);
    sequence[length++] = ';';
    length += putNumber(sequence + length, restoreState.column);
    sequence[length++] = 'H';
  }
  writeAll(restoreState.screenFd, sequence, length);
}

// Limits scrolling to the rows above the bottom one: a height of 25 sends ESC [1;24r.
void writeScreenResume() {
  if (restoreState.screenFd < 0) return;
  char sequence[48] = "\x1b[1;";
  std::size_t length = 4;
  length += putNumber(sequence + length, restoreState.height - 1);
  sequence[length++] = 'r';
  writeAll(restoreState.screenFd, sequence, length);
}

// With VMIN and VTIME both 0 a read returns at once, even with no bytes. ISIG is untouched, so the
// keyboard's signal keys work as before.
termios runModes(const termios& saved) {
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void restoreFromSignal() {
  if (!restoreState.active) return;
  if (restoreState.haveKeyboardModes) {
    ::tcsetattr(restoreState.keyboardFd, TCSANOW, &restoreState.keyboardModes);
  }
  writeScreenRestore();
}

void setHandler(int signal, void (*handler)(int)) {
  // No SA_RESTART is set, so a handled signal can interrupt a blocking call with EINTR.
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = handler;
  ::sigaction(signal, &action, nullptr);
}

// The raised signal stays blocked until this handler returns. It then meets the default action, so
// the parent sees a process ended by that signal.
void onEndingSignal(int signal) {
  const int saved = errno;
  restoreFromSignal();
  restoreState.active = 0;
  setHandler(signal, SIG_DFL);
  ::raise(signal);
  errno = saved;
}

void onStopSignal(int) {
  const int saved = errno;
  restoreFromSignal();
  // Without the default action in place, the raise below would enter this handler again instead of
  // stopping the process.
  setHandler(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  // SIGTSTP is blocked inside its own handler. Unblocking it makes the process stop at the raise,
  // and execution goes on from there once continued.
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  // Continued: the run's modes again; the screen is drawn anew by the run.
  setHandler(SIGTSTP, onStopSignal);
  if (restoreState.active) {
    if (restoreState.haveKeyboardModes) {
      const termios raw = runModes(restoreState.keyboardModes);
      ::tcsetattr(restoreState.keyboardFd, TCSANOW, &raw);
    }
    writeScreenResume();
    restoreState.resumed = 1;
  }
  errno = saved;
}

void installHandlers() {
  setHandler(SIGTERM, onEndingSignal);
  setHandler(SIGHUP, onEndingSignal);
  setHandler(SIGTSTP, onStopSignal);
}

// Asks the terminal where its cursor stands; keys typed meanwhile are kept.
bool queryCursor(int inFd, int outFd, TerminalStart& start) {
  writeAll(outFd, "\x1b[6n", 4);
  // One deadline covers all the reads, so steady typing cannot prolong the wait for a terminal
  // that never answers.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  std::string received;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd waiting{inFd, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(left)) <= 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buffer[64];
    const ssize_t n = ::read(inFd, buffer, sizeof buffer);
    if (n <= 0) break;
    // Bytes are collected across reads because a report can arrive in pieces.
    received.append(buffer, static_cast<std::size_t>(n));
    int row = 0;
    int column = 0;
    if (takeCursorReport(received, row, column)) {
      start.row = row;
      start.column = column;
      start.typedAhead = received;
      return true;
    }
  }
  start.typedAhead = received;
  return false;
}

}  // namespace

// Each ESC [ is tried in turn until one is followed by digits, ";", digits and "R". Without a
// match, `bytes`, `row` and `column` stay unchanged, so an incomplete report can be tried again
// when more has arrived.
bool takeCursorReport(std::string& bytes, int& row, int& column) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    std::size_t i = at + 2;
    int numbers[2] = {0, 0};
    int count = 0;
    bool digits = false;
    for (; i < bytes.size() && count < 2; ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        // Capping at every digit keeps the product far below the range of int.
        numbers[count] = std::min(numbers[count] * 10 + (c - '0'), kMaxReportedNumber);
        digits = true;
      } else if (c == ';' && count == 0 && digits) {
        count = 1;
        digits = false;
      } else if (c == 'R' && count == 1 && digits) {
        row = numbers[0];
        column = numbers[1];
        // `i` stands on the "R". In ESC a b ESC [12;34R c, `at` is 3 and `i` is 10, so eight bytes
        // go and the typed keys remain.
        bytes.erase(at, i + 1 - at);
        return true;
      } else {
        break;
      }
    }
  }
  return false;
}

TerminalSession::TerminalSession(int inputFd, int outputFd, bool drawsScreen) {
  const bool keyboard = ::isatty(inputFd) == 1;
  termios saved{};
  // What a signal handler restores is in place, and the handlers too,
  // before the first change to the terminal.
  if (keyboard && ::tcgetattr(inputFd, &saved) == 0) {
    restoreState.keyboardFd = inputFd;
    restoreState.keyboardModes = saved;
    restoreState.haveKeyboardModes = true;
  }
  if (drawsScreen) restoreState.screenFd = outputFd;
  restoreState.active = 1;
  installHandlers();
  if (restoreState.haveKeyboardModes) {
    const termios raw = runModes(saved);
    ::tcsetattr(inputFd, TCSANOW, &raw);
  }
  if (drawsScreen) {
    // Follows the mode change because the report ends without a newline: line mode would hold it
    // back, and echo would show it.
    measureScreen(keyboard ? inputFd : -1, outputFd);
    restoreState.height = start_.height;
  }
}

void TerminalSession::measureScreen(int keyboardFd, int outputFd) {
  winsize size{};
  // A missing or zero size leaves the 80 by 25 defaults. At least two rows are needed for the
  // region sent on resuming to have a bottom row above zero.
  if (::ioctl(outputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 1) {
    start_.width = std::min<int>(size.ws_col, kMaxScreenWidth);
    start_.height = std::min<int>(size.ws_row, kMaxScreenHeight);
  }
  // The cursor report comes on the terminal's input: the keyboard, or the
  // controlling terminal when standard input is redirected.
  bool found = false;
  if (keyboardFd >= 0) {
    found = queryCursor(keyboardFd, outputFd, start_);
  } else {
    // O_NOCTTY keeps the open from changing the process's controlling terminal.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios saved{};
    if (tty >= 0 && ::tcgetattr(tty, &saved) == 0) {
      const termios raw = runModes(saved);
      ::tcsetattr(tty, TCSANOW, &raw);
      found = queryCursor(tty, outputFd, start_);
      ::tcsetattr(tty, TCSANOW, &saved);
      // These keys came from the controlling terminal, not from the redirected input the run
      // reads.
      start_.typedAhead.clear();
    }
    if (tty >= 0) ::close(tty);
  }
  // Without a report the cursor is taken to be at the start of the bottom row.
  if (!found) {
    start_.row = start_.height;
    start_.column = 1;
  }
  // The report may lie beyond the modelled size: row 1200 on a very tall terminal becomes 1000.
  start_.row = std::clamp(start_.row, 1, start_.height);
  start_.column = std::clamp(start_.column, 1, start_.width);
}

void TerminalSession::noteCursor(int row, int column) {
  restoreState.row = row;
  restoreState.column = column;
}

// A repeated call returns at once, so the destructor can follow an explicit restore.
void TerminalSession::restore() {
  if (!restoreState.active) return;
  // The modes first: a signal that comes meanwhile still finds the session
  // active and restores them as well.
  if (restoreState.haveKeyboardModes) {
    ::tcsetattr(restoreState.keyboardFd, TCSANOW, &restoreState.keyboardModes);
  }
  restoreState.active = 0;
}

// Several stops between two calls count as one, as a single redraw covers them all.
bool TerminalSession::takeResumed() {
  if (!restoreState.resumed) return false;
  restoreState.resumed = 0;
  return true;
}

}  // namespace quentar
