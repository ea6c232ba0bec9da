// Fuzz target: a hostile sampler. Its bytes reach the receiver through the
// port seam in reads whose sizes the input chooses, on a simulated clock;
// the dump goes to a sink in memory. Whatever comes, the receive ends, and
// a dump it calls complete is a header and the packets its length asks for.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/midi_port.h"
#include "receive/receiver.h"
#include "sds_messages/dump_check.h"
#include "sds_messages/extensions.h"
#include "sds_messages/messages.h"

namespace {

using namespace quentar;
using Bytes = std::vector<std::uint8_t>;

class HostilePort : public midi::MidiPort, public midi::MidiClock {
 public:
  HostilePort(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  midi::PortResult write(const std::uint8_t*, std::size_t, midi::Clock::time_point) override { return {}; }
  void offer(const std::uint8_t*, std::size_t, midi::Clock::time_point) override {}
  midi::PortResult read(std::uint8_t* into, std::size_t size, midi::Clock::time_point deadline) override {
    if (at_ >= size_) {
      now_ = std::max(now_, deadline);
      return {midi::PortResult::Status::timedOut, 0, 0};
    }
    // The next byte says how many follow in this read (1 to 64).
    const std::size_t chunk =
        std::min<std::size_t>({std::size_t{1} + (data_[at_++] & 0x3Fu), size, size_ - at_});
    std::copy_n(data_ + at_, chunk, into);
    at_ += chunk;
    now_ += std::chrono::milliseconds(1);
    return {midi::PortResult::Status::done, chunk, 0};
  }
  midi::Clock::duration byteTime() const override { return midi::kMidiByteTime; }
  midi::Clock::time_point now() override { return now_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  midi::Clock::time_point now_{};
};

class MemorySink : public receive::DumpSink {
 public:
  Bytes bytes;
  bool completed = false;
  int begin(const sds_messages::Header& header) override {
    bytes.assign(header.begin(), header.end());
    return 0;
  }
  int append(const sds_messages::Packet& packet) override {
    bytes.insert(bytes.end(), packet.begin(), packet.end());
    return 0;
  }
  // After the packets, only a name or loops of the channel.
  int appendMessage(std::span<const std::uint8_t> message) override {
    if (!sds_messages::parseName(message, 0) && !sds_messages::parseLoop(message, 0)) __builtin_trap();
    return 0;
  }
  int complete() override {
    completed = true;
    return 0;
  }
  int keepPartial(const sds_messages::Header& header) override {
    if (bytes.size() < header.size()) __builtin_trap();
    std::copy(header.begin(), header.end(), bytes.begin());
    return 0;
  }
  void abandon() override { bytes.clear(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte: --keep-partial, and the sample asked for (0 or 1).
  const bool keep = data[0] & 1;
  const std::uint16_t sample = (data[0] >> 1) & 1;
  HostilePort port(data + 1, size - 1);
  const volatile std::sig_atomic_t running = 0;
  receive::DumpReceiver receiver(port, port, running);
  receive::ReceiveOptions options;
  options.keepPartial = keep;
  MemorySink sink;
  const receive::SampleOutcome outcome = receiver.receive(sample, options, sink, nullptr);
  if (outcome.packets > outcome.total) __builtin_trap();
  if (outcome.end == receive::SampleOutcome::End::received) {
    namespace m = sds_messages;
    if (!sink.completed || sink.bytes.size() != m::kHeaderSize + m::kPacketSize * outcome.total)
      __builtin_trap();
    if (m::dumpHeaderProblem(sink.bytes)) __builtin_trap();
  }
  return 0;
}
