/*
 * Runs reportFailure on an in-memory disk and console and checks the bytes printed, the state of
 * the files and the exit status. The key wait and the restore step are replaced by counters, so a
 * test can tell how often each was asked for without a real terminal.
 */
#include "driver/report_failure.h"

#include <gtest/gtest.h>

#include "console/redirected_output.h"
#include "memory_run.h"

namespace quentar {
namespace {

class CountingKeyPress : public KeyPressWait {
 public:
  void waitForKeyPress() override { ++waits; }
  int waits = 0;
};

class ReportFailureTest : public ::testing::Test,
                          protected testing::MemoryDisk,
                          protected testing::MemoryConsole {
 protected:
  int report(bool consoleOnBothStreams) {
    // The diagnostics pointer stays null, so no diagnostic line is written here.
    const FailureExit exit{keyPress, consoleOnBothStreams, [this] { ++restores; }};
    return reportFailure(Failure(kDiskFull, {0x0012, 0x3CDE}), console, files, exit);
  }

  CountingKeyPress keyPress;
  int restores = 0;
};

TEST_F(ReportFailureTest, ReportLineAfterWhatWasPrintedFilesClosedStatus255) {
  files.openBinaryFile("OUT.SDS", 2);
  files.writeBytes(2, std::string_view("partial"));
  console.printText("printed before", kContinueLine);
  EXPECT_EQ(report(false), 255);
  // The report begins with a line end of its own, which closes the unfinished "printed before"
  // line.
  EXPECT_EQ(sink.bytes(), "printed before\r\nDisk full in module QUENTAR  at address 0012:3CDE\r\n");
  EXPECT_EQ(host.content("/d/OUT.SDS"), "partial");
  // The test leaves file 2 open, so no open handles means that reportFailure closed it.
  EXPECT_EQ(host.openHandles(), 0);
  EXPECT_EQ(keyPress.waits, 0);
  EXPECT_EQ(restores, 1);
}

TEST_F(ReportFailureTest, OnAConsoleAsksForAKeyBeforeTheTerminalIsPutBack) {
  EXPECT_EQ(report(true), 255);
  EXPECT_EQ(sink.bytes(),
            "\r\nDisk full in module QUENTAR  at address 0012:3CDE\r\n"
            "\r\nHit any key to return to system\r\n");
  EXPECT_EQ(keyPress.waits, 1);
  EXPECT_EQ(restores, 1);
}

}  // namespace
}  // namespace quentar
