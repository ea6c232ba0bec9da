#pragma once
// The line on a terminal that follows a transfer, packet by packet, as
// both transfer programs draw it on standard error.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "midi/error_output.h"
#include "midi/midi_port.h"

namespace quentar::midi {

// "1 packet", "2 packets".
std::string counted(std::size_t n, const std::string& one);

// "BIRD.SDS  120/139 packets  86%  0:02 left  0 resent": `again` counts the
// packets sent again, named by `againWord`.
std::string progressText(const std::string& name, std::size_t done, std::size_t total, std::size_t again,
                         Clock::duration elapsed, const std::string& againWord = "resent");

// Told after every packet.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void update(std::size_t done, std::size_t total, std::size_t again, Clock::duration elapsed) = 0;
  // Told while a sample is asked for and nothing has come yet.
  virtual void asking(std::uint16_t /*sample*/) {}
};

// The progress of one file on a terminal: the line is drawn anew, at most
// ten times a second (and at the last packet), and ended by the summary.
class TerminalProgress : public ProgressSink {
 public:
  TerminalProgress(ErrorOutput& out, std::string name, std::string againWord = "resent")
      : out_(out), name_(std::move(name)), againWord_(std::move(againWord)) {}
  void update(std::size_t done, std::size_t total, std::size_t again, Clock::duration elapsed) override;
  // "S00003.SDS  asking for sample 3...".
  void asking(std::uint16_t sample) override;

 private:
  ErrorOutput& out_;
  std::string name_;
  std::string againWord_;
  std::optional<Clock::duration> shownAt_;
};

// Seconds with one decimal: "5.7 s".
std::string secondsText(Clock::duration time);

}  // namespace quentar::midi
