#include "terminal/key_source.h"
#include "scripted_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace quentar {
namespace {

TEST(RedirectedKeys, OneByteEachUntilTheEnd) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "a\x1b\0", 3), 3);
  ::close(ends[1]);
  RedirectedKeys keys(ends[0]);
  EXPECT_EQ(keys.poll(), std::optional<std::string>("a"));
  EXPECT_EQ(keys.poll(), std::optional<std::string>("\x1b"));
  EXPECT_EQ(keys.poll(), std::optional<std::string>(std::string(1, '\0')));
  EXPECT_EQ(keys.poll(), std::nullopt);
  ::close(ends[0]);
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
