#include "driver/report_failure.h"

#include "failure/failure_report.h"

namespace quentar {

int reportFailure(const Failure& failure, Console& console, FileTable& files, const FailureExit& exit) {
  // What was printed before the failure comes first.
  console.flush();
  exit.standardOutput.write(failureReportText(failure.number(), failure.location()));
  files.closeAllFiles();
  if (exit.consoleOnBothStreams) {
    exit.standardOutput.write("\r\nHit any key to return to system");
    exit.keys.waitForKeyPress();
    exit.standardOutput.write("\r\n");
  }
  if (exit.restoreTerminal) exit.restoreTerminal();
  return kFailureExitStatus;
}

}  // namespace quentar
