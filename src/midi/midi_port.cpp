#include "midi/midi_port.h"

#include <cstring>

namespace quentar::midi {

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
      return "the port took no bytes for 2 s";
    case PortResult::Status::failed:
      return std::strerror(result.error);
  }
  return "";
}

}  // namespace quentar::midi
