/*
 * Checks the text operations against literal values: one test holds results, including empty and
 * shortened ones, the other the arguments that must raise a failure.
 */
#include "console/text.h"

#include <gtest/gtest.h>

#include "console/number_text.h"
#include "failure_matchers.h"

namespace quentar {
namespace {

TEST(Text, Operations) {
  EXPECT_EQ(join("Repeat", join(numberText(std::int16_t{-2}), " times.")), "Repeat-2 times.");
  // Built with a length, since the literal "\0" would compare as an empty string.
  EXPECT_EQ(characterOf(0), std::string(1, '\0'));
  EXPECT_EQ(codeOf("\xff"), 255);
  EXPECT_EQ(spaces(0), "");
  EXPECT_EQ(repeated(3, "-x"), "---");
  EXPECT_EQ(firstCharacters("abc", 5), "abc");
  EXPECT_EQ(firstCharacters("abc", 0), "");
  EXPECT_EQ(lastCharacters("abc", 2), "bc");
  EXPECT_EQ(middleCharacters("abcdef", 3, 10), "cdef");
  // Position 4 is one past the end, the first that gives nothing.
  EXPECT_EQ(middleCharacters("abc", 4, 1), "");
  EXPECT_EQ(positionOf("abcabc", "ca"), 3);
  EXPECT_EQ(positionOf("", "a"), 0);
  EXPECT_EQ(positionOf("abc", ""), 1);
  EXPECT_EQ(positionOf("abc", "x"), 0);
  // The byte 0xE4 and "{", which follows "z" in ASCII, must stay as they are.
  EXPECT_EQ(upperCase("aZ\xe4{"), "AZ\xe4{");
  EXPECT_EQ(withoutLeadingSpaces("  \tx "), "\tx ");
  EXPECT_EQ(withoutLeadingSpaces("   "), "");
  EXPECT_EQ(hexText(0), "0");
  EXPECT_EQ(hexText(255), "FF");
  EXPECT_EQ(hexText(266), "10A");
  EXPECT_EQ(hexText(65535), "FFFF");
  EXPECT_EQ(hexValue(join("&H", "0A")), 10.0);
  // The first two bytes make 65535, which is -1 in 16 signed bits; the third is ignored.
  EXPECT_EQ(int16From("\xff\xff" "z"), -1);
  EXPECT_EQ(int16From("\x02\x01"), 258);
}

TEST(Text, Failures) {
  // 32767 + 1 exceeds the limit by one byte; the next line lands exactly on it.
  EXPECT_FAILURE(join(std::string(32767, 'a'), "b"), kIllegalFunctionCall);
  EXPECT_EQ(join(std::string(32766, 'a'), "b").size(), 32767u);
  EXPECT_FAILURE(characterOf(256), kIllegalFunctionCall);
  EXPECT_FAILURE(characterOf(-1), kIllegalFunctionCall);
  EXPECT_FAILURE(codeOf(""), kIllegalFunctionCall);
  EXPECT_FAILURE(spaces(-1), kIllegalFunctionCall);
  EXPECT_FAILURE(repeated(-1, "a"), kIllegalFunctionCall);
  EXPECT_FAILURE(repeated(1, ""), kIllegalFunctionCall);
  EXPECT_FAILURE(firstCharacters("a", -1), kIllegalFunctionCall);
  EXPECT_FAILURE(lastCharacters("a", -1), kIllegalFunctionCall);
  EXPECT_FAILURE(middleCharacters("a", 0, 1), kIllegalFunctionCall);
  EXPECT_FAILURE(middleCharacters("a", 1, -1), kIllegalFunctionCall);
  EXPECT_FAILURE(int16From("a"), kIllegalFunctionCall);
}

}  // namespace
}  // namespace quentar
