#pragma once
// The messages that come in on a MIDI port, one at a time: the bytes of a
// read that follow a message stay for the next call, so that two replies
// sent together (ACK and CANCEL in one write) are both heard. Real-time
// bytes and everything outside a system-exclusive message are passed over.

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <span>

#include "midi/midi_port.h"
#include "sds_messages/message_scanner.h"

namespace quentar::midi {

class MessageReader {
 public:
  MessageReader(MidiPort& port, MidiClock& clock, const volatile std::sig_atomic_t& interrupted)
      : port_(port), clock_(clock), interrupted_(interrupted) {}

  enum class Got { message, timedOut, stopped, broken };
  // The next whole message until `deadline`, valid until the next call;
  // after `broken`, `failure()` tells what happened to the port.
  Got next(Clock::time_point deadline, std::span<const std::uint8_t>& message);
  // Drops what has come and what comes until the port has been quiet for
  // `quiet`, or until `deadline` at the latest: `timedOut` then, or what
  // ended the wait (`stopped`, `broken`).
  Got settle(Clock::duration quiet, Clock::time_point deadline);
  const PortResult& failure() const { return failure_; }

 private:
  Got read(Clock::time_point deadline);

  MidiPort& port_;
  MidiClock& clock_;
  const volatile std::sig_atomic_t& interrupted_;
  sds_messages::MessageScanner scanner_;
  std::uint8_t buffer_[512]{};
  std::size_t taken_ = 0;
  std::size_t held_ = 0;
  PortResult failure_;
};

// Offers the sampler a CANCEL of message `number` for a short time at most
// (kCancelBound): the one way both programs tell it to stop, whatever
// ended the transfer.
void offerCancel(MidiPort& port, MidiClock& clock, std::uint8_t channel, std::uint8_t number);

}  // namespace quentar::midi
