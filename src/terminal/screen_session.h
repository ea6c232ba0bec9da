#pragma once
// What the screen output needs of the terminal's owner around it.

#include <string>

namespace quentar {

class ScreenSession {
 public:
  virtual ~ScreenSession() = default;
  // Where the terminal's cursor stands now, for a restore from a signal.
  virtual void noteCursor(int row, int column) = 0;
  // Rows 1 to `bottom` scroll from now on: the owner notes it and appends
  // the bytes that set them to `out`, where they go out in order with the
  // screen's own.
  virtual void setScrollingArea(int bottom, std::string& out) = 0;
  // The whole screen scrolls again: the bytes appended to `out`, and noted
  // by `scrollingAreaReset` once they went out.
  virtual void resetScrollingArea(std::string& out) = 0;
  virtual void scrollingAreaReset() = 0;
  // True once after the run was stopped and continued: the screen must be
  // drawn again.
  virtual bool takeResumed() = 0;
  // True once after the window may have changed size, with its size now.
  virtual bool takeResized(int& width, int& height) = 0;
};

}  // namespace quentar
