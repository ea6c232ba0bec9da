#include "terminal/key_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "scripted_keys.h"
#include "scripted_stream.h"

namespace quentar {
namespace {

TEST(RedirectedKeys, OneByteEachUntilTheEnd) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "a\x1b\0", 3), 3);
  ::close(ends[1]);
  PosixStreamDevice device;
  RedirectedKeys keys(device, ends[0]);
  EXPECT_EQ(keys.poll(), std::optional<std::string>("a"));
  EXPECT_EQ(keys.poll(), std::optional<std::string>("\x1b"));
  EXPECT_EQ(keys.poll(), std::optional<std::string>(std::string(1, '\0')));
  EXPECT_EQ(keys.poll(), std::nullopt);
  ::close(ends[0]);
}

// An interruption is read again; a non-blocking input with nothing yet is
// waited for; a read error or a failed wait is the end of the keys.
TEST(RedirectedKeys, WaitsThroughInterruptionsAndEndsAtAnError) {
  using Step = testing::ScriptedStream::Step;
  testing::ScriptedStream stream;
  stream.steps = {{-1, EINTR}, {-1, EAGAIN}, {1, 0, "k"}, {-1, EIO}, {1, 0, "x"}};
  RedirectedKeys keys(stream, 0);
  EXPECT_EQ(keys.poll(), std::optional<std::string>("k"));
  EXPECT_EQ(stream.waits, 1);
  EXPECT_EQ(keys.poll(), std::nullopt);
  stream.steps = {Step{-1, EAGAIN}};
  stream.waitFails = true;
  EXPECT_EQ(keys.poll(), std::nullopt);
}

TEST(ScriptedKeys, GiveTheirKeysThenNoneOrTheEnd) {
  ScriptedKeys waiting("ab");
  EXPECT_EQ(waiting.poll(), std::optional<std::string>("a"));
  EXPECT_EQ(waiting.poll(), std::optional<std::string>("b"));
  EXPECT_EQ(waiting.poll(), std::optional<std::string>(""));
  ScriptedKeys ending("", true);
  EXPECT_EQ(ending.poll(), std::nullopt);
}

}  // namespace
}  // namespace quentar
