// QUENTAR: lists the blocks of Creative Voice Files and converts the first
// unpacked 8-bit voice block of each into a MIDI Sample Dump Standard file.

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/redirected_output.h"
#include "console/screen_output.h"
#include "driver/command_text.h"
#include "driver/directory_search.h"
#include "driver/report_failure.h"
#include "driver/run.h"
#include "files/file_table.h"
#include "terminal/byte_sink.h"
#include "dos/dos_file_system.h"
#include "dos/host_files.h"
#include "terminal/key_source.h"
#include "terminal/signals.h"
#include "terminal/standard_streams.h"
#include "terminal/cursor_addressing.h"
#include "terminal/key_press_wait.h"
#include "terminal/terminal_device.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_owner.h"
#include "voc/block_report.h"

namespace quentar {
namespace {

// The console of a run and what it takes over of the terminal.
//  - Output on a terminal that addresses its cursor: the screen model, the
//    keyboard (when standard input is a terminal) in non-canonical mode.
//  - Output on a terminal that cannot (TERM dumb): the redirected bytes on
//    it, the keyboard as above.
//  - Output elsewhere: the redirected bytes; a terminal on standard input
//    keeps its modes, and each poll takes a key of what it delivers.
class ConsoleSetup {
 public:
  ConsoleSetup(ByteSink& standardOutput, TerminalOwner& terminal)
      : redirected_(standardOutput), terminal_(terminal) {}

  void build(ByteSink& standardOutput) {
    const bool keyboard = isTerminal(STDIN_FILENO);
    const bool display = isTerminal(STDOUT_FILENO);
    const bool screen = display && canAddressCursor(std::getenv("TERM"));
    std::string typedAhead;
    if (display) typedAhead = terminal_.start(STDIN_FILENO, STDOUT_FILENO, screen).typedAhead;
    if (screen) {
      const TerminalStart& start = terminal_.started();
      screen_ = std::make_unique<ScreenOutput>(standardOutput, start.width, start.height, start.row,
                                               start.column);
      screen_->attach(&terminal_);
      screen_->start();
    }
    if (keyboard) {
      keys_ = std::make_unique<TerminalKeys>(STDIN_FILENO, typedAhead);
    } else {
      keys_ = std::make_unique<RedirectedKeys>(STDIN_FILENO);
    }
  }

  ConsoleOutput& output() { return screen_ ? static_cast<ConsoleOutput&>(*screen_) : redirected_; }
  KeySource& keys() { return keys_ ? *keys_ : noKeys_; }

  void restore() {
    if (screen_) screen_->finish();
    terminal_.restore();
  }
  // After a failure report, which went to the terminal around the screen.
  void restoreAfterReport() {
    if (screen_) screen_->finishAfterRawOutput();
    terminal_.restore();
  }

 private:
  RedirectedOutput redirected_;
  ScriptedKeys noKeys_{""};
  TerminalOwner& terminal_;
  std::unique_ptr<ScreenOutput> screen_;
  std::unique_ptr<KeySource> keys_;
};

}  // namespace
}  // namespace quentar

int main(int argc, char** argv) {
  using namespace quentar;
  // A closed standard stream that cannot be filled would let the first file
  // opened take its place and receive the report: end before any is.
  if (!ensureStandardStreams()) return 255;
  ignoreRunSignals();

  FdSink standardOutput(STDOUT_FILENO);
  // The terminal's owner outlives the screen, which holds a pointer to it.
  PosixTerminalDevice terminalDevice;
  TerminalOwner terminal(terminalDevice);
  PosixHostFiles host;
  DosFileSystem fileSystem(host, "/", host.workingDirectory());
  FileTable files(fileSystem);
  ConsoleSetup setup(standardOutput, terminal);
  // Until the console is built, a failure is reported through this one,
  // which has printed nothing.
  std::optional<Console> console;
  Console startConsole(setup.output(), setup.keys());
  TerminalKeyPressWait keyPress(terminal, STDIN_FILENO);
  const FailureExit failureExit{standardOutput, keyPress,
                                isTerminal(STDIN_FILENO) && isTerminal(STDOUT_FILENO),
                                [&] { setup.restoreAfterReport(); }};
  const auto fail = [&](const Failure& failure) {
    return reportFailure(failure, console ? *console : startConsole, files, failureExit);
  };

  try {
    setup.build(standardOutput);
    console.emplace(setup.output(), setup.keys());
    DirectorySearch search(fileSystem);
    BlockReport report(*console, files);
    RunContext run{*console, files, search, report};
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    runProgram(commandText(arguments), run);
    files.closeAllFiles();
    console->flush();
    setup.restore();
    return 0;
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
