/*
 * Runs one transfer between the catching of signals and the end of the process. runOnPort sets up
 * the stop signals, then the error output and the port, which both get the wake descriptor, and
 * hands the port to the transfer. It turns exceptions into a status, lets the port go, and then
 * either dies by the caught signal or returns the status.
 */
#include "midi/transfer_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "midi/device_port.h"
#include "midi/stop_signals.h"

namespace quentar::midi {

void say(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

std::optional<int> answerBeforeRun(const std::string& program, bool parsed, const std::string& problem,
                                   bool help, bool version, std::string_view usage) {
  // The order decides when several apply: a usage error comes before help, and help before the
  // version.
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

void tell(ErrorOutput& errors, const std::string& line) {
  // On a terminal this wipes the progress line first; elsewhere no control codes get into the
  // output.
  errors.say((errors.terminal() ? "\r\x1b[K" : "") + line);
}

int runOnPort(const std::string& program, const std::string& port, std::optional<unsigned> baud,
              const std::string& usage, const Transfer& transfer) {
  // Declared first and so destroyed last: the handlers and the pipe outlive the output and the
  // port that use the descriptor.
  StopSignals stops;
  if (!stops.ready()) {
    say(program + ": cannot make the pipe that hears Ctrl-C: " + std::strerror(errno) + "; nothing was done");
    return kStartStatus;
  }
  ErrorOutput errors(STDERR_FILENO, stops.wakeFd());
  int status = 0;
  {
    // The inner block destroys the opened port before dieBy, which never returns and so would run
    // no destructor of this function.
    PortOpening opened = openMidiPort(port, baud, stops.wakeFd(), usage);
    if (!opened.port) {
      errors.say(program + ": " + opened.problem);
      return kPortStatus;
    }
    // Whatever ends the transfer, the port's modes come back here, before
    // the end.
    try {
      status = transfer(*opened.port, stops.caught(), errors);
    } catch (const std::bad_alloc&) {
      errors.say(program + ": out of memory; the run ends");
      status = kStartStatus;
    } catch (const std::exception& e) {
      errors.say(program + ": " + e.what() + "; the run ends");
      status = kStartStatus;
    }
  }
  // A caught signal outranks the transfer's own status, even one set by an exception.
  if (const int signal = stops.caught()) StopSignals::dieBy(signal);
  return status;
}

}  // namespace quentar::midi
