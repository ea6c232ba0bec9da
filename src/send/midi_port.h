#pragma once
// The seam under the sender: the MIDI port and the clock. The program uses
// a device (an ALSA raw MIDI device, or a serial or pseudo-terminal device
// put in raw mode for the transfer) and the steady clock; tests put a
// simulated sampler and a simulated clock in their place.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quentar::send {

using Clock = std::chrono::steady_clock;

class MidiPort {
 public:
  virtual ~MidiPort() = default;
  // Writes all of `bytes`; 0, or the system's error number.
  virtual int write(const std::uint8_t* bytes, std::size_t size) = 0;
  // Waits until `deadline` (time_point::max(): for ever) for bytes and reads
  // what came: their number, 0 when none came in time or the wait was
  // interrupted, or the system's error number negated.
  virtual long read(std::uint8_t* into, std::size_t size, Clock::time_point deadline) = 0;
};

class SendClock {
 public:
  virtual ~SendClock() = default;
  virtual Clock::time_point now() = 0;
  virtual void sleepUntil(Clock::time_point when) = 0;
};

class SteadyClock : public SendClock {
 public:
  Clock::time_point now() override { return Clock::now(); }
  void sleepUntil(Clock::time_point when) override;
};

// A port named as the user names it: a device path, or hw:C,D for
// /dev/snd/midiCcDd. Gives nullptr and the system's error number where it
// cannot be opened. A terminal device is in raw mode until the port goes.
std::unique_ptr<MidiPort> openMidiPort(const std::string& name, int& error, std::string& path);

// The device path of hw:C,D, or the name itself.
std::string portPath(const std::string& name);

// The ALSA raw MIDI devices: "hw:C,D  /dev/snd/midiCcDd  card name" each.
std::vector<std::string> listMidiPorts(const std::string& deviceDirectory = "/dev/snd",
                                       const std::string& cardsFile = "/proc/asound/cards");

}  // namespace quentar::send
