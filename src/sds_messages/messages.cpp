/*
 * Turns the dump messages' fields into bytes and back. Numbers wider than seven bits go through
 * the put and get pairs, whose masks keep bit 7 clear so that no data byte can pass for a status
 * byte. The encoders fill in the fixed bytes, while decodeHeader reads the fields alone and leaves
 * judging the rest to its caller.
 */
#include "sds_messages/messages.h"

namespace quentar::sds_messages {

// Bits above the 21st are dropped. 5557 is 43 * 128 + 53 and becomes 35h 2Bh 00h.
void put21(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0x7F);
  at[1] = static_cast<std::uint8_t>((value >> 7) & 0x7F);
  at[2] = static_cast<std::uint8_t>((value >> 14) & 0x7F);
}

std::uint32_t get21(const std::uint8_t* at) {
  // Bit 7 is masked out of each byte; left in, it would spill into the lowest bit of the next
  // group.
  return (at[0] & 0x7Fu) | ((at[1] & 0x7Fu) << 7) | ((at[2] & 0x7Fu) << 14);
}

void put14(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0x7F);
  at[1] = static_cast<std::uint8_t>((value >> 7) & 0x7F);
}

std::uint16_t get14(const std::uint8_t* at) {
  return static_cast<std::uint16_t>((at[0] & 0x7Fu) | ((at[1] & 0x7Fu) << 7));
}

Header encodeHeader(const HeaderFields& fields) {
  Header h{};
  h[0] = kSysEx;
  h[1] = kNonRealTime;
  h[kChannelAt] = fields.channel & 0x7F;
  h[3] = kDumpHeader;
  put14(&h[kSampleAt], fields.sample);
  h[kBitsAt] = fields.bits & 0x7F;
  put21(&h[kPeriodAt], fields.period);
  put21(&h[kLengthAt], fields.length);
  put21(&h[kLoopStartAt], fields.loopStart);
  put21(&h[kLoopEndAt], fields.loopEnd);
  h[kLoopTypeAt] = fields.loopType & 0x7F;
  h[kHeaderSize - 1] = kEndOfSysEx;
  return h;
}

HeaderFields decodeHeader(std::span<const std::uint8_t, kHeaderSize> h) {
  HeaderFields fields;
  fields.channel = h[kChannelAt];
  fields.sample = get14(&h[kSampleAt]);
  fields.bits = h[kBitsAt];
  fields.period = get21(&h[kPeriodAt]);
  fields.length = get21(&h[kLengthAt]);
  fields.loopStart = get21(&h[kLoopStartAt]);
  fields.loopEnd = get21(&h[kLoopEndAt]);
  fields.loopType = h[kLoopTypeAt];
  return fields;
}

std::uint8_t packetChecksum(std::span<const std::uint8_t, kPacketSize> packet) {
  std::uint8_t sum = 0;
  // Starts past F0h and stops before the checksum's own place, so the result is the same whether
  // or not that byte is already filled in.
  for (std::size_t i = 1; i < kPacketChecksum; ++i) sum ^= packet[i];
  return sum & 0x7F;
}

// Writes five bytes only. The data must be in place before the checksum is taken over it, and the
// caller also adds F7h.
void startPacket(std::uint8_t* packet, std::uint8_t channel, std::uint8_t number) {
  packet[0] = kSysEx;
  packet[1] = kNonRealTime;
  packet[kChannelAt] = channel;
  packet[3] = kDataPacket;
  packet[kPacketNumberAt] = number;
}

std::array<std::uint8_t, kReplySize> replyMessage(std::uint8_t channel, Reply reply, std::uint8_t packet) {
  return {kSysEx, kNonRealTime, channel, static_cast<std::uint8_t>(reply), packet, kEndOfSysEx};
}

std::array<std::uint8_t, kRequestSize> dumpRequest(std::uint8_t channel, std::uint16_t sample) {
  std::array<std::uint8_t, kRequestSize> m{kSysEx, kNonRealTime, channel, kDumpRequest, 0, 0, kEndOfSysEx};
  put14(&m[4], sample);
  return m;
}

}  // namespace quentar::sds_messages
