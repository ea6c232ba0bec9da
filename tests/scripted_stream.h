#pragma once
// A stream device whose calls go as the test says: each call takes the
// next step of its script (bytes taken or given, or a failure with its
// error number); past the script, writes take everything and reads end.

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "terminal/stream_device.h"

namespace quentar::testing {

class ScriptedStream : public StreamDevice {
 public:
  struct Step {
    Step(long r, int e = 0, std::string b = {}) : result(r), error(e), bytes(std::move(b)) {}
    long result;  // bytes taken or given, 0 (the end, or nothing taken), or -1
    int error;  // with -1
    std::string bytes;  // what a read gives
  };
  std::deque<Step> steps;
  std::string written;  // all that was taken
  int waits = 0;  // the waits for a descriptor to be ready
  bool waitFails = false;

  long read(int, char* into, std::size_t size, int& error) override {
    if (steps.empty()) return 0;
    const Step step = steps.front();
    steps.pop_front();
    if (step.result < 0) error = step.error;
    const std::size_t n = std::min(size, step.bytes.size());
    std::memcpy(into, step.bytes.data(), n);
    return step.result < 0 ? -1 : static_cast<long>(n);
  }
  long write(int, const char* bytes, std::size_t size, int& error) override {
    long taken = static_cast<long>(size);
    if (!steps.empty()) {
      const Step step = steps.front();
      steps.pop_front();
      if (step.result < 0) {
        error = step.error;
        return -1;
      }
      taken = std::min(taken, step.result);
    }
    written.append(bytes, static_cast<std::size_t>(taken));
    return taken;
  }
  bool waitReady(int, bool) override {
    ++waits;
    return !waitFails;
  }
};

}  // namespace quentar::testing
