#include "midi/port_names.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

namespace quentar::midi {

PortPath portPath(const std::string& name) {
  unsigned card = 0;
  unsigned device = 0;
  unsigned subdevice = 0;
  int used = -1;
  int fields = 0;
  if (std::sscanf(name.c_str(), "hw:%u,%u%n", &card, &device, &used) == 2 &&
      static_cast<std::size_t>(used) == name.size()) {
    fields = 2;
  } else if (used = -1; std::sscanf(name.c_str(), "hw:%u,%u,%u%n", &card, &device, &subdevice, &used) == 3 &&
                        static_cast<std::size_t>(used) == name.size()) {
    fields = 3;
  } else {
    return {name, ""};
  }
  const std::string path = "/dev/snd/midiC" + std::to_string(card) + "D" + std::to_string(device);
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
      if (std::sscanf(entry->d_name, "midiC%uD%u%c", &card, &device, &end) != 2) continue;
      const std::string hw = "hw:" + std::to_string(card) + "," + std::to_string(device);
      ports.push_back({{card, device}, hw + "  " + deviceDirectory + "/" + entry->d_name + "  " + cards[card]});
    }
    ::closedir(dir);
  }
  std::sort(ports.begin(), ports.end());
  std::vector<std::string> out;
  for (auto& [key, line] : ports) out.push_back(std::move(line));
  return out;
}

}  // namespace quentar::midi
