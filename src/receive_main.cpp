// quentar-receive: asks a sampler for its samples over MIDI with the
// Sample Dump Standard's Dump Request and receives them packet by packet,
// with the handshake, into dump files that quentar-send sends back.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "midi/stream_guard.h"
#include "midi/transfer_progress.h"
#include "midi/transfer_run.h"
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
constexpr int kPortFailed = midi::kPortStatus;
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

int receiveAll(const Options& options, const std::string& directory, const std::string& fileName,
               DumpDisk& disk, midi::MidiPort& port, const volatile std::sig_atomic_t& stop,
               midi::ErrorOutput& errors) {
  midi::SteadyClock clock;
  DumpReceiver receiver(port, clock, stop);
  int status = kAllReceived;
  // A file's whole path, for what is told of it.
  const auto pathOf = [&](const std::string& name) {
    return directory == "." ? name : directory + "/" + name;
  };
  for (const std::uint16_t sample : options.samples) {
    if (stop) break;
    const std::string name = fileName.empty() ? defaultName(sample) : fileName;
    if (!options.force && disk.exists(name)) {
      errors.say("quentar-receive: " + pathOf(name) + " exists (--force replaces it): sample " +
                 std::to_string(sample) + " not asked for");
      status = std::max(status, kFileFailed);
      continue;
    }
    DumpWriter writer(disk, name, options.force);
    midi::TerminalProgress progress(errors, name, "asked again");
    const SampleOutcome outcome =
        receiver.receive(sample, options.receive, writer, errors.terminal() ? &progress : nullptr);
    midi::tell(errors, summaryText(pathOf(name), sample, outcome));
    if (outcome.end == SampleOutcome::End::portFailed) return kPortFailed;
    status = std::max(status, statusOf(outcome.end));
  }
  return status;
}

int run(int argc, char** argv) {
  if (!midi::guardStandardStreams()) return midi::kStartStatus;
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

  return midi::runOnPort(
      "quentar-receive", options.port, options.baud, "quentar-receive PORT SAMPLE...",
      [&](midi::MidiPort& port, const volatile std::sig_atomic_t& stop, midi::ErrorOutput& errors) {
        return receiveAll(options, directory, fileName, disk, port, stop, errors);
      });
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever escapes, the port has been put back on the way here.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    say(std::string("quentar-receive: ") + e.what());
    return midi::kStartStatus;
  }
}
