#pragma once
// The key prompt's wait of a failed run on a console.

namespace quentar {

class TerminalOwner;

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
