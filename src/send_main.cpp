// quentar-send: sends sample dump files to a sampler over MIDI, packet by
// packet, with the Sample Dump Standard's handshake.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "send/dump_file.h"
#include "send/midi_port.h"
#include "send/options.h"
#include "send/progress_line.h"
#include "send/sender.h"

namespace {

using namespace quentar::send;

constexpr int kAllSent = 0;
constexpr int kCancelled = 1;
constexpr int kUsageError = 2;
constexpr int kPortFailed = 3;
constexpr int kFileRefused = 4;

// The signal that stopped the transfer, 0 while none has.
volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int signal) { interrupted = signal; }

void say(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

// The file's name as the user gave it, without its directories.
std::string shortName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string problem;
  if (!parseOptions(std::vector<std::string_view>(argv + 1, argv + argc), options, problem)) {
    say("quentar-send: " + problem);
    std::fputs(kUsage.data(), stderr);
    return kUsageError;
  }
  if (options.help) {
    std::fputs(kUsage.data(), stdout);
    return kAllSent;
  }
  if (options.list) {
    for (const std::string& port : listMidiPorts()) std::printf("%s\n", port.c_str());
    return kAllSent;
  }

  // Ctrl-C or SIGTERM ends a transfer with CANCEL for the packet in hand;
  // the waits are not restarted, so that it is seen at once.
  struct sigaction stop {};
  stop.sa_handler = onInterrupt;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGINT, &stop, nullptr);
  ::sigaction(SIGTERM, &stop, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  int error = 0;
  std::string path;
  const auto port = openMidiPort(options.port, error, path);
  if (!port) {
    say("quentar-send: " + path + ": " + std::strerror(error));
    return kPortFailed;
  }
  SteadyClock clock;
  DumpSender sender(*port, clock, interrupted);
  const bool onTerminal = ::isatty(STDERR_FILENO) == 1;
  int status = kAllSent;
  for (const std::string& name : options.files) {
    DumpFile file(name, error);
    std::size_t packets = 0;
    std::optional<DumpProblem> refused;
    if (error == 0) refused = file.check(packets, error);
    if (error != 0) {
      say("quentar-send: " + name + ": " + std::strerror(error));
      status = std::max(status, kFileRefused);
      continue;
    }
    if (refused) {
      say("quentar-send: " + name + ": not a sample dump: " + refused->what + " at byte " +
          std::to_string(refused->position));
      status = std::max(status, kFileRefused);
      continue;
    }
    TerminalProgress progress(STDERR_FILENO, shortName(name));
    const FileOutcome outcome = sender.send(file, packets, options.send, onTerminal ? &progress : nullptr);
    if (onTerminal) say("\r\x1b[K" + summaryText(shortName(name), outcome, options.send.openLoop));
    else say(summaryText(shortName(name), outcome, options.send.openLoop));
    switch (outcome.end) {
      case FileOutcome::End::sent:
        break;
      case FileOutcome::End::cancelled:
        status = std::max(status, kCancelled);
        break;
      case FileOutcome::End::fileFailed:
        status = std::max(status, kFileRefused);
        break;
      case FileOutcome::End::portFailed:
        return kPortFailed;
      case FileOutcome::End::interrupted:
        return 128 + interrupted;
    }
  }
  return status;
}
