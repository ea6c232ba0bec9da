#pragma once
// A screen session for tests: the window changes size and the run is
// resumed when the test says so; the scrolling area told is kept.

#include <utility>

#include "terminal/screen_session.h"

namespace quentar::testing {

class ScriptedScreenSession : public ScreenSession {
 public:
  void noteCursor(int, int) override {}
  void noteScrollingArea(int bottom) override { area = bottom; }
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
