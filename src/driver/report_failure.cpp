#include "driver/report_failure.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "failure/failure_report.h"
#include "platform/byte_sink.h"
#include "platform/terminal.h"

namespace quentar {

void reportFailure(const Failure& failure, Console& console, FileTable& files,
                   const std::function<void()>& restoreTerminal) {
  // What was printed before the failure comes first.
  console.flush();
  FdSink standardOutput(STDOUT_FILENO);
  standardOutput.write(failureReportText(failure.number(), failure.location()));
  files.closeAllFiles();
  if (isTerminal(STDIN_FILENO) && isTerminal(STDOUT_FILENO)) {
    standardOutput.write("\r\nHit any key to return to system");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    waitForKeyPress(STDIN_FILENO);
    standardOutput.write("\r\n");
  }
  if (restoreTerminal) restoreTerminal();
  std::exit(kFailureExitStatus);
}

}  // namespace quentar
