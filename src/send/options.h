#pragma once
// The command line of quentar-send.

#include <string>
#include <string_view>
#include <vector>

#include "send/sender.h"

namespace quentar::send {

inline constexpr std::string_view kUsage =
    "usage: quentar-send [--channel N] [--sample N] [--open-loop] PORT FILE.SDS...\n"
    "       quentar-send --list\n";

struct Options {
  bool list = false;
  bool help = false;
  SendOptions send;
  std::string port;
  std::vector<std::string> files;
};

// Gives false with what is wrong in `problem` for a usage error.
bool parseOptions(const std::vector<std::string_view>& arguments, Options& options, std::string& problem);

}  // namespace quentar::send
