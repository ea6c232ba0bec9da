#pragma once
// The frame of a transfer program's run: the stop signals caught, the port
// opened (or refused, status 3), the transfer run on it, the port put back
// on every way out (an exception too), and the program ended by a signal
// that stopped it.

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "midi/error_output.h"
#include "midi/midi_port.h"

namespace quentar::midi {

inline constexpr int kUsageStatus = 2;
inline constexpr int kPortStatus = 3;
// The program cannot run at all: its standard streams or its stop pipe
// cannot be set up, or it ran out of memory.
inline constexpr int kStartStatus = 5;

// A line on standard error, before a run.
void say(const std::string& line);

// What every command line may ask before a run: a usage error (the
// problem and the usage on standard error, status 2), --help (the usage on
// standard output) or --version; their status, nullopt for a run.
std::optional<int> answerBeforeRun(const std::string& program, bool parsed, const std::string& problem,
                                   bool help, bool version, std::string_view usage);

// A summary line at the end of an item, over the progress line on a terminal.
void tell(ErrorOutput& errors, const std::string& line);

using Transfer =
    std::function<int(MidiPort& port, const volatile std::sig_atomic_t& stop, ErrorOutput& errors)>;

// `program` names the messages ("quentar-send"); `usage` is the command
// line a refused file is told ("quentar-send PORT FILE.SDS..."). Gives the
// transfer's status.
int runOnPort(const std::string& program, const std::string& port, std::optional<unsigned> baud,
              const std::string& usage, const Transfer& transfer);

}  // namespace quentar::midi
