#include "driver/report_failure.h"

#include <gtest/gtest.h>


#include "console/redirected_output.h"
#include "failure/failure_messages.h"
#include "expected_output.h"
#include "failure/failure_report.h"
#include "run_program.h"
#include "temp_dir.h"

namespace quentar {
namespace {

TEST(FailureMessages, KnownAndUnknownNumbers) {
  EXPECT_EQ(failureMessage(kBadFileName), "Bad file name");
  EXPECT_EQ(failureMessage(kDiskFull), "Disk full");
  EXPECT_EQ(failureMessage(kPathFileAccessError), "Path/File access error");
  EXPECT_EQ(failureMessage(1), "Unprintable error");
  EXPECT_EQ(failureMessage(255), "Unprintable error");
}

TEST(FailureReport, TextHasTwoBlanksBeforeAt) {
  EXPECT_EQ(failureReportText(kOverflow, {0x0001, 0xAB0F}),
            "\r\nOverflow in module QUENTAR  at address 0001:AB0F\r\n");
  EXPECT_EQ(failureReportText(200, {0, 0}),
            "\r\nUnprintable error in module QUENTAR  at address 0000:0000\r\n");
}

TEST(ReportFailure, EndsTheRunWithTheReportLineAndStatus255) {
  testing::TempDir dir;
  const std::string outputPath = dir / "OUT.SDS";
  const testing::ProgramRun run = testing::runInChild([&] {
    FdSink sink(1);
    RedirectedOutput output(sink);
    ScriptedKeys keys("");
    Console console(output, keys);
    PosixHostFiles host;
    DosFileSystem fileSystem(host, "/", dir.path().string());
    FileTable files(fileSystem);
    files.openBinaryFile("OUT.SDS", 2);
    files.writeBytes(2, std::string_view("partial"));
    console.printText("printed before", kContinueLine);
    reportFailure(Failure(kDiskFull, {0x0012, 0x3CDE}), console, files);
  });
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.output, "printed before\r\nDisk full in module QUENTAR  at address 0012:3CDE\r\n");
  EXPECT_EQ(dir.read("OUT.SDS"), "partial");
}

TEST(ReportFailure, ProgramReportsARejectedSpecBeforeTheBanner) {
  testing::TempDir dir;
  const testing::ProgramRun run = testing::runQuentar(dir.path(), {"a;b"});
  EXPECT_EQ(run.status, 255);
  EXPECT_TRUE(testing::isFailureReport(run.output, "Bad file name")) << run.output;
  // The location names the code, not where the image was loaded this time.
  EXPECT_EQ(testing::runQuentar(dir.path(), {"a;b"}).output, run.output);
}

}  // namespace
}  // namespace quentar
