// QUENTAR: lists the blocks of Creative Voice Files and converts the first
// unpacked 8-bit voice block of each into a MIDI Sample Dump Standard file.

#include <unistd.h>

#include <memory>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/redirected_output.h"
#include "driver/command_text.h"
#include "driver/directory_search.h"
#include "driver/report_failure.h"
#include "driver/run.h"
#include "files/file_table.h"
#include "platform/byte_sink.h"
#include "platform/dos_file_system.h"
#include "platform/key_source.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/terminal_keys.h"
#include "voc/block_report.h"

int main(int argc, char** argv) {
  using namespace quentar;
  ignoreRunSignals();

  FdSink standardOutput(STDOUT_FILENO);
  RedirectedOutput output(standardOutput);
  std::unique_ptr<KeySource> keys;
  if (isTerminal(STDIN_FILENO)) {
    keys = std::make_unique<TerminalKeys>(STDIN_FILENO);
  } else {
    keys = std::make_unique<RedirectedKeys>(STDIN_FILENO);
  }
  Console console(output, *keys);
  const DosFileSystem fileSystem = DosFileSystem::forThisProcess();
  FileTable files(fileSystem);
  DirectorySearch search(fileSystem);
  BlockReport report(console, files);
  RunContext run{console, files, search, report};

  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  try {
    runProgram(commandText(arguments), run);
  } catch (const Failure& failure) {
    reportFailure(failure, console, files);
  }
  files.closeAllFiles();
  console.flush();
  return 0;
}
