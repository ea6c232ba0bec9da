#pragma once
// The real MIDI port. Only a MIDI port is a port (a pseudo-terminal's
// slave, a serial line, an ALSA raw MIDI device), decided on a handle that
// only looks at the device before it is opened for reading and writing;
// anything else is refused and never opened. A terminal is put in raw mode
// (read back: one that does not take it is refused), a serial line at MIDI
// speed (31,250 baud, or the speed asked for); its modes and both speeds
// come back exactly as found when the port goes, and from a crash.

#include <memory>
#include <optional>
#include <string>

#include "midi/midi_port.h"

namespace quentar::midi {

inline constexpr unsigned kMidiBaud = 31250;

struct PortOpening {
  std::unique_ptr<MidiPort> port;
  std::string problem;  // the message where it cannot be used
};

// `name` as the user gave it (a path, hw:C,D); `baud` a speed asked for
// (applied to any terminal; without it a serial line is set to 31,250 and
// a pseudo-terminal left alone); `wakeFd` readable when the user stops the
// run; `usage` the command line shown when a file stands where the port
// should ("quentar-send PORT FILE.SDS..."); `root` where the kernel's
// tables stand.
PortOpening openMidiPort(const std::string& name, std::optional<unsigned> baud, int wakeFd,
                         const std::string& usage, const std::string& root = "");

}  // namespace quentar::midi
