#pragma once
// The real MIDI port. Only a MIDI port is a port: on the opened handle, a
// terminal (a serial line or a pseudo-terminal) or an ALSA sound device;
// anything else is refused before a byte is written. A terminal is put in
// raw mode, a serial line at MIDI speed (31,250 baud, or the speed asked
// for); both come back when the port goes.

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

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
// should ("quentar-send PORT FILE.SDS...").
PortOpening openMidiPort(const std::string& name, std::optional<unsigned> baud, int wakeFd,
                         const std::string& usage);

// What a file of this mode is, for a refusal: "a regular file", "a FIFO"...
std::string kindOf(mode_t mode);
// Pseudo-terminal devices by their device number (masters and slaves).
bool isPseudoTerminal(dev_t device);
// ALSA's devices: the sound major.
bool isSoundDevice(dev_t device);

}  // namespace quentar::midi
