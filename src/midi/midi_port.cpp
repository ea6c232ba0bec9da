/*
 * Works out how long bytes take to leave a port and puts a port's result into words.
 */
#include "midi/midi_port.h"

#include <algorithm>
#include <cstring>

namespace quentar::midi {

Clock::duration wireTime(const MidiPort& port, std::size_t size) {
  // The slower byte time counts: where the port reports 0, 127 bytes still take 127 * 320 us =
  // 40.64 ms.
  return std::max<Clock::duration>(port.byteTime(), kMidiByteTime) * static_cast<long>(size);
}

std::string describe(const PortResult& result) {
  switch (result.status) {
    case PortResult::Status::done:
      return "done";
    case PortResult::Status::timedOut:
      return "no answer in time";
    case PortResult::Status::stopped:
      return "stopped";
    case PortResult::Status::hungUp:
      return "the port hung up";
    case PortResult::Status::stalled:
      return "the port took no bytes for " + std::to_string(kWriteBound.count()) + " s";
    case PortResult::Status::failed:
      return std::strerror(result.error);
  }
  return "";
}

}  // namespace quentar::midi
