#pragma once
// Keys from a terminal, whatever its modes: the run's non-canonical mode, or
// the modes a pager left (character mode), or line mode, where the bytes of
// a line arrive once Enter is pressed. The poll takes one key per call in
// the order typed: a character, 1Bh for an Escape alone (in line mode, an
// ESC before the line end), or 00h and a scan code for the escape sequences
// of function, cursor and editing keys. It waits only for the rest of a
// sequence already begun.

#include <string>

#include "terminal/key_source.h"
#include "terminal/terminal_device.h"

namespace quentar {

class TerminalKeys : public KeySource {
 public:
  // Reads `fd` through `device`; `typedAhead` holds bytes already read
  // from the terminal.
  TerminalKeys(TerminalDevice& device, int fd, std::string typedAhead = {})
      : device_(device), fd_(fd), queue_(std::move(typedAhead)) {}
  std::optional<std::string> poll() override;

 private:
  // Takes what the terminal has delivered, waiting up to `timeoutMs` for
  // the first byte, until `limit` bytes stand in the queue.
  void take(std::size_t limit, int timeoutMs);

  TerminalDevice& device_;
  int fd_;
  std::string queue_;
};

// True when `bytes` begin with an escape sequence that is not complete yet
// (ESC alone among them): its rest may still be on the way.
bool startsWithPartialSequence(const std::string& bytes);

// Numbers in key sequences stop growing here.
inline constexpr int kMaxKeyNumber = 99999;

// Takes the first key off `bytes`; empty when `bytes` starts with a sequence
// that names no key (it is dropped).
std::string takeKey(std::string& bytes);

}  // namespace quentar
