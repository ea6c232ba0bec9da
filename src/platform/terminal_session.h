#pragma once
// The terminal on standard output for the time of a run: its size, the
// cursor where the run starts, the keyboard in non-canonical no-echo mode,
// and everything put back on every way a run can end, signals included.

#include <optional>
#include <string>

#include "platform/screen_session.h"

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

class TerminalSession : public ScreenSession {
 public:
  // Takes over the keyboard when `inputFd` is a terminal, and the screen on
  // `outputFd` when `drawsScreen`: its size and the cursor's place are
  // found out, and its scrolling is put back on every end.
  TerminalSession(int inputFd, int outputFd, bool drawsScreen);
  ~TerminalSession() override { restore(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  const TerminalStart& start() const { return start_; }

  // Where the terminal's cursor stands, for a restore from a signal.
  void noteCursor(int row, int column) override;
  // Puts the keyboard modes back and the whole screen scrolling. Safe to repeat.
  void restore();
  // True once after the run was stopped and continued.
  bool takeResumed() override;

 private:
  void measureScreen(int keyboardFd, int outputFd);

  TerminalStart start_;
};

// Parses a cursor position report ESC [ row ; column R out of `bytes`; the
// other bytes are left in `bytes`.
bool takeCursorReport(std::string& bytes, int& row, int& column);

}  // namespace quentar
