// QUENTAR: lists the blocks of Creative Voice Files and converts the first
// unpacked 8-bit voice block of each into a MIDI Sample Dump Standard file.

#include <unistd.h>

#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "dos/dos_file_system.h"
#include "dos/host_files.h"
#include "driver/command_text.h"
#include "driver/console_setup.h"
#include "driver/report_failure.h"
#include "driver/run.h"
#include "files/dump_cut.h"
#include "terminal/byte_sink.h"
#include "terminal/key_press_wait.h"
#include "terminal/signals.h"
#include "terminal/standard_streams.h"
#include "terminal/terminal_device.h"
#include "terminal/terminal_owner.h"

namespace {

// Warnings go to standard error as lines of their own.
class StandardErrorWarnings : public quentar::WarningSink {
 public:
  explicit StandardErrorWarnings(quentar::ByteSink& sink) : sink_(sink) {}
  void warn(std::string_view line) override { sink_.write(std::string(line) + "\n"); }

 private:
  quentar::ByteSink& sink_;
};

// Sets the handlers of the signals that end the run to cut the dump held.
struct CutOnSignals {
  quentar::TerminalOwner& terminal;
  quentar::DumpCut& cut;
  static void arm(void* self) {
    auto& it = *static_cast<CutOnSignals*>(self);
    it.terminal.cleanUpOnSignals({&quentar::DumpCut::cutFor, &it.cut});
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace quentar;
  // A closed standard stream that cannot be filled would let the first file
  // opened take its place and receive the report: end before any is.
  if (!ensureStandardStreams()) return kFailureExitStatus;
  ignoreRunSignals();
  PosixTerminalDevice terminalDevice;
  const StandardStreams streams = StandardStreams::ofThisProcess(terminalDevice);

  // Declared in the order they depend on each other, and so destroyed in
  // the reverse: the screen (in the setup) holds a pointer to the
  // terminal's owner, the console refers to the setup's output and keys,
  // the run to the console and the DOS view.
  PosixStreamDevice streamDevice;
  FdSink standardOutput(streamDevice, STDOUT_FILENO);
  FdSink standardError(streamDevice, STDERR_FILENO);
  // A report that cannot be written (a full disk) is said once, at once;
  // the run goes on, and ends with the failure status.
  standardOutput.whenFailing(
      [](int error, void* errors) {
        static_cast<FdSink*>(errors)->write(
            std::string("quentar: standard output: the report is incomplete: ") + std::strerror(error) +
            "\n");
      },
      &standardError);
  PosixHostFiles host;
  // A signal that ends the run while a dump is written over an older one
  // cuts it at the bytes written, as a failure's end would: its handlers
  // are set before the first dump is written over.
  DumpCut dumpCut(host);
  TerminalOwner terminal(terminalDevice);
  CutOnSignals cutOnSignals{terminal, dumpCut};
  dumpCut.armWith({&CutOnSignals::arm, &cutOnSignals});
  DosFileSystem fileSystem(host, "/", host.workingDirectory());
  ConsoleSetup setup(streams, standardOutput, streamDevice, terminalDevice, terminal);
  Console console(setup.output(), setup.keys());
  // Beside a report of its own only: never into the report.
  StandardErrorWarnings warnings(standardError);
  WiredRun run(console, fileSystem, streams.separateErrors ? &warnings : nullptr, &dumpCut);
  TerminalKeyPressWait keyPress(terminal, STDIN_FILENO);
  const FailureExit failureExit{keyPress, streams.keyboard && streams.display, [&] { setup.restore(); },
                                streams.separateErrors ? &standardError : nullptr};
  const auto fail = [&](const Failure& failure) {
    return reportFailure(failure, console, run.files(), failureExit);
  };

  try {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    run.run(commandText(arguments), arguments);
    setup.restore();
    return standardOutput.failure() != 0 ? kFailureExitStatus : 0;
  } catch (const Failure& failure) {
    return fail(failure);
  } catch (const std::bad_alloc&) {
    return fail(Failure(kOutOfMemory, {}));
  } catch (const std::exception&) {
    // Nothing else is thrown on purpose; whatever is, the run still ends
    // with a report and the terminal put back.
    return fail(Failure(kIllegalFunctionCall, {}));
  }
}
