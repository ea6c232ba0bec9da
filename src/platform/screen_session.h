#pragma once
// What the screen output needs of the terminal session around it.

namespace quentar {

class ScreenSession {
 public:
  virtual ~ScreenSession() = default;
  // Where the terminal's cursor stands now, for a restore from a signal.
  virtual void noteCursor(int row, int column) = 0;
  // True once after the run was stopped and continued: the screen must be
  // drawn again.
  virtual bool takeResumed() = 0;
};

}  // namespace quentar
