#pragma once
// What the screen output needs of the terminal's owner around it.

namespace quentar {

class ScreenSession {
 public:
  virtual ~ScreenSession() = default;
  // Where the terminal's cursor stands now, for a restore from a signal.
  virtual void noteCursor(int row, int column) = 0;
  // Rows 1 to `bottom` scroll from now on (0: the whole screen does). Told
  // before the bytes that set an area go out, and after those that reset it.
  virtual void noteScrollingArea(int bottom) = 0;
  // True once after the run was stopped and continued: the screen must be
  // drawn again.
  virtual bool takeResumed() = 0;
  // True once after the window may have changed size, with its size now.
  virtual bool takeResized(int& width, int& height) = 0;
};

}  // namespace quentar
