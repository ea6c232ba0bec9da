// quentar-send: sends sample dump files to a sampler over MIDI, packet by
// packet, with the Sample Dump Standard's handshake.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "midi/port_names.h"
#include "midi/stream_guard.h"
#include "midi/transfer_progress.h"
#include "midi/transfer_run.h"
#include "send/bank.h"
#include "send/dump_file.h"
#include "send/options.h"
#include "send/sender.h"
#include "send/summary.h"

namespace {

using namespace quentar;
using namespace quentar::send;
namespace m = sds_messages;

// Statuses are ranked by size: sendAll keeps the largest, so a refused file (4) outweighs a
// cancelled one (1).
constexpr int kAllSent = 0;
constexpr int kCancelled = 1;
constexpr int kPortFailed = midi::kPortStatus;
constexpr int kFileRefused = 4;

using midi::say;

// The file's name as the user gave it, without its directories.
std::string shortName(const std::string& path) {
  // Without a slash the whole path is the name; a path that ends in a slash gives an empty one.
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An interrupted file counts as no failure here, so a stop leaves the status earned by earlier
// files as it was.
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
  // Reached only with a value outside the cases above, which then counts as a failure.
  return kFileRefused;
}

// The file's name and sample number of each file the run sends, decided
// before the port is touched; the files whose header is refused are told
// at once.
struct Plan {
  // Refused files stay in the list without a sample number, so that index i here matches
  // bank.numbers[i] in sendAll.
  std::vector<BankFile> files;
  BankNumbers bank;
  int status = kAllSent;
};

// Gives the first cause that applies: the problem from opening, then a system error, then a
// refused dump. An empty result means the file can be used, and both callers test for that.
std::string fileProblem(const std::string& opened, int error, const std::optional<DumpProblem>& refused) {
  if (!opened.empty()) return opened;
  if (error != 0) return std::strerror(error);
  if (refused) {
    return "not a sample dump: " + refused->what +
           (refused->atByte ? " at byte " + std::to_string(refused->position) : std::string());
  }
  return "";
}

// Looks at headers only; the full check waits until each file's turn in sendAll. All the files are
// gone through before numbering, since the numbers are decided for the bank as a whole.
Plan planBank(const Options& options, DumpSource& source) {
  Plan plan;
  for (const std::string& name : options.files) {
    std::string problem;
    DumpFile file(source, name, problem);
    int error = 0;
    std::optional<DumpProblem> refused;
    if (problem.empty()) refused = file.checkHeader(error);
    problem = fileProblem(problem, error, refused);
    if (!problem.empty()) {
      say("quentar-send: " + name + ": " + problem);
      plan.status = kFileRefused;
    }
    // The sample number is read from the header only when the header passed; otherwise the empty
    // value marks the file as one to skip.
    plan.files.push_back(
        {name, problem.empty() ? std::optional(m::get14(&file.header()[m::kSampleAt])) : std::nullopt});
  }
  plan.bank = numberBank(plan.files, options.send.rewrite.sample);
  return plan;
}

// Sends every file in turn; the run's status, or that the user stopped it.
int sendAll(const Options& options, const Plan& plan, DumpSource& source, midi::MidiPort& port,
            const volatile std::sig_atomic_t& stop, midi::ErrorOutput& errors) {
  midi::SteadyClock clock;
  DumpSender sender(port, clock, stop);
  // Starting from the plan's status keeps a header refused there in the result, even if every
  // other file is sent.
  int status = plan.status;
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    if (stop) break;
    const std::string& name = plan.files[i].name;
    if (!plan.files[i].sample) continue;
    std::string problem;
    DumpFile file(source, name, problem);
    std::size_t packets = 0;
    int error = 0;
    std::optional<DumpProblem> refused;
    // The file was opened anew and is now checked beyond its header, as it may have changed since
    // the plan was made.
    if (problem.empty()) refused = file.check(packets, error, stop);
    // Tested before the result is looked at: a stop may have cut the check short, and that is no
    // fault of the file to report.
    if (stop) break;
    problem = fileProblem(problem, error, refused);
    // A copy for each file, because the sample number differs from one to the next while the other
    // options stay.
    SendOptions send = options.send;
    send.rewrite.sample = plan.bank.numbers[i];
    if (problem.empty()) {
      if (const auto misfit = rewriteProblem(file.header(), send.rewrite)) problem = *misfit;
    }
    if (!problem.empty()) {
      errors.say("quentar-send: " + name + ": " + problem);
      status = std::max(status, kFileRefused);
      continue;
    }
    midi::TerminalProgress progress(errors, shortName(name));
    // Without a terminal on the error output the sender gets a null pointer in place of the
    // progress display.
    const FileOutcome outcome = sender.send(file, packets, send, errors.terminal() ? &progress : nullptr);
    midi::tell(errors, summaryText(shortName(name), outcome, send.openLoop));
    // The remaining files need the same port, so none is tried, and this status replaces whatever
    // earlier files left.
    if (outcome.end == FileOutcome::End::portFailed) return kPortFailed;
    status = std::max(status, statusOf(outcome.end));
  }
  return status;
}

int run(int argc, char** argv) {
  // Must stay ahead of anything that opens a file or the port.
  if (!midi::guardStandardStreams()) return midi::kStartStatus;
  Options options;
  std::string problem;
  const bool parsed = parseOptions(std::vector<std::string_view>(argv + 1, argv + argc), options, problem);
  if (const auto answered =
          midi::answerBeforeRun("quentar-send", parsed, problem, options.help, options.version, kUsage)) {
    return *answered;
  }
  if (options.list) {
    const std::vector<std::string> ports = midi::listMidiPorts();
    if (ports.empty())
      say("quentar-send: no ALSA raw MIDI port found in /dev/snd; a serial line or a "
          "pseudo-terminal is named by its path");
    for (const std::string& port : ports) std::printf("%s\n", port.c_str());
    return kAllSent;
  }
  PosixDumpSource source;
  const Plan plan = planBank(options, source);
  // A numbering problem concerns the whole bank, so not even the files with a good header are
  // sent.
  if (!plan.bank.problem.empty()) {
    say("quentar-send: " + plan.bank.problem + "; nothing was sent");
    return midi::kUsageStatus;
  }
  // With no file left to send the port is not opened, and the status from planBank stands.
  if (std::none_of(plan.files.begin(), plan.files.end(),
                   [](const BankFile& f) { return f.sample.has_value(); })) {
    return plan.status;
  }
  // The callback borrows options, plan and source from this frame, so it must not be kept beyond
  // this call.
  return midi::runOnPort(
      "quentar-send", options.port, options.baud, "quentar-send PORT FILE.SDS...",
      [&](midi::MidiPort& port, const volatile std::sig_atomic_t& stop, midi::ErrorOutput& errors) {
        return sendAll(options, plan, source, port, stop, errors);
      });
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever escapes, the port has been put back on the way here.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    say(std::string("quentar-send: ") + e.what());
    return midi::kStartStatus;
  }
}
