#pragma once
// A screen session for tests: the window changes size and the run is
// resumed when the test says so; the scrolling area told is kept.

#include <string>
#include <utility>

#include "terminal/control_sequences.h"
#include "terminal/screen_session.h"

namespace quentar::testing {

class ScriptedScreenSession : public ScreenSession {
 public:
  void noteCursor(int, int) override {}
  void setScrollingArea(int bottom, std::string& out) override {
    area = bottom;
    char sequence[kSequenceRoom];
    out.append(sequence, putScrollingArea(sequence, bottom));
  }
  void resetScrollingArea(std::string& out) override {
    char sequence[kSequenceRoom];
    out.append(sequence, putWholeScreenScrolling(sequence));
  }
  void scrollingAreaReset() override { area = 0; }
  bool takeResumed() override { return std::exchange(resumed, false); }
  bool takeResized(int& w, int& h) override {
    if (!std::exchange(resized, false)) return false;
    w = width;
    h = height;
    return true;
  }

  bool resumed = false;
  bool resized = false;
  int width = 80;
  int height = 25;
  int area = 0;
};

}  // namespace quentar::testing
