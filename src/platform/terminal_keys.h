#pragma once
// Keys from a terminal on standard input; the poll never waits.

#include "platform/key_source.h"

namespace quentar {

class TerminalKeys : public KeySource {
 public:
  explicit TerminalKeys(int fd) : fd_(fd) {}
  std::optional<std::string> poll() override;

 private:
  int fd_;
};

}  // namespace quentar
