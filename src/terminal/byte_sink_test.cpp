#include "terminal/byte_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "scripted_stream.h"

namespace quentar {
namespace {

using Step = testing::ScriptedStream::Step;

// Interruptions and a full non-blocking output are waited out, short
// writes carried on: every byte arrives once, in order.
TEST(FdSink, EveryByteArrivesThroughInterruptionsAndShortWrites) {
  testing::ScriptedStream stream;
  stream.steps = {{-1, EINTR}, Step(3), {-1, EAGAIN}, {-1, EWOULDBLOCK}, Step(1), {-1, EINTR}};
  FdSink sink(stream, 1);
  sink.write("abcdefgh");
  sink.write("ij");
  EXPECT_EQ(stream.written, "abcdefghij");
  EXPECT_EQ(stream.waits, 2);
  EXPECT_EQ(sink.failure(), 0);
}

// A failure is told once, as it happens, with its number; what follows is
// dropped. A pipe closed by its reader is no failure.
TEST(FdSink, AFailureIsToldOnceAndWhatFollowsDropped) {
  const struct {
    Step fails;
    int told;
  } cases[] = {
      {{-1, ENOSPC}, ENOSPC}, {{-1, EIO}, EIO}, {Step(0), ENOSPC}, {{-1, EPIPE}, 0}, {{-1, EBADF}, 0}};
  for (const auto& c : cases) {
    testing::ScriptedStream stream;
    stream.steps = {Step(2), c.fails};
    FdSink sink(stream, 1);
    std::vector<int> told;
    sink.whenFailing([](int error, void* list) { static_cast<std::vector<int>*>(list)->push_back(error); },
                     &told);
    sink.write("abcd");
    sink.write("more");
    EXPECT_EQ(stream.written, "ab") << c.told;
    EXPECT_EQ(sink.failure(), c.told);
    EXPECT_EQ(told, c.told ? std::vector<int>{c.told} : std::vector<int>{});
  }
}

// The real side: /dev/full fails with ENOSPC.
TEST(FdSink, AFullDeviceIsAFailure) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  PosixStreamDevice device;
  FdSink sink(device, full);
  sink.write("report");
  EXPECT_EQ(sink.failure(), ENOSPC);
  ::close(full);
}

}  // namespace
}  // namespace quentar
