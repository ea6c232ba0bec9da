#include "terminal/terminal_owner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <thread>

#include "terminal/control_sequences.h"

namespace quentar {
namespace {

// The owner the signal handlers serve. Handlers cannot be handed objects:
// this is the run's one piece of process-wide state.
TerminalOwner* servedOwner = nullptr;
// What else a signal that ends the run puts right first (the dump being
// written), given by the run through the owner.
SignalCleanup servedCleanup;

// Every signal whose default action ends the process and that the run does
// not ignore: each puts the terminal back first. The crash signals come
// apart: they are never held.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,    SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                  SIGXCPU, SIGSTKFLT, SIGIO,   SIGPWR,  SIGSYS,  SIGTRAP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGFPE};

// The signals whose handlers read the owner's state: they wait while a
// handler runs, and while the owner changes that state.
sigset_t terminalSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&set, signal);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
  return set;
}

class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t held = terminalSignals();
    ::sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

void setHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_mask = terminalSignals();
  action.sa_handler = handler;
  ::sigaction(signal, &action, nullptr);
}

// A signal that ends the run, a crash among them: the terminal put back,
// then the signal's own default action.
void onEndingSignal(int signal) {
  const int saved = errno;
  if (servedCleanup.run) servedCleanup.run(servedCleanup.context);
  if (servedOwner) servedOwner->restoreForSignal();
  setHandler(signal, SIG_DFL);
  ::raise(signal);
  errno = saved;
}

// Whether a signal that ends the run waits, held while a handler runs.
bool endingSignalWaits() {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (sigismember(&pending, signal) != 1) continue;
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == onEndingSignal) return true;
  }
  return false;
}

// Raises `signal` with its default action, not held meanwhile.
void raiseByDefault(int signal) {
  setHandler(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
}

void onStopSignal(int) {
  const int saved = errno;
  if (servedOwner) servedOwner->restoreForSignal();
  raiseByDefault(SIGTSTP);
  // Continued: to go on in the foreground, or to end (kill %1 sends
  // SIGTERM and SIGCONT; a closed terminal SIGHUP and SIGCONT).
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &stop, nullptr);
  setHandler(SIGTSTP, onStopSignal);
  const bool ending = endingSignalWaits();
  if (servedOwner && !servedOwner->resumeAfterStop(ending) && !ending) {
    // In the background with no signal to end it: it ends as a hang-up
    // would, or as SIGTERM where hang-ups were ignored at its start.
    struct sigaction hangUp {};
    const bool hangUpIgnored = ::sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler == SIG_IGN;
    if (servedCleanup.run) servedCleanup.run(servedCleanup.context);
    raiseByDefault(hangUpIgnored ? SIGTERM : SIGHUP);
  }
  errno = saved;
}

void onResize(int) {
  if (servedOwner) servedOwner->noteResize();
}

// Called with the terminal's signals held. An ending signal that was
// ignored when the program started (nohup, a background job) stays
// ignored: its handler is set and the ignoring put back at once, in one
// call each where it was not ignored; one that came meanwhile waits, and
// is dropped when the ignoring is put back.
void serveEndingSignals() {
  struct sigaction action {};
  action.sa_mask = terminalSignals();
  action.sa_handler = onEndingSignal;
  const auto serveUnlessIgnored = [&action](int signal) {
    struct sigaction before {};
    if (::sigaction(signal, &action, &before) == 0 && before.sa_handler == SIG_IGN) {
      ::sigaction(signal, &before, nullptr);
    }
  };
  for (int signal : kEndingSignals) serveUnlessIgnored(signal);
  for (int signal : kCrashSignals) ::sigaction(signal, &action, nullptr);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) serveUnlessIgnored(signal);
}

void serve(TerminalOwner* owner) {
  if (servedOwner == owner) return;
  servedOwner = owner;
  serveEndingSignals();
  setHandler(SIGTSTP, onStopSignal);
  setHandler(SIGWINCH, onResize);
}

termios withoutEcho(const termios& saved, bool breakKeysToo, int minimum) {
  termios modes = saved;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | (breakKeysToo ? ISIG : 0));
  modes.c_cc[VMIN] = static_cast<cc_t>(minimum);
  modes.c_cc[VTIME] = 0;
  return modes;
}

}  // namespace

bool takeCursorReport(std::string& bytes, int& row, int& column) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    std::size_t i = at + 2;
    int numbers[2] = {0, 0};
    int count = 0;
    bool digits = false;
    for (; i < bytes.size() && count < 2; ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        numbers[count] = std::min(numbers[count] * 10 + (c - '0'), kMaxReportedNumber);
        digits = true;
      } else if (c == ';' && count == 0 && digits) {
        count = 1;
        digits = false;
      } else if (c == 'R' && count == 1 && digits) {
        row = numbers[0];
        column = numbers[1];
        bytes.erase(at, i + 1 - at);
        return true;
      } else {
        break;
      }
    }
  }
  return false;
}

TerminalOwner::~TerminalOwner() {
  restore();
  SignalsHeld held;
  if (servedOwner == this) servedOwner = nullptr;
  if (cleanupGiven_) servedCleanup = {};
}

void TerminalOwner::cleanUpOnSignals(SignalCleanup cleanup) {
  SignalsHeld held;
  servedCleanup = cleanup;
  cleanupGiven_ = true;
  serveEndingSignals();
}

const TerminalStart& TerminalOwner::start(int inputFd, int outputFd, bool drawsScreen) {
  {
    // What a handler restores is in place, and the handlers too, before
    // the first change to the terminal.
    SignalsHeld held;
    if (device_.isTerminal(inputFd)) takeKeyboard(inputFd);
    if (drawsScreen) screenFd_ = outputFd;
    active_ = 1;
    serve(this);
  }
  if (haveKeyboard_) setKeyboardModes(kRun);
  if (drawsScreen) measureScreen(haveKeyboard_ ? inputFd : -1, outputFd);
  return start_;
}

bool TerminalOwner::takeKeyboard(int fd) {
  haveKeyboard_ = device_.modes(fd, saved_);
  if (!haveKeyboard_) return false;
  keyboardFd_ = fd;
  runModes_ = withoutEcho(saved_, false, 0);
  promptModes_ = withoutEcho(saved_, true, 1);
  keyboardModes_ = kSaved;
  return true;
}

void TerminalOwner::setKeyboardModes(int modes) {
  SignalsHeld held;
  keyboardModes_ = modes;
  device_.setModes(keyboardFd_, modes == kSaved ? saved_ : modes == kRun ? runModes_ : promptModes_);
}

// Asks the terminal where its cursor stands; keys typed meanwhile are kept.
void TerminalOwner::queryCursor(int inFd, int outFd) {
  device_.write(outFd, "\x1b[6n", 4, true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  std::string received;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) break;
    char buffer[64];
    const long n = device_.read(inFd, buffer, sizeof buffer, static_cast<int>(left));
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
    if (takeCursorReport(received, start_.row, start_.column)) {
      start_.typedAhead = received;
      return;
    }
  }
  start_.typedAhead = received;
  start_.row = 0;
  // The report may still come: it is read and dropped at the end.
  reportLate_ = true;
}

void TerminalOwner::dropLateReport(int fd) {
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  int row = 0;
  int column = 0;
  while (!takeCursorReport(received, row, column)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    char buffer[64];
    if (left <= 0) break;
    const long n = device_.read(fd, buffer, sizeof buffer, static_cast<int>(left));
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  reportLate_ = false;
}

void TerminalOwner::measureScreen(int keyboardFd, int outputFd) {
  int width = 0;
  int height = 0;
  if (device_.windowSize(outputFd, width, height)) {
    start_.width = std::min(width, kMaxScreenWidth);
    start_.height = std::min(height, kMaxScreenHeight);
  }
  start_.row = 0;
  // The cursor report comes on the terminal's input: the keyboard, or the
  // controlling terminal when standard input is redirected.
  if (keyboardFd >= 0) {
    queryCursor(keyboardFd, outputFd);
  } else if (const int tty = device_.openControllingTerminal(); tty >= 0) {
    if (device_.modes(tty, savedQuery_)) {
      queryModes_ = withoutEcho(savedQuery_, false, 0);
      {
        SignalsHeld held;
        queryFd_ = tty;
        device_.setModes(tty, queryModes_);
      }
      queryCursor(tty, outputFd);
      start_.typedAhead.clear();
      SignalsHeld held;
      device_.setModes(tty, savedQuery_);
      queryFd_ = -1;
    }
    device_.close(tty);
  }
  if (start_.row == 0) {
    start_.row = start_.height;
    start_.column = 1;
  }
  start_.row = std::clamp(start_.row, 1, start_.height);
  start_.column = std::clamp(start_.column, 1, start_.width);
}

void TerminalOwner::noteCursor(int row, int column) {
  row_ = row;
  column_ = column;
}

void TerminalOwner::setScrollingArea(int bottom, std::string& out) {
  // Noted before the bytes go out: a restore from a signal then resets it.
  scrollingBottom_ = bottom;
  char sequence[kSequenceRoom];
  out.append(sequence, putScrollingArea(sequence, bottom));
}

void TerminalOwner::resetScrollingArea(std::string& out) {
  char sequence[kSequenceRoom];
  out.append(sequence, putWholeScreenScrolling(sequence));
}

void TerminalOwner::scrollingAreaReset() { scrollingBottom_ = 0; }

bool TerminalOwner::takeResumed() {
  if (!resumed_) return false;
  resumed_ = 0;
  return true;
}

bool TerminalOwner::takeResized(int& width, int& height) {
  if (!resized_) return false;
  resized_ = 0;
  if (screenFd_ < 0 || !device_.windowSize(screenFd_, width, height)) return false;
  width = std::min(width, kMaxScreenWidth);
  height = std::min(height, kMaxScreenHeight);
  return true;
}

void TerminalOwner::waitForKeyPress(int fd) {
  // A moment for the report to be read before keys typed meanwhile are dropped.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (!haveKeyboard_ || keyboardFd_ != fd) {
    // Not taken over at the start: its modes now are the ones to put back.
    SignalsHeld held;
    if (!takeKeyboard(fd)) return;
    active_ = 1;
    serve(this);
  }
  const int before = keyboardModes_;
  setKeyboardModes(kKeyPrompt);
  device_.discardInput(fd);
  char key[16];
  device_.read(fd, key, 1, -1);
  // The rest of a key's escape sequence goes with it.
  while (device_.read(fd, key, sizeof key, 50) > 0) {
  }
  device_.discardInput(fd);
  setKeyboardModes(before);
}

void TerminalOwner::restore() {
  if (!active_) return;
  SignalsHeld held;
  if (reportLate_) {
    // Read while the modes still give each byte as it comes.
    if (haveKeyboard_ && keyboardModes_ != kSaved) {
      dropLateReport(keyboardFd_);
    } else if (const int tty = device_.openControllingTerminal(); tty >= 0) {
      termios before{};
      if (device_.modes(tty, before)) {
        device_.setModes(tty, withoutEcho(before, false, 0));
        dropLateReport(tty);
        device_.setModes(tty, before);
      }
      device_.close(tty);
    }
    reportLate_ = false;
  }
  if (queryFd_ >= 0) {
    device_.setModes(queryFd_, savedQuery_);
    queryFd_ = -1;
  }
  if (haveKeyboard_ && keyboardModes_ != kSaved) {
    device_.setModes(keyboardFd_, saved_);
    keyboardModes_ = kSaved;
  }
  if (screenFd_ >= 0 && scrollingBottom_ > 0) {
    char sequence[kSequenceRoom];
    device_.write(screenFd_, sequence, putWholeScreenScrolling(sequence), true);
    scrollingBottom_ = 0;
  }
  active_ = 0;
}

void TerminalOwner::restoreForSignal() {
  if (!active_) return;
  if (queryFd_ >= 0) device_.setModes(queryFd_, savedQuery_);
  if (haveKeyboard_ && keyboardModes_ != kSaved) device_.setModes(keyboardFd_, saved_);
  if (screenFd_ < 0) return;
  // What the terminal has not taken yet goes, so that the restore fits.
  device_.discardOutput(screenFd_);
  // CAN first ends any control sequence that the run was writing.
  char sequence[3 * kSequenceRoom];
  std::size_t length = 0;
  sequence[length++] = kCancelSequence;
  if (scrollingBottom_ > 0) {
    if (row_ > 0) {
      length += putCursorPosition(sequence + length, row_, column_ > 0 ? column_ : 1);
      if (column_ > 1) {
        // Below the last thing drawn; at the area's bottom, it scrolls.
        sequence[length++] = '\r';
        sequence[length++] = '\n';
      }
    }
    length += putWholeScreenScrolling(sequence + length);
  }
  device_.write(screenFd_, sequence, length, false);
}

bool TerminalOwner::resumeAfterStop(bool ending) {
  if (!active_) return true;
  const int terminal = screenFd_ >= 0 ? screenFd_ : haveKeyboard_ ? keyboardFd_ : queryFd_;
  if (ending || (terminal >= 0 && !device_.inForeground(terminal))) {
    // The stop put the terminal back already; it is no longer the run's.
    active_ = 0;
    return false;
  }
  if (queryFd_ >= 0) device_.setModes(queryFd_, queryModes_);
  if (haveKeyboard_ && keyboardModes_ != kSaved) {
    device_.setModes(keyboardFd_, keyboardModes_ == kRun ? runModes_ : promptModes_);
  }
  if (screenFd_ >= 0 && scrollingBottom_ > 0) {
    char sequence[kSequenceRoom];
    device_.write(screenFd_, sequence, putScrollingArea(sequence, scrollingBottom_), false);
  }
  // The screen is drawn anew, at the size in force now.
  resumed_ = 1;
  resized_ = 1;
  return true;
}

}  // namespace quentar
