/*
 * Checks the message lookup, the report's exact text, the location that a raised failure carries,
 * and the failures chosen for system errors.
 */
#include "failure/failure.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "failure/errno_failure.h"
#include "failure/failure_messages.h"
#include "failure/failure_report.h"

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
  // 200 has no row in the table, so the report takes the fallback text; a location of zeros still
  // prints all eight digits.
  EXPECT_EQ(failureReportText(200, {0, 0}),
            "\r\nUnprintable error in module QUENTAR  at address 0000:0000\r\n");
}

TEST(FailureLocation, NamesTheCodeBehindTheRaisingCall) {
  FailureLocation first;
  FailureLocation second;
  // The loop passes through the same raising call twice, so both failures carry one return
  // address; two calls written one after the other would give two locations.
  for (FailureLocation* into : {&first, &second}) {
    try {
      raiseFailure(kOverflow);
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), kOverflow);
      *into = failure.location();
    }
  }
  // One call site, one location; a location is never the image's start.
  EXPECT_EQ(first.high, second.high);
  EXPECT_EQ(first.low, second.low);
  EXPECT_FALSE(first.high == 0 && first.low == 0);
}

TEST(ErrnoFailure, SystemErrorsAndTheirFailures) {
  // The direction matters: ENOSPC is a full disk while writing but a device error while reading.
  const struct {
    int error;
    bool whileWriting;
    int failure;
  } cases[] = {
      {ENOSPC, true, kDiskFull},        {ENOSPC, false, kDeviceIoError},
      {EDQUOT, true, kDiskFull},        {EACCES, false, kPathFileAccessError},
      {EROFS, true, kPermissionDenied}, {ENOENT, false, kPathNotFound},
      {EMFILE, false, kTooManyFiles},   {EIO, true, kDeviceIoError},
  };
  // A failed row does not stop the loop; the error number printed with it tells which row it was.
  for (const auto& c : cases) EXPECT_EQ(failureForErrno(c.error, c.whileWriting), c.failure) << c.error;
}

}  // namespace
}  // namespace quentar
