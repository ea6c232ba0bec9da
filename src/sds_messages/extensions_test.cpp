/*
 * Builds the sample name, loop and request messages and compares them byte for byte with
 * written-out expectations, then feeds them to the parsers to see the same fields come back.
 * Hand-made name messages cover what the builder does not produce: tags, wrong lengths and broken
 * bodies. The last test changes a finished message's channel and sample in place and expects
 * exactly what building it afresh gives.
 */
#include "sds_messages/extensions.h"

#include <gtest/gtest.h>

namespace quentar::sds_messages {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Extensions, RequestsAndLoopsAreTheStandardsBytes) {
  const auto asked = nameRequest(3, 300);
  // 300 is 2 * 128 + 44, so the low seven bits go first as 2Ch and the rest follow as 02h.
  EXPECT_EQ(Bytes(asked.begin(), asked.end()), (Bytes{0xF0, 0x7E, 3, 0x05, 0x04, 0x2C, 0x02, 0xF7}));
  const auto every = loopRequest(0, 5, kEveryLoop);
  // Sample 5 takes the two bytes 5, 0; kEveryLoop fills both bytes of the loop number with 7Fh.
  EXPECT_EQ(Bytes(every.begin(), every.end()), (Bytes{0xF0, 0x7E, 0, 0x05, 0x02, 5, 0, 0x7F, 0x7F, 0xF7}));
  const LoopFields loop{300, 2, kLoopAlternate, 1000, (1u << 21) - 1};
  const auto message = loopMessage(9, loop);
  // The start 1000 is 7 * 128 + 104, hence 68h 07h 00h; the end is the largest 21-bit value and
  // fills its three bytes.
  EXPECT_EQ(Bytes(message.begin(), message.end()), (Bytes{0xF0, 0x7E, 9, 0x05, 0x01, 0x2C, 0x02, 2, 0, 0x01,
                                                          0x68, 0x07, 0, 0x7F, 0x7F, 0x7F, 0xF7}));
  const auto back = parseLoop(message, 9);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->sample, 300);
  EXPECT_EQ(back->loop, 2);
  EXPECT_EQ(back->type, kLoopAlternate);
  EXPECT_EQ(back->start, 1000u);
  EXPECT_EQ(back->end, (1u << 21) - 1);
  EXPECT_FALSE(parseLoop(message, 8));  // another channel's
  EXPECT_EQ(requestedSample(nameRequest(3, 300), 3, kNameRequest), 300);
  EXPECT_EQ(requestedSample(every, 0, kLoopRequest), 5);
  EXPECT_FALSE(requestedSample(every, 0, kNameRequest));
}

// Names as samplers send them: with a language tag of any length, longer
// or shorter than they say, and as we build them (no tag).
TEST(Extensions, NamesAreReadTolerantly) {
  const auto name = [](std::initializer_list<std::uint8_t> body) {
    // The fixed start names channel 0 and sample 7, so each body below begins at the tag's length.
    Bytes m{0xF0, 0x7E, 0, 0x05, 0x03, 7, 0};
    m.reserve(m.size() + body.size() + 1);
    for (const std::uint8_t b : body) m.push_back(b);
    m.push_back(0xF7);
    return m;
  };
  const struct {
    Bytes message;
    std::optional<std::string> tag, text;
  } cases[] = {
      {name({0, 4, 'K', 'I', 'C', 'K'}), "", "KICK"},
      {name({3, 'e', 'n', 'g', 2, 'H', 'i'}), "eng", "Hi"},
      {name({0, 9, 'S', 'H', 'O', 'R', 'T'}), "", "SHORT"},  // says 9, holds 5
      {name({0, 0}), "", ""},
      {name({5, 'a', 'b'}), std::nullopt, std::nullopt},  // the tag runs past the end
      {name({0, 2, 'A', 0x90}), std::nullopt, std::nullopt},  // a status byte inside
  };
  for (const auto& c : cases) {
    const auto fields = parseName(c.message, 0);
    ASSERT_EQ(fields.has_value(), c.text.has_value()) << c.message.size();
    // A refused case has neither tag nor text, and reading them below would dereference an empty
    // optional.
    if (!fields) continue;
    EXPECT_EQ(fields->sample, 7);
    EXPECT_EQ(fields->tag, *c.tag);
    EXPECT_EQ(fields->name, *c.text);
  }
  const std::string longest(kLongestName, 'n');
  const Bytes built = nameMessage(2, 16383, longest + "cut");
  // Ten bytes surround the name: five of start, two of sample number, the two lengths and F7h.
  EXPECT_EQ(built.size(), 10 + kLongestName);
  EXPECT_EQ(parseName(built, 2)->name, longest);
  EXPECT_EQ(parseName(built, 2)->sample, 16383);
}

TEST(Extensions, AMessageIsReaddressed) {
  Bytes message = nameMessage(0, 1, "PAD");
  // 200 is 1 * 128 + 72, so both sample bytes change, from 1, 0 to 72, 1.
  readdress(message, 5, 200);
  EXPECT_EQ(message, nameMessage(5, 200, "PAD"));
  auto loop = loopMessage(0, LoopFields{1, 1, kLoopForward, 10, 20});
  readdress(loop, 5, 200);
  EXPECT_EQ(loop, loopMessage(5, LoopFields{200, 1, kLoopForward, 10, 20}));
}

}  // namespace
}  // namespace quentar::sds_messages
