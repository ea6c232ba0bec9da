#pragma once
// Standard error as a transfer writes it (progress, summaries): never held
// up by a terminal whose output is stopped (Ctrl-S) or a reader that stopped
// reading. A write waits at most a bound for room, and not at all once the
// user has stopped the run; what cannot be written then is lost, the end
// of the run never is. Standard error itself stays as it is: where it is
// a terminal or a pipe, the writes go through a descriptor of its own,
// opened without blocking, so nothing shared with the shell changes.

#include <string>
#include <string_view>

namespace quentar::midi {

class ErrorOutput {
 public:
  // `fd` is standard error, `wakeFd` readable once the user stopped the run.
  ErrorOutput(int fd, int wakeFd);
  ~ErrorOutput();
  ErrorOutput(const ErrorOutput&) = delete;
  ErrorOutput& operator=(const ErrorOutput&) = delete;

  bool terminal() const { return terminal_; }
  // Where `wait` is false, what finds no room at once is dropped (a
  // progress line, drawn anew soon).
  void write(std::string_view text, bool wait = true);
  // A line: "quentar-send: ...".
  void say(const std::string& line) { write(line + "\n"); }

 private:
  int fd_;
  int own_ = -1;  // the same file, not blocking; -1 where it needs no such
  int wakeFd_;
  bool terminal_;
  bool regular_ = false;
};

}  // namespace quentar::midi
