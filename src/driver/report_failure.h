#pragma once
// The end of a failed run: the report line, every file closed, the key
// prompt on a console, the terminal put back, and exit status 255.

#include <functional>

#include "console/console.h"
#include "failure/failure.h"
#include "files/file_table.h"
#include "terminal/byte_sink.h"
#include "terminal/key_press_wait.h"

namespace quentar {

inline constexpr int kFailureExitStatus = 255;

// Where the report goes and what the run leaves behind it, as the program's
// entry built them.
struct FailureExit {
  KeyPressWait& keyPressWait;
  bool consoleOnBothStreams = false;  // standard input and output are terminals
  std::function<void()> restoreTerminal;
  // Standard error where it is another file than standard output: a line
  // in the usual form of a Unix command goes there too.
  ByteSink* diagnostics = nullptr;
};

// That line: "quentar: ", the file by its DOS name and host path where a
// file operation failed, and the system's reason, or the failure's message
// where no system call failed.
std::string diagnosticLine(const Failure& failure, const FileTable& files);

// Reports `failure` and gives the exit status for the program's entry to return.
int reportFailure(const Failure& failure, Console& console, FileTable& files, const FailureExit& exit);

}  // namespace quentar
