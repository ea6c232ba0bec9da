/*
 * Ends a failed run: the report goes out behind what was printed before, then the diagnostic line,
 * then the files are closed, and the exit status is returned. The terminal is put back last, after
 * the final console output, so that the prompt and its answer still happen on the console as the
 * run set it up.
 */
#include "driver/report_failure.h"

#include <cstring>

#include "failure/failure_messages.h"
#include "failure/failure_report.h"
#include "values/text.h"

namespace quentar {

std::string diagnosticLine(const Failure& failure, const FileTable& files) {
  std::string line = "quentar: ";
  const auto& file = files.lastFailure();
  // The table's last failure may belong to an earlier operation, so its file is named only if the
  // numbers agree.
  const bool aboutFile = file && file->number == failure.number();
  if (aboutFile) {
    line += file->dosPath;
    // A host name may hold any byte: never raw on a terminal.
    if (!file->hostPath.empty()) line += " (" + escapedName(file->hostPath) + ")";
    line += ": ";
  }
  line += aboutFile && file->systemError != 0 ? std::string(std::strerror(file->systemError))
                                              : std::string(failureMessage(failure.number()));
  return line + "\n";
}

int reportFailure(const Failure& failure, Console& console, FileTable& files, const FailureExit& exit) {
  // Through the console's own output, behind what was printed before.
  console.printLines(failureReportText(failure.number(), failure.location()));
  console.flush();
  if (exit.diagnostics) exit.diagnostics->write(diagnosticLine(failure, files));
  files.closeAllFiles();
  if (exit.consoleOnBothStreams) {
    console.printLines("\r\nHit any key to return to system");
    // Flushed before the wait, so that the prompt is not held back while the run waits for its
    // answer.
    console.flush();
    exit.keyPressWait.waitForKeyPress();
    console.printLines("\r\n");
    console.flush();
  }
  // Calling an empty std::function would throw, so a run without a restore step leaves it out.
  if (exit.restoreTerminal) exit.restoreTerminal();
  return kFailureExitStatus;
}

}  // namespace quentar
