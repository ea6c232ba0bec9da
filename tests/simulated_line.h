#pragma once
// The simulated sampler on a MIDI cable, with a simulated clock, for the
// transfer programs' seam tests: what the computer writes leaves at the
// line's speed and reaches the sampler once it has left; what the sampler
// sends reaches the computer when its last byte has. The port tells the
// computer the speed it claims, which a fast link (USB) does not keep.

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <vector>

#include "midi/midi_port.h"
#include "sampler/sampler_model.h"

namespace quentar::testing {

class SimulatedLine : public midi::MidiPort, public midi::MidiClock {
 public:
  using Clock = midi::Clock;
  using Bytes = sampler::Bytes;

  explicit SimulatedLine(std::uint8_t channel = 0, Clock::duration byteTime = midi::kMidiByteTime)
      : model(channel, byteTime), lineByteTime(byteTime), claimedByteTime(byteTime) {}

  sampler::SamplerModel model;
  Clock::duration lineByteTime;
  Clock::duration claimedByteTime;

  // All the computer wrote; each whole message, when it began to leave and
  // when it had left.
  Bytes written;
  std::vector<Bytes> messages;
  std::vector<Clock::time_point> sentAt;
  std::vector<Clock::time_point> leftAt;
  // The world moving on while a transfer goes on: called when the
  // computer's message (by its number in `messages`) has left.
  std::function<void(std::size_t message)> onMessage;

  // The user's Ctrl-C, once the clock reaches this, or when the computer
  // waits for ever with nothing to come.
  std::optional<Clock::time_point> interruptAt;
  bool interruptWhenIdle = false;
  // The interface unplugged: the port hangs up once the clock reaches this.
  std::optional<Clock::time_point> hangUpAt;
  volatile std::sig_atomic_t interrupted = 0;

  midi::PortResult write(const std::uint8_t* bytes, std::size_t size, Clock::time_point) override {
    take(model.advance(now_));
    const Clock::time_point start = std::max(now_, lastLeft_);
    const Clock::time_point left = start + lineByteTime * static_cast<int>(size);
    lastLeft_ = left;
    written.insert(written.end(), bytes, bytes + size);
    model.hear(bytes, size, left);
    for (std::size_t i = 0; i < size; ++i) {
      if (bytes[i] == 0xF0) {
        inMessage_.clear();
        messageStart_ = start + lineByteTime * static_cast<int>(i);
      }
      inMessage_.push_back(bytes[i]);
      if (bytes[i] == 0xF7) {
        messages.push_back(inMessage_);
        sentAt.push_back(messageStart_);
        leftAt.push_back(left);
        if (onMessage) onMessage(messages.size() - 1);
      }
    }
    return {};
  }
  void offer(const std::uint8_t* bytes, std::size_t size, Clock::time_point deadline) override {
    write(bytes, size, deadline);
  }

  midi::PortResult read(std::uint8_t* into, std::size_t size, Clock::time_point deadline) override {
    for (;;) {
      if (interruptAt && now_ >= *interruptAt) interrupted = SIGINT;
      if (interrupted) return {midi::PortResult::Status::stopped, 0, 0};
      if (hangUpAt && now_ >= *hangUpAt) return {midi::PortResult::Status::hungUp, 0, 0};
      if (!inbox_.empty()) {
        const std::size_t n = std::min(size, inbox_.size());
        std::copy_n(inbox_.begin(), n, into);
        inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(n));
        return {midi::PortResult::Status::done, n, 0};
      }
      auto next = model.nextEvent();
      for (const auto& at : {interruptAt, hangUpAt}) {
        if (at && (!next || *at < *next)) next = std::max(now_, *at);
      }
      if (!next && deadline == Clock::time_point::max()) {
        // Nothing will ever come: only the user ends this wait.
        if (interruptWhenIdle) interrupted = SIGINT;
        return {interruptWhenIdle ? midi::PortResult::Status::stopped : midi::PortResult::Status::hungUp, 0,
                0};
      }
      if (!next || *next > deadline) {
        now_ = std::max(now_, deadline);
        return {midi::PortResult::Status::timedOut, 0, 0};
      }
      now_ = std::max(now_, *next);
      take(model.advance(now_));
    }
  }
  Clock::duration byteTime() const override { return claimedByteTime; }
  Clock::time_point now() override { return now_; }
  // Time passes outside a transfer (the next file is checked).
  void pass(Clock::duration time) { now_ += time; }

 private:
  void take(const Bytes& bytes) { inbox_.insert(inbox_.end(), bytes.begin(), bytes.end()); }
  Clock::time_point now_{};
  Clock::time_point lastLeft_{};
  Bytes inbox_;
  Bytes inMessage_;
  Clock::time_point messageStart_{};
};

}  // namespace quentar::testing
