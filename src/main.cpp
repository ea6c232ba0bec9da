// QUENTAR: lists the blocks of Creative Voice Files and converts the first
// unpacked 8-bit voice block of each into a MIDI Sample Dump Standard file.

#include <unistd.h>

#include <memory>
#include <new>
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
#include "platform/byte_sink.h"
#include "platform/dos_file_system.h"
#include "platform/host_files.h"
#include "platform/key_source.h"
#include "platform/signals.h"
#include "platform/standard_streams.h"
#include "platform/terminal.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_session.h"
#include "voc/block_report.h"

int main(int argc, char** argv) {
  using namespace quentar;
  ensureStandardStreams();
  ignoreRunSignals();

  // The console: the screen when standard output is a terminal, otherwise
  // bytes on standard output.
  FdSink standardOutput(STDOUT_FILENO);
  std::unique_ptr<TerminalSession> terminal;
  std::unique_ptr<ScreenOutput> screen;
  std::unique_ptr<ConsoleOutput> output;
  std::string typedAhead;
  if (isTerminal(STDIN_FILENO) || isTerminal(STDOUT_FILENO)) {
    terminal = std::make_unique<TerminalSession>(STDIN_FILENO, STDOUT_FILENO);
    typedAhead = terminal->start().typedAhead;
  }
  if (isTerminal(STDOUT_FILENO)) {
    const TerminalStart& start = terminal->start();
    screen = std::make_unique<ScreenOutput>(standardOutput, start.width, start.height, start.row,
                                            start.column);
    screen->attach(terminal.get());
    screen->start();
  } else {
    output = std::make_unique<RedirectedOutput>(standardOutput);
  }
  std::unique_ptr<KeySource> keys;
  if (isTerminal(STDIN_FILENO)) {
    keys = std::make_unique<TerminalKeys>(STDIN_FILENO, typedAhead);
  } else {
    keys = std::make_unique<RedirectedKeys>(STDIN_FILENO);
  }
  Console console(screen ? *screen : *output, *keys);
  const auto restoreTerminal = [&] {
    if (screen) screen->finish();
    if (terminal) terminal->restore();
  };
  // After a failure report, which went to the terminal around the screen.
  const auto restoreAfterReport = [&] {
    if (screen) screen->finishAfterRawOutput();
    if (terminal) terminal->restore();
  };

  PosixHostFiles host;
  DosFileSystem fileSystem(host, "/", host.workingDirectory());
  FileTable files(fileSystem);
  DirectorySearch search(fileSystem);
  BlockReport report(console, files);
  RunContext run{console, files, search, report};

  TerminalKeyPressWait keyPress(STDIN_FILENO);
  const FailureExit failureExit{standardOutput, keyPress,
                                isTerminal(STDIN_FILENO) && isTerminal(STDOUT_FILENO),
                                restoreAfterReport};

  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  int status = 0;
  try {
    runProgram(commandText(arguments), run);
    files.closeAllFiles();
    console.flush();
    restoreTerminal();
  } catch (const Failure& failure) {
    status = reportFailure(failure, console, files, failureExit);
  } catch (const std::bad_alloc&) {
    status = reportFailure(Failure(kOutOfMemory, {}), console, files, failureExit);
  }
  return status;
}
