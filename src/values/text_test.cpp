#include "values/text.h"

#include <gtest/gtest.h>

#include "failure_matchers.h"
#include "values/little_endian.h"

namespace quentar {
namespace {

TEST(Text, Operations) {
  EXPECT_EQ(join("ab", ""), "ab");
  EXPECT_EQ(join(std::string(32766, 'a'), "b").size(), 32767u);
  EXPECT_EQ(spaces(0), "");
  EXPECT_EQ(spaces(3), "   ");
  EXPECT_EQ(upperCase("aZ\xe4{`z"), "AZ\xe4{`Z");
  EXPECT_EQ(withoutLeadingSpaces("  \tx "), "\tx ");
  EXPECT_EQ(withoutLeadingSpaces("   "), "");
  EXPECT_EQ(littleEndianWord("\xff\xff" "z"), -1);
  EXPECT_EQ(littleEndianWord("\x02\x01"), 258);
  EXPECT_EQ(littleEndianWord(std::string_view("\x00\x80", 2)), -32768);
}

TEST(Text, Failures) {
  EXPECT_FAILURE(join(std::string(32767, 'a'), "b"), kIllegalFunctionCall);
  EXPECT_FAILURE(spaces(-1), kIllegalFunctionCall);
  EXPECT_FAILURE(littleEndianWord("a"), kIllegalFunctionCall);
}

}  // namespace
}  // namespace quentar
