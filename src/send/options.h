#pragma once
// The command line of quentar-send.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "send/sender.h"

namespace quentar::send {

inline constexpr std::string_view kUsage =
    "usage: quentar-send [--channel N] [--sample N] [--open-loop] [--baud N] [--rest MS]\n"
    "                    [--no-loop | --loop START END] [--loop-type forward|alternate]\n"
    "                    [--name TEXT | --dump-only]\n"
    "                    PORT FILE.SDS...\n"
    "       quentar-send --list\n"
    "       quentar-send --help | --version\n"
    "PORT: hw:C,D (an ALSA raw MIDI device), a serial line or a pseudo-terminal.\n";

struct Options {
  bool list = false;
  bool help = false;
  bool version = false;
  SendOptions send;
  std::optional<unsigned> baud;
  std::string port;
  std::vector<std::string> files;
};

// Gives false with what is wrong in `problem` for a usage error.
bool parseOptions(const std::vector<std::string_view>& arguments, Options& options, std::string& problem);

}  // namespace quentar::send
