#pragma once
// The terminal's one owner: the modes saved at the start, the modes in force
// (the run's, the key prompt's, the cursor query's on the controlling
// terminal), the scrolling area and where the cursor stands. It alone sets
// and resets them, and its one restore serves the normal end, the failure
// path and the signal handlers. It reaches the terminal through a
// TerminalDevice.

#include <csignal>
#include <string>

#include <termios.h>

#include "terminal/screen_session.h"
#include "terminal/terminal_device.h"

namespace quentar {

// The largest screen the run models; a larger terminal is used in part.
inline constexpr int kMaxScreenWidth = 1000;
inline constexpr int kMaxScreenHeight = 1000;
// Numbers in a cursor report stop growing here.
inline constexpr int kMaxReportedNumber = 99999;

struct TerminalStart {
  int width = 80;
  int height = 25;
  int row = 25;
  int column = 1;
  std::string typedAhead;  // keys read while waiting for the cursor report
};

// What the run puts right, besides the terminal, when a signal ends it or a
// crash does: called inside the handler, so it must be safe there.
struct SignalCleanup {
  void (*run)(void* context) = nullptr;
  void* context = nullptr;
};

class TerminalOwner : public ScreenSession {
 public:
  explicit TerminalOwner(TerminalDevice& device) : device_(device) {}
  ~TerminalOwner() override;
  TerminalOwner(const TerminalOwner&) = delete;
  TerminalOwner& operator=(const TerminalOwner&) = delete;

  // Takes over the keyboard when `inputFd` is a terminal, and the screen on
  // `outputFd` when `drawsScreen`: finds out its size and the cursor's
  // place. The signal handlers serve this owner from before the first
  // change on.
  const TerminalStart& start(int inputFd, int outputFd, bool drawsScreen);
  const TerminalStart& started() const { return start_; }
  // From now on, with a terminal or without, every signal that ends the run
  // (a crash too) runs `cleanup` first, then puts the terminal back where
  // the owner has it, then ends the run by the signal. Until the owner goes.
  void cleanUpOnSignals(SignalCleanup cleanup);

  void noteCursor(int row, int column) override;
  void setScrollingArea(int bottom, std::string& out) override;
  void resetScrollingArea(std::string& out) override;
  void scrollingAreaReset() override;
  bool takeResumed() override;
  bool takeResized(int& width, int& height) override;

  // The key prompt of a failed run: drops what was typed, waits for one key
  // on `fd` without echo (break keys included), drops the rest.
  void waitForKeyPress(int fd);

  // Puts back the modes saved at the start and the whole screen scrolling.
  // Safe to repeat; the signals that the handlers serve wait meanwhile.
  void restore();

  // What the signal handlers do, for tests to call without a signal. On a
  // signal that ends the run or stops it: the modes saved, the whole
  // screen scrolling, the cursor at the start of a line below the last
  // thing drawn, without ever waiting for the terminal.
  void restoreForSignal();
  // After a stop: the modes in force before it and the scrolling area
  // again, the screen to be drawn anew at the size now in force. Where the
  // run was continued only to end (`ending`: a signal that ends it waits)
  // or no longer in the foreground, the terminal stays as the stop left it
  // and nothing of the run touches it again; false then.
  bool resumeAfterStop(bool ending = false);
  void noteResize() { resized_ = 1; }

 private:
  enum Modes : int { kSaved, kRun, kKeyPrompt };
  // Saves `fd`'s modes as the ones to put back and makes the run's and the
  // key prompt's from them; false when it has none.
  bool takeKeyboard(int fd);
  void setKeyboardModes(int modes);
  void queryCursor(int inFd, int outFd);
  // A cursor report that came after the query gave up: read and dropped,
  // never left for the shell.
  void dropLateReport(int fd);
  void measureScreen(int keyboardFd, int outputFd);

  TerminalDevice& device_;
  TerminalStart start_;
  volatile sig_atomic_t active_ = 0;
  bool cleanupGiven_ = false;
  int keyboardFd_ = -1;
  bool haveKeyboard_ = false;
  termios saved_{};
  termios runModes_{};
  termios promptModes_{};
  volatile sig_atomic_t keyboardModes_ = kSaved;  // in force
  // The controlling terminal while the cursor query has changed its modes.
  volatile sig_atomic_t queryFd_ = -1;
  termios savedQuery_{};
  termios queryModes_{};
  int screenFd_ = -1;
  volatile sig_atomic_t scrollingBottom_ = 0;
  volatile sig_atomic_t row_ = 0;
  volatile sig_atomic_t column_ = 0;
  volatile sig_atomic_t resumed_ = 0;
  volatile sig_atomic_t resized_ = 0;
  bool reportLate_ = false;
};

// Parses a cursor position report ESC [ row ; column R out of `bytes`; the
// other bytes are left in `bytes`.
bool takeCursorReport(std::string& bytes, int& row, int& column);

}  // namespace quentar
