#pragma once
// The command line of quentar-receive.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "receive/receiver.h"

namespace quentar::receive {

inline constexpr std::string_view kUsage =
    "usage: quentar-receive [--channel N] [--timeout SECONDS] [--into DIR | --output FILE]\n"
    "                       [--keep-partial] [--force] [--names] [--baud N] PORT SAMPLE...\n"
    "       quentar-receive --contents [--channel N] [--baud N] PORT SAMPLE...\n"
    "       quentar-receive --help | --version\n"
    "SAMPLE: a sample number 0 to 16383, or a range A-B (0-127: a whole bank).\n"
    "PORT: hw:C,D (an ALSA raw MIDI device), a serial line or a pseudo-terminal.\n";

struct Options {
  bool help = false;
  bool version = false;
  ReceiveOptions receive;
  std::optional<unsigned> baud;
  std::string into = ".";
  std::optional<std::string> output;
  bool force = false;
  bool names = false;  // files named after the samples' names
  bool contents = false;  // a look inside, no file written
  std::string port;
  std::vector<std::uint16_t> samples;
};

// Gives false with what is wrong in `problem` for a usage error.
bool parseOptions(const std::vector<std::string_view>& arguments, Options& options, std::string& problem);

// "S00005.SDS": an 8.3 name that QUENTAR's DOS view shows as it stands.
std::string defaultName(std::uint16_t sample);
// "S00003 KICK 808.SDS": the number, a blank and the sample's name, its
// slashes, control bytes and bytes above 7Eh as "_"; the default name
// where it has none.
std::string namedFile(std::uint16_t sample, std::string_view name);

}  // namespace quentar::receive
