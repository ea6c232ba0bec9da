/*
 * Drives a MessageReader from a scripted port that is also its clock, so neither test waits in
 * real time. A read takes bytes from the front of a queue and moves the clock on; with the queue
 * empty it moves the clock to the deadline and reports a timeout. One test cuts each stream at
 * every position and compares the messages heard. The other settles the reader on a port with
 * little, some or endless traffic and checks what it hears next.
 */
#include "midi/message_reader.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace quentar::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A port that hands out the chunks it holds, one per read, and then
// times out.
class ChunkPort : public MidiPort, public MidiClock {
 public:
  std::deque<Bytes> chunks;
  PortResult write(const std::uint8_t*, std::size_t, Clock::time_point) override { return {}; }
  void offer(const std::uint8_t*, std::size_t, Clock::time_point) override {}
  PortResult read(std::uint8_t* into, std::size_t size, Clock::time_point deadline) override {
    if (chunks.empty()) {
      // Jumping to the deadline stands in for the wait; max keeps the clock from running backwards
      // when the deadline has already passed.
      now_ = std::max(now_, deadline);
      return {PortResult::Status::timedOut, 0, 0};
    }
    Bytes& chunk = chunks.front();
    // A chunk larger than the caller's buffer takes several reads, with its rest staying at the
    // front of the queue.
    const std::size_t n = std::min(size, chunk.size());
    std::copy_n(chunk.begin(), n, into);
    chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    if (chunk.empty()) chunks.pop_front();
    // Each read costs a millisecond, so a port that keeps talking still reaches a deadline.
    now_ += std::chrono::milliseconds(1);
    return {PortResult::Status::done, n, 0};
  }
  Clock::duration byteTime() const override { return Clock::duration::zero(); }
  Clock::time_point now() override { return now_; }

 private:
  Clock::time_point now_{};
};

Bytes reply(std::uint8_t kind, std::uint8_t packet) { return {0xF0, 0x7E, 0x00, kind, packet, 0xF7}; }
Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Replies that come together in one read, or cut anywhere between two
// reads, are each heard, in order.
TEST(MessageReader, EveryMessageOfAReadIsHeardWhereverTheReadsAreCut) {
  const Bytes ack = reply(0x7F, 3), nak = reply(0x7E, 3), cancel = reply(0x7D, 3), wait = reply(0x7C, 3);
  // MIDI real-time bytes may stand even inside a system exclusive message; none of the expected
  // lists holds one.
  const Bytes tick = {0xF8}, sense = {0xFE};
  const struct {
    const char* what;
    Bytes stream;
    std::vector<Bytes> heard;
  } cases[] = {
      {"ACK and CANCEL", joined({ack, cancel}), {ack, cancel}},
      {"ACK and NAK", joined({ack, nak}), {ack, nak}},
      {"WAIT and ACK", joined({wait, ack}), {wait, ack}},
      {"real time between and inside",
       joined({tick, ack, sense, Bytes{0xF0, 0x7E, 0xF8, 0x00, 0x7D, 0x03, 0xF7}}),
       {ack, cancel}},
      {"a broken message, then a whole one", joined({Bytes{0xF0, 0x7E, 0x00, 0x90}, nak}), {nak}},
  };
  for (const auto& c : cases) {
    // Both ends are included: a cut at 0 or at the full size delivers the stream as one chunk, any
    // other as two. The empty half is not queued, since it would be a read that is done with 0
    // bytes.
    for (std::size_t cut = 0; cut <= c.stream.size(); ++cut) {
      SCOPED_TRACE(std::string(c.what) + ", cut at " + std::to_string(cut));
      ChunkPort port;
      if (cut > 0)
        port.chunks.emplace_back(c.stream.begin(), c.stream.begin() + static_cast<std::ptrdiff_t>(cut));
      if (cut < c.stream.size())
        port.chunks.emplace_back(c.stream.begin() + static_cast<std::ptrdiff_t>(cut), c.stream.end());
      const volatile std::sig_atomic_t running = 0;
      MessageReader reader(port, port, running);
      std::vector<Bytes> heard;
      std::span<const std::uint8_t> message;
      // The bytes are copied because a span owns none. The loop ends at the first result that is
      // not a message.
      while (reader.next(port.now() + std::chrono::seconds(1), message) == MessageReader::Got::message) {
        heard.emplace_back(message.begin(), message.end());
      }
      EXPECT_EQ(heard, c.heard);
    }
  }
}

// Settling drops what came and what keeps coming until the port is quiet;
// a port that never falls quiet is given up on at the deadline.
TEST(MessageReader, SettlingDropsWhatCameUntilThePortIsQuiet) {
  // A read takes from one chunk at most, so 10000 chunks need at least 10 s of simulated time and
  // outlast the 2 s deadline; 3 do not.
  for (const std::size_t chatter : {std::size_t{0}, std::size_t{3}, std::size_t{10000}}) {
    ChunkPort port;
    for (std::size_t i = 0; i < chatter; ++i) port.chunks.push_back(reply(0x7F, 1));
    port.chunks.push_back({0xF0, 0x7E, 0x00});  // a message begun
    const volatile std::sig_atomic_t running = 0;
    MessageReader reader(port, port, running);
    const Clock::time_point deadline = port.now() + std::chrono::seconds(2);
    EXPECT_EQ(reader.settle(std::chrono::milliseconds(40), deadline), MessageReader::Got::timedOut);
    EXPECT_LE(port.now(), deadline);
    // Only what comes afterwards is heard, and the message begun is gone.
    port.chunks.clear();
    // Had settling kept the begun F0 7E 00, these first three bytes would complete it to a CANCEL
    // for packet 1, and that would be heard before the NAK for packet 2.
    port.chunks.push_back(joined({Bytes{0x7D, 0x01, 0xF7}, reply(0x7E, 2)}));
    std::span<const std::uint8_t> message;
    ASSERT_EQ(reader.next(port.now() + std::chrono::seconds(1), message), MessageReader::Got::message);
    EXPECT_EQ(Bytes(message.begin(), message.end()), reply(0x7E, 2));
  }
}

}  // namespace
}  // namespace quentar::midi
