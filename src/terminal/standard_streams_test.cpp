#include "terminal/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quentar {
namespace {

// In a child whose standard output is closed: what ensureStandardStreams
// gives, and whether descriptor 1 is open afterwards, as its exit status.
int withStandardOutputClosed(const char* nullDevice) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(STDOUT_FILENO);
    const bool filled = ensureStandardStreams(nullDevice);
    const bool open = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
    ::_exit((filled ? 1 : 0) + (open ? 2 : 0));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardStreams, AClosedStreamIsFilledOrTheRunMustEnd) {
  EXPECT_EQ(withStandardOutputClosed("/dev/null"), 1 + 2);
  // No null device to be had: nothing takes descriptor 1, and the caller is told.
  EXPECT_EQ(withStandardOutputClosed("/nonexistent/null"), 0);
}

// What is written is kept for later in a regular file and /dev/null; a
// pipe or another device has a reader that may wait on it.
TEST(StandardStreams, WhatKeepsOutputForLater) {
  char path[] = "/tmp/quentar-kept-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  ::unlink(path);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int null = ::open("/dev/null", O_WRONLY);
  const int zero = ::open("/dev/zero", O_WRONLY);
  EXPECT_TRUE(keptForLater(file));
  EXPECT_TRUE(keptForLater(null));
  EXPECT_FALSE(keptForLater(ends[1]));
  EXPECT_FALSE(keptForLater(zero));
  for (const int fd : {file, ends[0], ends[1], null, zero}) ::close(fd);
}

}  // namespace
}  // namespace quentar
