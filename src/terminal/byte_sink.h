#pragma once
// Where console bytes finally go: a file descriptor, written through the
// stream device seam (tests put memory in its place).

#include <string>
#include <string_view>

#include "terminal/stream_device.h"

namespace quentar {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes`; a sink that cannot take them drops them.
  virtual void write(std::string_view bytes) = 0;
};

// A descriptor. A closed or broken pipe takes nothing more, silently; any
// other failed write (a full disk, /dev/full, an I/O error) is noted, and
// told once to `onFailure` as it happens; what follows is dropped too.
class FdSink : public ByteSink {
 public:
  FdSink(StreamDevice& device, int fd) : device_(device), fd_(fd) {}
  void write(std::string_view bytes) override;

  // Told the system's error number of the first write that failed.
  void whenFailing(void (*onFailure)(int error, void* context), void* context) {
    onFailure_ = onFailure;
    context_ = context;
  }
  // The error number of the first failed write (not a broken pipe), 0 while none.
  int failure() const { return failure_; }

 private:
  StreamDevice& device_;
  int fd_;
  int failure_ = 0;
  bool broken_ = false;
  void (*onFailure_)(int, void*) = nullptr;
  void* context_ = nullptr;
};

}  // namespace quentar
