#include "midi/transfer_run.h"

#include <unistd.h>

#include <cstdio>

#include "midi/device_port.h"
#include "midi/stop_signals.h"

namespace quentar::midi {

void say(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

std::optional<int> answerBeforeRun(const std::string& program, bool parsed, const std::string& problem, bool help,
                                   bool version, std::string_view usage) {
  if (!parsed) {
    say(program + ": " + problem);
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    return kUsageStatus;
  }
  if (help) {
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    return 0;
  }
  if (version) {
    std::printf("%s %s\n", program.c_str(), QUENTAR_VERSION);
    return 0;
  }
  return std::nullopt;
}

int runOnPort(const std::string& program, const std::string& port, std::optional<unsigned> baud,
              const std::string& usage,
              const std::function<int(MidiPort& port, const volatile std::sig_atomic_t& stop)>& transfer) {
  StopSignals stops;
  int status = 0;
  {
    PortOpening opened = openMidiPort(port, baud, stops.wakeFd(), usage);
    if (!opened.port) {
      say(program + ": " + opened.problem);
      return kPortStatus;
    }
    status = transfer(*opened.port, stops.caught());
    // The port's modes come back here, before the end.
  }
  if (const int signal = stops.caught()) StopSignals::dieBy(signal);
  return status;
}

}  // namespace quentar::midi
