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
  EXPECT_EQ(littleEndianWord("\xff\xff"
                             "z"),
            -1);
  EXPECT_EQ(littleEndianWord("\x02\x01"), 258);
  EXPECT_EQ(littleEndianWord(std::string_view("\x00\x80", 2)), -32768);
}

// Host names on standard error, as `ls -b` shows them.
TEST(Text, EscapedNames) {
  const struct {
    std::string_view name;
    const char* shown;
  } cases[] = {
      {"My Old Sound.voc", "My Old Sound.voc"},
      {"a\x1b]0;x\x07.voc", "a\\033]0;x\\a.voc"},
      {"line\nbreak\ttab\\", "line\\nbreak\\ttab\\\\"},
      {"\x7f\x01", "\\177\\001"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      // The C1 controls: CSI as a byte and as U+009B in UTF-8; a
      // continuation byte 80h to 9Fh inside other UTF-8 text stands.
      {"a\x9b"
       "2J.voc",
       "a\\233"
       "2J.voc"},
      {"a\xc2\x9b"
       "2J.voc",
       "a\\302\\233"
       "2J.voc"},
      {"\xc2\x85\xc2\xa0", "\\302\\205\xc2\xa0"},
      {"\xc4\x80\xe2\x82\xac\xf0\x9f\x8e\xb5", "\xc4\x80\xe2\x82\xac\xf0\x9f\x8e\xb5"},
      {"\xe9t\xe9\x80", "\xe9t\xe9\\200"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapedName(c.name), c.shown);
}

TEST(Text, Failures) {
  EXPECT_FAILURE(join(std::string(32767, 'a'), "b"), kIllegalFunctionCall);
  EXPECT_FAILURE(spaces(-1), kIllegalFunctionCall);
  EXPECT_FAILURE(littleEndianWord("a"), kIllegalFunctionCall);
}

// Eight bytes as one number in one load, as byte by byte: ordered as the bytes are.
// Names compared eight bytes at a time order as byte by byte: shorter and
// longer, sharing starts of eight bytes and more, bytes of 80h and above.
TEST(Text, OrderKeys) {
  const std::string bytes[] = {"sound nu", "sound nv", "S0000001", std::string("\x80\x01\xFF\0abcd", 8),
                               "ABCDEFGH"};
  for (const std::string& a : bytes) {
    EXPECT_EQ(orderKey8(a.data()), orderKey(a.data(), 8)) << a;
    for (const std::string& b : bytes)
      EXPECT_EQ(orderKey8(a.data()) < orderKey8(b.data()), a < b) << a << " " << b;
  }
  const std::string names[] = {"",
                               "s",
                               "sound nu",
                               "sound number 00012.voc",
                               "sound number 00012.voc.voc",
                               "sound number 00345.voc",
                               "sound number 0001",
                               "sound number 0001\xE9",
                               "sound number 00012.VOC",
                               std::string("sound nu\0mber", 14),
                               "S0000001.VOC"};
  for (const std::string& a : names) {
    for (const std::string& b : names) EXPECT_EQ(bytesBefore(a, b), a < b) << a << " " << b;
  }
}

}  // namespace
}  // namespace quentar
