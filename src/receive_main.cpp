// quentar-receive: asks a sampler for its samples over MIDI with the
// Sample Dump Standard's Dump Request and receives them packet by packet,
// with the handshake, into dump files that quentar-send sends back.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "midi/standard_streams.h"
#include "midi/transfer_run.h"
#include "midi/transfer_progress.h"
#include "receive/dump_disk.h"
#include "receive/dump_writer.h"
#include "receive/options.h"
#include "receive/receiver.h"
#include "receive/summary.h"

namespace {

using namespace quentar;
using namespace quentar::receive;

constexpr int kAllReceived = 0;
constexpr int kSomeNotReceived = 1;
constexpr int kPortFailed = 3;
constexpr int kFileFailed = 4;

using midi::say;

int statusOf(SampleOutcome::End end) {
  switch (end) {
    case SampleOutcome::End::received:
    case SampleOutcome::End::interrupted:
      return kAllReceived;
    case SampleOutcome::End::noAnswer:
    case SampleOutcome::End::refused:
    case SampleOutcome::End::badHeader:
    case SampleOutcome::End::incomplete:
      return kSomeNotReceived;
    case SampleOutcome::End::portFailed:
      return kPortFailed;
    case SampleOutcome::End::fileFailed:
      return kFileFailed;
  }
  return kFileFailed;
}

int receiveAll(const Options& options, const std::string& fileName, DumpDisk& disk, midi::MidiPort& port,
               const volatile std::sig_atomic_t& stop) {
  midi::SteadyClock clock;
  DumpReceiver receiver(port, clock, stop);
  const bool onTerminal = ::isatty(STDERR_FILENO) == 1;
  int status = kAllReceived;
  for (const std::uint16_t sample : options.samples) {
    if (stop) break;
    const std::string name = fileName.empty() ? defaultName(sample) : fileName;
    if (!options.force && disk.exists(name)) {
      say("quentar-receive: " + name + " exists (--force replaces it): sample " + std::to_string(sample) +
          " not asked for");
      status = std::max(status, kFileFailed);
      continue;
    }
    DumpWriter writer(disk, name, options.force);
    midi::TerminalProgress progress(STDERR_FILENO, name, "asked again");
    const SampleOutcome outcome = receiver.receive(sample, options.receive, writer, onTerminal ? &progress : nullptr);
    say((onTerminal ? "\r\x1b[K" : "") + summaryText(name, sample, outcome));
    if (outcome.end == SampleOutcome::End::portFailed) return kPortFailed;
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
          midi::answerBeforeRun("quentar-receive", parsed, problem, options.help, options.version, kUsage)) {
    return *answered;
  }
  // The directory the files go to, and the one file's name where given.
  std::string directory = options.into;
  std::string fileName;
  if (options.output) {
    const auto slash = options.output->rfind('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : options.output->substr(0, slash);
    fileName = slash == std::string::npos ? *options.output : options.output->substr(slash + 1);
    if (fileName.empty() || fileName == "." || fileName == "..") {
      say("quentar-receive: --output names a file, not a directory: " + *options.output);
      return midi::kUsageStatus;
    }
  }
  PosixDumpDisk disk;
  if (const int error = disk.openDirectory(directory)) {
    say("quentar-receive: " + directory + ": " + std::strerror(error));
    return kFileFailed;
  }

  return midi::runOnPort("quentar-receive", options.port, options.baud, "quentar-receive PORT SAMPLE...",
                         [&](midi::MidiPort& port, const volatile std::sig_atomic_t& stop) {
                           return receiveAll(options, fileName, disk, port, stop);
                         });
}
