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
  ByteSink& standardOutput;  // the report is written here, around the console
  KeyPressWait& keys;
  bool consoleOnBothStreams = false;  // standard input and output are terminals
  std::function<void()> restoreTerminal;
};

// Reports `failure` and gives the exit status for the program's entry to return.
int reportFailure(const Failure& failure, Console& console, FileTable& files, const FailureExit& exit);

}  // namespace quentar
