#pragma once
// Keys from a terminal in non-canonical mode. The poll never waits; it takes
// one key per call in the order typed: a character, 1Bh for Escape alone, or
// 00h and a scan code for the escape sequences of function, cursor and
// editing keys.

#include <string>

#include "platform/key_source.h"

namespace quentar {

class TerminalKeys : public KeySource {
 public:
  // `typedAhead` holds bytes already read from the terminal.
  TerminalKeys(int fd, std::string typedAhead = {}) : fd_(fd), queue_(std::move(typedAhead)) {}
  std::optional<std::string> poll() override;

 private:
  void readWaiting();

  int fd_;
  std::string queue_;
};

// A terminal whose modes the run leaves as they stand, because its output
// goes elsewhere: each poll takes one byte of what the terminal has
// delivered (in line mode, the bytes of a line once Enter is pressed).
class TerminalBytes : public KeySource {
 public:
  explicit TerminalBytes(int fd) : fd_(fd) {}
  std::optional<std::string> poll() override;

 private:
  int fd_;
  std::string queue_;
};

// Numbers in key sequences stop growing here.
inline constexpr int kMaxKeyNumber = 99999;

// Takes the first key off `bytes`; empty when `bytes` starts with a sequence
// that names no key (it is dropped).
std::string takeKey(std::string& bytes);

}  // namespace quentar
