#pragma once
// The keyboard, as the key poll sees it.

#include <optional>
#include <string>

#include "terminal/stream_device.h"

namespace quentar {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Never waits for a key: empty when none is waiting, one character, or 00h
  // and a scan code. Redirected input gives its next byte; nothing at all
  // (nullopt) once it is used up.
  virtual std::optional<std::string> poll() = 0;
};

// Standard input that is not a terminal: each poll reads its next byte,
// waiting for it on a non-blocking descriptor too.
class RedirectedKeys : public KeySource {
 public:
  RedirectedKeys(StreamDevice& device, int fd) : device_(device), fd_(fd) {}
  std::optional<std::string> poll() override;

 private:
  StreamDevice& device_;
  int fd_;
};

}  // namespace quentar
