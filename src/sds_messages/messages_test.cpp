#include "sds_messages/messages.h"

#include <gtest/gtest.h>

#include <vector>

#include "sds_messages/dump_check.h"
#include "sds_messages/message_scanner.h"

namespace quentar::sds_messages {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Seven bits a byte, least significant first, at the fields' limits.
TEST(SdsMessages, FieldsOfFourteenAndTwentyOneBits) {
  const struct {
    std::uint32_t value;
    Bytes bytes;
  } wide[] = {{0, {0, 0, 0}},           {127, {0x7F, 0, 0}}, {128, {0, 1, 0}},
              {16383, {0x7F, 0x7F, 0}}, {16384, {0, 0, 1}},  {kLargest21, {0x7F, 0x7F, 0x7F}}};
  for (const auto& c : wide) {
    std::uint8_t at[3] = {0xFF, 0xFF, 0xFF};
    put21(at, c.value);
    EXPECT_EQ(Bytes(at, at + 3), c.bytes) << c.value;
    EXPECT_EQ(get21(at), c.value);
  }
  const struct {
    std::uint16_t value;
    Bytes bytes;
  } narrow[] = {{0, {0, 0}}, {127, {0x7F, 0}}, {128, {0, 1}}, {300, {0x2C, 2}}, {kLargest14, {0x7F, 0x7F}}};
  for (const auto& c : narrow) {
    std::uint8_t at[2] = {0xFF, 0xFF};
    put14(at, c.value);
    EXPECT_EQ(Bytes(at, at + 2), c.bytes) << c.value;
    EXPECT_EQ(get14(at), c.value);
  }
  // Bit 7 of a field's bytes is never part of its value.
  const std::uint8_t high[3] = {0xFF, 0x80, 0x81};
  EXPECT_EQ(get21(high), 0x7Fu | (1u << 14));
}

// A header as QUENTAR writes one (sample 0, 16 bits, 90,000 ns, 5,557
// words looped forward), byte for byte, and back.
TEST(SdsMessages, TheHeaderBothWays) {
  HeaderFields f;
  f.sample = 300;
  f.bits = 16;
  f.period = 90000;
  f.length = 5557;
  f.loopStart = 0;
  f.loopEnd = 5557;
  f.loopType = kLoopForward;
  const Header h = encodeHeader(f);
  EXPECT_EQ(Bytes(h.begin(), h.end()),
            (Bytes{0xF0, 0x7E, 0x00, 0x01, 0x2C, 0x02, 0x10, 0x10, 0x3F, 0x05, 0x35,
                   0x2B, 0x00, 0x00, 0x00, 0x00, 0x35, 0x2B, 0x00, 0x00, 0xF7}));
  const HeaderFields back = decodeHeader(h);
  EXPECT_EQ(back.sample, 300);
  EXPECT_EQ(back.bits, 16);
  EXPECT_EQ(back.period, 90000u);
  EXPECT_EQ(back.length, 5557u);
  EXPECT_EQ(back.loopEnd, 5557u);
  EXPECT_EQ(back.loopType, kLoopForward);
  EXPECT_FALSE(dumpHeaderProblem(h).has_value());
  // Seven bits a byte: words of 8 and 14 bits take two bytes, 15 three, 28 four.
  EXPECT_EQ(packetsFor(60, 8), 1u);
  EXPECT_EQ(packetsFor(61, 8), 2u);
  EXPECT_EQ(packetsFor(60, 14), 1u);
  EXPECT_EQ(packetsFor(40, 15), 1u);
  EXPECT_EQ(packetsFor(41, 16), 2u);
  EXPECT_EQ(packetsFor(30, 28), 1u);
  EXPECT_EQ(packetsFor(0, 16), 0u);
  EXPECT_EQ(wordsIn(139, 16), 5560u);
}

// The checksum: the XOR of 7Eh to the last data byte, in seven bits; the
// start bytes and the end byte are not in it.
TEST(SdsMessages, ThePacketChecksum) {
  Packet p{};
  startPacket(p.data(), 5, 9);
  for (std::size_t i = kPacketData; i < kPacketChecksum; ++i) p[i] = static_cast<std::uint8_t>(i & 0x7F);
  std::uint8_t sum = 0x7E ^ 5 ^ 0x02 ^ 9;
  for (std::size_t i = kPacketData; i < kPacketChecksum; ++i) sum ^= static_cast<std::uint8_t>(i & 0x7F);
  EXPECT_EQ(packetChecksum(p), sum & 0x7F);
  p[0] = 0x00;
  p[kPacketSize - 1] = 0x55;
  EXPECT_EQ(packetChecksum(p), sum & 0x7F);
  EXPECT_EQ(Bytes(p.begin(), p.begin() + 5), (Bytes{0x00, 0x7E, 5, 0x02, 9}));
}

// The scanner, fed a stream cut anywhere (it takes one byte at a time):
// whole messages out, real time passed over inside and between, a status
// byte breaking a message, one too long dropped.
TEST(SdsMessages, TheScannerTakesMessagesOutOfAStream) {
  Bytes overlong = {0xF0};
  overlong.insert(overlong.end(), kPacketSize, 0x01);
  overlong.push_back(0xF7);
  const struct {
    const char* what;
    Bytes stream;
    std::vector<Bytes> messages;
  } cases[] = {
      {"two replies",
       {0xF0, 0x7E, 0, 0x7F, 1, 0xF7, 0xF0, 0x7E, 0, 0x7D, 1, 0xF7},
       {{0xF0, 0x7E, 0, 0x7F, 1, 0xF7}, {0xF0, 0x7E, 0, 0x7D, 1, 0xF7}}},
      {"real time inside",
       {0xF8, 0xF0, 0x7E, 0xFE, 0, 0x7F, 0xFA, 1, 0xF7},
       {{0xF0, 0x7E, 0, 0x7F, 1, 0xF7}}},
      {"a status byte breaks it",
       {0xF0, 0x7E, 0x90, 0x7F, 1, 0xF7, 0xF0, 0x7E, 0, 0x7E, 2, 0xF7},
       {{0xF0, 0x7E, 0, 0x7E, 2, 0xF7}}},
      {"a new start", {0xF0, 0x7E, 0, 0xF0, 0x7E, 0, 0x7C, 3, 0xF7}, {{0xF0, 0x7E, 0, 0x7C, 3, 0xF7}}},
      {"bytes outside", {0x01, 0x02, 0xF7, 0x90, 0x40}, {}},
      {"too long", overlong, {}},
  };
  for (const auto& c : cases) {
    MessageScanner scanner;
    std::vector<Bytes> got;
    for (const std::uint8_t b : c.stream) {
      if (const auto message = scanner.take(b)) got.emplace_back(message->begin(), message->end());
    }
    EXPECT_EQ(got, c.messages) << c.what;
  }
}

TEST(SdsMessages, RepliesAndRequests) {
  const struct {
    Bytes message;
    std::optional<Reply> reply;
  } cases[] = {
      {{0xF0, 0x7E, 3, 0x7F, 9, 0xF7}, Reply::ack},    {{0xF0, 0x7E, 3, 0x7E, 9, 0xF7}, Reply::nak},
      {{0xF0, 0x7E, 3, 0x7D, 9, 0xF7}, Reply::cancel}, {{0xF0, 0x7E, 3, 0x7C, 9, 0xF7}, Reply::wait},
      {{0xF0, 0x7E, 4, 0x7F, 9, 0xF7}, std::nullopt},  // another channel
      {{0xF0, 0x7E, 3, 0x7B, 9, 0xF7}, std::nullopt},  // no reply
      {{0xF0, 0x7F, 3, 0x7F, 9, 0xF7}, std::nullopt},  // real time universal
      {{0xF0, 0x7E, 3, 0x7F, 0xF7}, std::nullopt},  // cut short
  };
  for (const auto& c : cases) {
    const auto got = parseReply(c.message, 3);
    EXPECT_EQ(got.has_value(), c.reply.has_value());
    if (got && c.reply) {
      EXPECT_EQ(got->reply, *c.reply);
      EXPECT_EQ(got->packet, 9);
    }
  }
  const auto ack = replyMessage(3, Reply::ack, 9);
  EXPECT_EQ(Bytes(ack.begin(), ack.end()), cases[0].message);
  const auto request = dumpRequest(3, 300);
  EXPECT_EQ(Bytes(request.begin(), request.end()), (Bytes{0xF0, 0x7E, 3, 0x03, 0x2C, 0x02, 0xF7}));
}

}  // namespace
}  // namespace quentar::sds_messages
