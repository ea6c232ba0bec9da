#pragma once
// What quentar-send tells on standard error: a line per file that follows
// the transfer on a terminal, and a summary per file.

#include <cstddef>
#include <optional>
#include <string>

#include "send/sender.h"

namespace quentar::send {

// "1 packet", "2 packets".
std::string counted(std::size_t n, const std::string& one);

// "BIRD.SDS  120/139 packets  86%  0:02 left  0 resent".
std::string progressText(const std::string& name, std::size_t sent, std::size_t total, std::size_t resends,
                         Clock::duration elapsed);

// "BIRD.SDS: 139 packets sent, acknowledged, 0 resent, 5.7 s", or how the
// transfer ended early.
std::string summaryText(const std::string& name, const FileOutcome& outcome, bool openLoop);

// The progress of one file on a terminal: the line is drawn anew, at most
// ten times a second (and at the last packet), and ended by the summary.
class TerminalProgress : public ProgressSink {
 public:
  TerminalProgress(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  void update(std::size_t sent, std::size_t total, std::size_t resends, Clock::duration elapsed) override;

 private:
  int fd_;
  std::string name_;
  std::optional<Clock::duration> shownAt_;
};

}  // namespace quentar::send
