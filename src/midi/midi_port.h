#pragma once
// The seam under the transfer programs: a MIDI port and the clock. The
// programs use a device (an ALSA raw MIDI device, or a serial line or
// pseudo-terminal in raw mode) and the steady clock; tests put a simulated
// sampler in their place. Every wait has an end: a deadline, and the stop
// the user asks for with a signal.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quentar::midi {

using Clock = std::chrono::steady_clock;

// 10 bits a byte at 31,250 baud: the time a byte takes on a MIDI cable.
inline constexpr std::chrono::microseconds kMidiByteTime{320};
// A whole data packet on the cable (127 bytes): 40.6 ms.
inline constexpr std::chrono::microseconds kMessageWireTime = kMidiByteTime * 127;
// How long both programs wait for a port that takes no byte, beyond the
// message's own time on the line, before it counts as failed.
inline constexpr std::chrono::seconds kWriteBound{2};
// How long a CANCEL is offered to a port at the end of a transfer.
inline constexpr std::chrono::milliseconds kCancelBound{250};
// Refusals of one message (or repeats of one packet) before a transfer gives up.
inline constexpr int kMostRefusals = 10;
inline constexpr const char* kMostRefusalsText = "ten";
static_assert(kMostRefusals == 10, "kMostRefusalsText says the count in words");

struct PortResult {
  enum class Status {
    done,  // the bytes were written, or some were read
    timedOut,  // nothing came before the deadline
    stopped,  // the user stopped the run
    hungUp,  // the other side went away
    stalled,  // the port took no bytes until the deadline
    failed,  // a system error, in `error`
  } status = Status::done;
  std::size_t count = 0;  // bytes read
  int error = 0;
};
// "the port hung up", "the port took no bytes for 2 s", the system's text.
std::string describe(const PortResult& result);
// True for the results that end a transfer: a port that no longer works.
constexpr bool portBroken(const PortResult& r) {
  return r.status == PortResult::Status::hungUp || r.status == PortResult::Status::stalled ||
         r.status == PortResult::Status::failed;
}

class MidiPort {
 public:
  virtual ~MidiPort() = default;
  // Writes all of `bytes` before `deadline`.
  virtual PortResult write(const std::uint8_t* bytes, std::size_t size, Clock::time_point deadline) = 0;
  // Waits until `deadline` for bytes and reads what came, at most `size`.
  virtual PortResult read(std::uint8_t* into, std::size_t size, Clock::time_point deadline) = 0;
  // Writes what must go even after the user stopped (a CANCEL), giving up
  // at `deadline`.
  virtual void offer(const std::uint8_t* bytes, std::size_t size, Clock::time_point deadline) = 0;
  // How long a byte takes to leave: the line's speed, 0 where there is no
  // line (a pseudo-terminal).
  virtual Clock::duration byteTime() const = 0;
};

// The time `size` bytes take to leave `port`: never less than on a MIDI
// cable, since a pseudo-terminal or a USB interface may feed one.
Clock::duration wireTime(const MidiPort& port, std::size_t size);

class MidiClock {
 public:
  virtual ~MidiClock() = default;
  virtual Clock::time_point now() = 0;
};

class SteadyClock : public MidiClock {
 public:
  Clock::time_point now() override { return Clock::now(); }
};

}  // namespace quentar::midi
