// quentar-receive: asks a sampler for its samples over MIDI with the
// Sample Dump Standard's Dump Request and receives them packet by packet,
// with the handshake, into dump files that quentar-send sends back.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "midi/stream_guard.h"
#include "midi/transfer_progress.h"
#include "midi/transfer_run.h"
#include "receive/contents.h"
#include "receive/dump_disk.h"
#include "receive/dump_writer.h"
#include "receive/options.h"
#include "receive/receiver.h"
#include "receive/summary.h"
#include "sds_messages/extensions.h"

namespace {

using namespace quentar;
using namespace quentar::receive;

// receiveAll keeps the largest status met, so the order of these numbers is also their order of
// weight: a file failure (4) outweighs a sample not received (1).
constexpr int kAllReceived = 0;
constexpr int kSomeNotReceived = 1;
constexpr int kPortFailed = midi::kPortStatus;
constexpr int kFileFailed = 4;

using midi::say;

// An interrupted sample adds nothing to the status gathered so far. There is no default label, so
// a compiler can warn when an End is added without a status.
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
  // Reached only by a value that is none of the enumerators above.
  return kFileFailed;
}

int receiveAll(const Options& options, const std::string& directory, const std::string& fileName,
               DumpDisk& disk, midi::MidiPort& port, const volatile std::sig_atomic_t& stop,
               midi::ErrorOutput& errors) {
  // One clock and one receiver serve the whole list; the writer and the progress display are made
  // anew for each sample.
  midi::SteadyClock clock;
  DumpReceiver receiver(port, clock, stop);
  int status = kAllReceived;
  // A file's whole path, for what is told of it.
  const auto pathOf = [&](const std::string& name) {
    // A file in the current directory is told by its bare name, S00005.SDS; one in "bank" as
    // bank/S00005.SDS.
    return directory == "." ? name : directory + "/" + name;
  };
  for (const std::uint16_t sample : options.samples) {
    // A stop between samples ends the list here, before anything more is asked of the sampler.
    if (stop) break;
    // Its name, asked for first where the file is to bear it.
    std::optional<std::vector<std::uint8_t>> told;
    if (options.names) told = receiver.askName(sample, options.receive);
    // The raw answer stays in `told` even where no name can be parsed from it, since receive()
    // below is given those bytes.
    const auto toldName = told ? sds_messages::parseName(*told, options.receive.channel) : std::nullopt;
    // A name given by the user wins, then the one the sampler told, then the one made from the
    // number alone.
    const std::string name = !fileName.empty() ? fileName
                             : toldName        ? namedFile(sample, toldName->name)
                                               : defaultName(sample);
    // Looked up before the dump is asked for, so no long transfer is spent on a file that may not
    // be replaced. The other samples still get their turn.
    if (!options.force && disk.exists(name)) {
      errors.say("quentar-receive: " + pathOf(name) + " exists (--force replaces it): sample " +
                 std::to_string(sample) + " not asked for");
      status = std::max(status, kFileFailed);
      continue;
    }
    DumpWriter writer(disk, name, options.force);
    midi::TerminalProgress progress(errors, name, "asked again");
    // Progress is drawn only where the error output is a terminal, so a redirected log gets just
    // the summary lines.
    const SampleOutcome outcome = receiver.receive(
        sample, options.receive, writer, errors.terminal() ? &progress : nullptr, told ? &*told : nullptr);
    midi::tell(errors, summaryText(pathOf(name), sample, outcome));
    // Without the port no later sample can come, so the list ends at once, after the summary. This
    // status is returned as it is, whatever was gathered before.
    if (outcome.end == SampleOutcome::End::portFailed) return kPortFailed;
    status = std::max(status, statusOf(outcome.end));
  }
  return status;
}

// Writes `text` whole to standard output; false, and said, where it cannot.
bool report(const std::string& text, midi::ErrorOutput& errors) {
  // A write may take only part of the text: if 60 of 100 bytes go, the next round starts at byte
  // 60.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    // A signal came before any byte was taken; the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so it is told as a full disk rather than with a
      // stale error.
      errors.say(std::string("quentar-receive: standard output: ") + std::strerror(n == 0 ? ENOSPC : errno));
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// --contents: a line for each sample there, one for each run of empty
// slots, on standard output; no file written.
int lookInside(const Options& options, midi::MidiPort& port, const volatile std::sig_atomic_t& stop,
               midi::ErrorOutput& errors) {
  midi::SteadyClock clock;
  DumpReceiver receiver(port, clock, stop);
  // The heading waits in `out` and goes with the first flush, which comes even if no sample is
  // looked at.
  std::string out = contentsHeading() + "\n";
  // The run of empty slots still open. `emptyTo` has a meaning only while `emptyFrom` is set,
  // which is why flush resets just the latter.
  std::optional<std::uint16_t> emptyFrom;
  std::optional<std::uint16_t> emptyTo;
  // Closes the open run, if there is one, then writes what has gathered. False means standard
  // output failed.
  const auto flush = [&] {
    if (emptyFrom) out += emptyRun(*emptyFrom, *emptyTo) + "\n";
    emptyFrom.reset();
    if (!report(out, errors)) return false;
    out.clear();
    return true;
  };
  int status = kAllReceived;
  for (const std::uint16_t sample : options.samples) {
    if (stop) break;
    const SlotContents slot = receiver.look(sample, options.receive);
    // Leaves the loop rather than the function, so the final flush still shows a run found before
    // the stop.
    if (slot.state == SlotContents::State::interrupted) break;
    if (slot.state == SlotContents::State::portFailed) {
      // The lines found so far go out ahead of the error. The result is not needed, as the port's
      // status is returned either way.
      flush();
      errors.say("quentar-receive: the port failed at sample " + std::to_string(sample) + ": " + slot.why);
      return kPortFailed;
    }
    if (slot.state == SlotContents::State::empty) {
      // A run of empty slots is one line, told when it ends.
      if (!emptyFrom || *emptyTo + 1 != sample) {
        if (emptyFrom) out += emptyRun(*emptyFrom, *emptyTo) + "\n";
        emptyFrom = sample;
      }
      emptyTo = sample;
      continue;
    }
    // An unreadable slot still gets its line below; an empty one leaves the status alone.
    if (slot.state == SlotContents::State::unreadable) status = kSomeNotReceived;
    // The first flush puts a pending empty run ahead of this sample's line and leaves `out` empty
    // for it. The second shows the line at once, not when the next slot has been looked at.
    if (!flush()) return kFileFailed;
    out = contentsLine(sample, slot) + "\n";
    if (!flush()) return kFileFailed;
  }
  if (!flush()) return kFileFailed;
  return status;
}

int run(int argc, char** argv) {
  // Must stay ahead of everything that opens a file or prints.
  if (!midi::guardStandardStreams()) return midi::kStartStatus;
  Options options;
  std::string problem;
  const bool parsed = parseOptions(std::vector<std::string_view>(argv + 1, argv + argc), options, problem);
  // Holds an exit status where the run ends here, before any directory or port is opened.
  if (const auto answered =
          midi::answerBeforeRun("quentar-receive", parsed, problem, options.help, options.version, kUsage)) {
    return *answered;
  }
  // The directory the files go to, and the one file's name where given.
  std::string directory = options.into;
  std::string fileName;
  if (options.output) {
    const auto slash = options.output->rfind('/');
    // "a.sds" gives "." and "a.sds", "/a.sds" gives "/" and "a.sds", "bank/a.sds" gives "bank" and
    // "a.sds". An --output path replaces the directory from `into`.
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : options.output->substr(0, slash);
    fileName = slash == std::string::npos ? *options.output : options.output->substr(slash + 1);
    // "bank/" leaves an empty name after its slash.
    if (fileName.empty() || fileName == "." || fileName == "..") {
      say("quentar-receive: --output names a file, not a directory: " + *options.output);
      return midi::kUsageStatus;
    }
  }
  // Branches off before the dump directory is opened, as listing the contents needs none.
  if (options.contents) {
    return midi::runOnPort(
        "quentar-receive", options.port, options.baud, "quentar-receive --contents PORT SAMPLE...",
        [&](midi::MidiPort& port, const volatile std::sig_atomic_t& stop, midi::ErrorOutput& errors) {
          return lookInside(options, port, stop, errors);
        });
  }
  PosixDumpDisk disk;
  // Opened before the port, so a wrong directory is told before the sampler is asked for anything.
  // The result is an errno value, 0 for success.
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
    // Told with plain say(), since the ErrorOutput exists only for the functions run on the port.
    say(std::string("quentar-receive: ") + e.what());
    return midi::kStartStatus;
  }
}
