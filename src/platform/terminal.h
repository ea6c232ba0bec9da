#pragma once
// What the program needs of a terminal on standard input and output.

namespace quentar {

class TerminalOwner;

bool isTerminal(int fd);

// False for a terminal that cannot address its cursor: TERM unset, empty or
// "dumb" (an editor's shell buffer, say).
bool canAddressCursor(const char* term);

// The one wait for a key of a failed run on a console.
class KeyPressWait {
 public:
  virtual ~KeyPressWait() = default;
  // Empties the keyboard's queue, waits for one key without echoing it, and
  // empties the queue again.
  virtual void waitForKeyPress() = 0;
};

// The wait on the keyboard `fd`, through the terminal's owner.
class TerminalKeyPressWait : public KeyPressWait {
 public:
  TerminalKeyPressWait(TerminalOwner& owner, int fd) : owner_(owner), fd_(fd) {}
  void waitForKeyPress() override;

 private:
  TerminalOwner& owner_;
  int fd_;
};

}  // namespace quentar
