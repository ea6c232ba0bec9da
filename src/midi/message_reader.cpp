/*
 * Turns port reads into whole messages through one buffer and one scanner. next() uses up the
 * buffered bytes before it reads again, and a message split over two reads is completed because
 * the scanner keeps its state. settle() throws both away.
 */
#include "midi/message_reader.h"

namespace quentar::midi {

using Status = PortResult::Status;

MessageReader::Got MessageReader::read(Clock::time_point deadline) {
  if (interrupted_) return Got::stopped;
  const PortResult result = port_.read(buffer_, sizeof buffer_, deadline);
  // Looked at again because the stop may have come during the read; it wins over bytes just
  // received.
  if (result.status == Status::stopped || interrupted_) return Got::stopped;
  if (portBroken(result)) {
    failure_ = result;
    return Got::broken;
  }
  if (result.status == Status::timedOut) return Got::timedOut;
  taken_ = 0;
  held_ = result.count;
  return Got::message;
}

MessageReader::Got MessageReader::next(Clock::time_point deadline, std::span<const std::uint8_t>& message) {
  for (;;) {
    while (taken_ < held_) {
      if (const auto whole = scanner_.take(buffer_[taken_++])) {
        message = *whole;
        return Got::message;
      }
    }
    if (const Got got = read(deadline); got != Got::message) return got;
  }
}

MessageReader::Got MessageReader::settle(Clock::duration quiet, Clock::time_point deadline) {
  taken_ = held_ = 0;
  scanner_.reset();
  for (;;) {
    const Clock::time_point now = clock_.now();
    if (now >= deadline) break;
    // Each read that brings bytes starts the quiet time anew: with 100 ms of quiet and a deadline
    // at 250, bytes at 170 move the limit to 250, not 270.
    const Got got = read(std::min(deadline, now + quiet));
    taken_ = held_ = 0;
    if (got == Got::timedOut) break;
    if (got != Got::message) return got;
  }
  return Got::timedOut;
}

void offerCancel(MidiPort& port, MidiClock& clock, std::uint8_t channel, std::uint8_t number) {
  const auto message = sds_messages::replyMessage(channel, sds_messages::Reply::cancel, number);
  port.offer(message.data(), message.size(), clock.now() + kCancelBound);
}

}  // namespace quentar::midi
