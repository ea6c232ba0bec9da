/*
 * Turns port names as users type them into device paths, and lists the ALSA raw MIDI devices under
 * the same hw: names. portPath works on the text alone and does not look whether the device
 * exists; listMidiPorts joins the nodes of a directory with the card names from a file.
 */
#include "midi/port_names.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string_view>

#include "midi/command_line.h"

namespace quentar::midi {

PortPath portPath(const std::string& name) {
  if (!name.starts_with("hw:")) return {name, ""};
  // hw:C,D or hw:C,D,S: whole numbers, each within what ALSA numbers.
  std::vector<unsigned> numbers;
  std::string_view rest = std::string_view(name).substr(3);
  for (;;) {
    // "hw:1,0" takes two passes, for "1" and "0". In the last one `comma` is npos, and substr
    // takes all that is left.
    const auto comma = rest.find(',');
    unsigned n = 0;
    if (!numberUpTo(rest.substr(0, comma), kLargestAlsaNumber, n)) {
      return {"", name + ": an ALSA port is hw:CARD,DEVICE, each a number from 0 to " +
                      std::to_string(kLargestAlsaNumber)};
    }
    numbers.push_back(n);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (numbers.size() < 2 || numbers.size() > 3) {
    return {"", name + ": an ALSA port is hw:CARD,DEVICE, each a number from 0 to " +
                    std::to_string(kLargestAlsaNumber)};
  }
  const unsigned card = numbers[0];
  const unsigned device = numbers[1];
  const unsigned subdevice = numbers.size() == 3 ? numbers[2] : 0;
  const std::size_t fields = numbers.size();
  const std::string path = "/dev/snd/midiC" + std::to_string(card) + "D" + std::to_string(device);
  // Subdevice 0 counts as not named: hw:1,0,0 gives the same as hw:1,0. Any other returns a path
  // together with a problem, so a refusal is told by `problem`, not by an empty path.
  if (fields == 3 && subdevice != 0) {
    return {path, name + ": subdevice " + std::to_string(subdevice) +
                      " cannot be chosen here; the device's first free subdevice is used with hw:" +
                      std::to_string(card) + "," + std::to_string(device)};
  }
  return {path, ""};
}

std::vector<std::string> listMidiPorts(const std::string& deviceDirectory, const std::string& cardsFile) {
  // Card numbers and names: " 1 [Short          ]: Driver - Long name".
  std::map<unsigned, std::string> cards;
  std::ifstream in(cardsFile);
  for (std::string line; std::getline(in, line);) {
    unsigned number = 0;
    // A card's second line starts with indented text instead of a number, so it is skipped.
    if (std::sscanf(line.c_str(), " %u [", &number) != 1) continue;
    const auto dash = line.find(" - ");
    cards[number] = dash == std::string::npos ? line.substr(line.find(':') + 1) : line.substr(dash + 3);
  }
  std::vector<std::pair<std::pair<unsigned, unsigned>, std::string>> ports;
  if (DIR* dir = ::opendir(deviceDirectory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      unsigned card = 0;
      unsigned device = 0;
      char end = 0;
      // %c catches a character after the device number: "midiC1D0x" converts 3 values and is
      // passed over.
      if (std::sscanf(entry->d_name, "midiC%uD%u%c", &card, &device, &end) != 2) continue;
      const std::string hw = "hw:" + std::to_string(card) + "," + std::to_string(device);
      // For a card the file does not list, cards[card] yields an empty name and the device is
      // still shown.
      ports.push_back(
          {{card, device}, hw + "  " + deviceDirectory + "/" + entry->d_name + "  " + cards[card]});
    }
    ::closedir(dir);
  }
  // readdir promises no order. Sorting by number puts hw:2,0 before hw:10,0, which sorting by text
  // would not.
  std::sort(ports.begin(), ports.end());
  std::vector<std::string> out;
  for (auto& [key, line] : ports) out.push_back(std::move(line));
  return out;
}

}  // namespace quentar::midi
