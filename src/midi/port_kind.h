#pragma once
// What a device is, decided before it is ever opened for reading or
// writing: only a pseudo-terminal's slave, a serial line or an ALSA raw MIDI
// device is a MIDI port. The decision is a pure function of what the
// device's handle (opened only to look at it) tells and of the kernel's own
// tables: /sys/dev/char, and where /sys is missing /proc/tty/drivers and
// /proc/asound/devices. Every other device is refused, with its kind: a
// memory device, a watchdog (opening one arms it), a sound node that is no
// raw MIDI device, a virtual console, /dev/tty, /dev/console and /dev/ptmx,
// and the terminal the program itself runs in.

#include <sys/types.h>

#include <string>
#include <vector>

namespace quentar::midi {

// What the look at the device's handle found.
struct DeviceFacts {
  mode_t mode = 0;
  dev_t device = 0;  // the device number, for a device
  bool onDevpts = false;  // it lives on a devpts file system
};

struct PortKind {
  enum class Kind { pseudoTerminal, serialLine, rawMidi, refused } kind = Kind::refused;
  std::string problem;  // why it is refused: "/dev/zero is a mem device (zero), not a MIDI port"
  bool terminal() const { return kind == Kind::pseudoTerminal || kind == Kind::serialLine; }
};

// `name` as the user gave it; `root` where the kernel's tables stand ("/",
// or a tree of a test's own); `own` the devices of the program's
// controlling terminal and of its standard streams that are terminals;
// `usage` the command line told where a file stands for the port.
PortKind decidePort(const std::string& name, const DeviceFacts& facts, const std::string& root,
                    const std::vector<dev_t>& own, const std::string& usage);

// What a file of this mode is, for a refusal: "a regular file", "a FIFO"...
std::string kindOf(mode_t mode);

// The program's controlling terminal, from /proc/self/stat under `root`; 0 where it has none.
dev_t controllingTerminal(const std::string& root);

}  // namespace quentar::midi
