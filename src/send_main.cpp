// quentar-send: sends sample dump files to a sampler over MIDI, packet by
// packet, with the Sample Dump Standard's handshake.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "midi/port_names.h"
#include "midi/standard_streams.h"
#include "midi/transfer_run.h"
#include "send/dump_file.h"
#include "send/options.h"
#include "midi/transfer_progress.h"
#include "send/summary.h"
#include "send/sender.h"

namespace {

using namespace quentar;
using namespace quentar::send;

constexpr int kAllSent = 0;
constexpr int kCancelled = 1;
constexpr int kPortFailed = 3;
constexpr int kFileRefused = 4;

using midi::say;

// The file's name as the user gave it, without its directories.
std::string shortName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int statusOf(FileOutcome::End end) {
  switch (end) {
    case FileOutcome::End::sent:
    case FileOutcome::End::interrupted:
      return kAllSent;
    case FileOutcome::End::cancelled:
    case FileOutcome::End::gaveUp:
      return kCancelled;
    case FileOutcome::End::portFailed:
      return kPortFailed;
    case FileOutcome::End::fileFailed:
    case FileOutcome::End::fileChanged:
      return kFileRefused;
  }
  return kFileRefused;
}

// Sends every file in turn; the run's status, or that the user stopped it.
int sendAll(const Options& options, midi::MidiPort& port, const volatile std::sig_atomic_t& stop) {
  midi::SteadyClock clock;
  DumpSender sender(port, clock, stop);
  const bool onTerminal = ::isatty(STDERR_FILENO) == 1;
  int status = kAllSent;
  for (const std::string& name : options.files) {
    if (stop) break;
    std::string problem;
    DumpFile file(name, problem);
    std::size_t packets = 0;
    int error = 0;
    std::optional<DumpProblem> refused;
    if (problem.empty()) refused = file.check(packets, error, stop);
    if (stop) break;
    if (problem.empty() && error != 0) problem = std::strerror(error);
    if (problem.empty() && refused) {
      problem = "not a sample dump: " + refused->what + " at byte " + std::to_string(refused->position);
    }
    if (problem.empty()) {
      if (const auto misfit = rewriteProblem(file.header(), options.send.rewrite)) problem = *misfit;
    }
    if (!problem.empty()) {
      say("quentar-send: " + name + ": " + problem);
      status = std::max(status, kFileRefused);
      continue;
    }
    midi::TerminalProgress progress(STDERR_FILENO, shortName(name));
    const FileOutcome outcome = sender.send(file, packets, options.send, onTerminal ? &progress : nullptr);
    say((onTerminal ? "\r\x1b[K" : "") + summaryText(shortName(name), outcome, options.send.openLoop));
    if (outcome.end == FileOutcome::End::portFailed) return kPortFailed;
    status = std::max(status, statusOf(outcome.end));
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (!midi::guardStandardStreams()) return kPortFailed;
  Options options;
  std::string problem;
  const bool parsed = parseOptions(std::vector<std::string_view>(argv + 1, argv + argc), options, problem);
  if (const auto answered =
          midi::answerBeforeRun("quentar-send", parsed, problem, options.help, options.version, kUsage)) {
    return *answered;
  }
  if (options.list) {
    const std::vector<std::string> ports = midi::listMidiPorts();
    if (ports.empty()) say("quentar-send: no ALSA raw MIDI port found in /dev/snd; a serial line or a "
                           "pseudo-terminal is named by its path");
    for (const std::string& port : ports) std::printf("%s\n", port.c_str());
    return kAllSent;
  }

  return midi::runOnPort("quentar-send", options.port, options.baud, "quentar-send PORT FILE.SDS...",
                         [&](midi::MidiPort& port, const volatile std::sig_atomic_t& stop) {
                           return sendAll(options, port, stop);
                         });
}
