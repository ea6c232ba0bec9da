/*
 * Checks the listing's lines character for character against one table, so a changed width or a
 * stray trailing blank fails.
 */
#include "receive/contents.h"

#include <gtest/gtest.h>

namespace quentar::receive {
namespace {

// A 16-bit sample of 1,234,567 words; the case picks its loop type and whether it has a name.
SlotContents present(std::optional<std::string> name, std::uint8_t loop) {
  SlotContents slot;
  slot.state = SlotContents::State::present;
  slot.name = std::move(name);
  slot.fields.length = 1234567;
  slot.fields.bits = 16;
  slot.fields.period = 22676;  // 44,100 Hz as a dump holds it: 44,099 Hz
  slot.fields.loopType = loop;
  slot.fields.loopStart = 1000;
  slot.fields.loopEnd = 1234567;
  return slot;
}

// The long name is cut to its first 24 characters, the blank after "for" included, so the control
// byte at its end never reaches the line. Loop type 7Fh expects "off" and no points, though the
// fields still hold them.
TEST(Contents, EachSlotIsALineInItsColumns) {
  SlotContents unreadable;
  unreadable.state = SlotContents::State::unreadable;
  unreadable.why = "a word of 40 bits";
  const struct {
    std::string line;
    const char* expected;
  } cases[] = {
      {contentsHeading(),
       "     sample  name                          words  bits     rate  loop            start          end"},
      {contentsLine(3, present("KICK 808", 0x00)),
       "          3  KICK 808                  1,234,567    16    44099  forward         1,000    1,234,567"},
      {contentsLine(16383, present(std::nullopt, 0x7F)),
       "      16383                            1,234,567    16    44099  off"},
      {contentsLine(7, present("A name far too long for its column\x01", 0x01)),
       "          7  A name far too long for   1,234,567    16    44099  alternate       1,000    1,234,567"},
      {contentsLine(9, unreadable), "          9  cannot be read: a word of 40 bits"},
      {emptyRun(4, 127), "      4-127  empty"},
      {emptyRun(5, 5), "          5  empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

}  // namespace
}  // namespace quentar::receive
