#pragma once
// MIDI ports as users name them: a device path, or ALSA's hw:C,D and
// hw:C,D,S (the form its own tools print) for /dev/snd/midiCcDd.

#include <string>
#include <vector>

namespace quentar::midi {

struct PortPath {
  std::string path;
  std::string problem;  // why the name cannot be opened, where it cannot
};
PortPath portPath(const std::string& name);
// The largest card or device number of hw:C,D.
inline constexpr unsigned kLargestAlsaNumber = 255;

// The ALSA raw MIDI devices: "hw:C,D  /dev/snd/midiCcDd  card name" each.
std::vector<std::string> listMidiPorts(const std::string& deviceDirectory = "/dev/snd",
                                       const std::string& cardsFile = "/proc/asound/cards");

}  // namespace quentar::midi
