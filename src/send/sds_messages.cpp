/*
 * Builds handshake replies and packet checksums, and picks replies out of a byte stream:
 * ReplyParser gathers six bytes over successive calls and judges them only once the sixth is in.
 */
#include "send/sds_messages.h"

namespace quentar::send {

std::uint8_t packetChecksum(std::span<const std::uint8_t, kPacketSize> packet) {
  std::uint8_t sum = 0;
  // Covers indexes 1 to 124: the leading F0h and the last two bytes stay out.
  for (std::size_t i = 1; i < kPacketSize - 2; ++i) sum ^= packet[i];
  return sum & 0x7F;
}

std::array<std::uint8_t, 6> replyMessage(std::uint8_t channel, Reply reply, std::uint8_t packet) {
  return {kSysEx, kNonRealTime, channel, static_cast<std::uint8_t>(reply), packet, kEndOfSysEx};
}

std::optional<ReplyMessage> ReplyParser::take(std::uint8_t byte) {
  if (byte >= 0xF8) return std::nullopt;  // real time: may come anywhere
  if (byte == kSysEx) {
    message_[0] = byte;
    length_ = 1;
    return std::nullopt;
  }
  if (length_ == 0) return std::nullopt;
  // Stays within the array, since the sixth byte sets the length back to 0 below.
  message_[length_++] = byte;
  if (length_ < message_.size()) {
    // Only data bytes may stand inside; a status byte breaks the message.
    if (byte >= 0x80) length_ = 0;
    return std::nullopt;
  }
  length_ = 0;
  const std::uint8_t kind = message_[3];
  if (byte != kEndOfSysEx || message_[1] != kNonRealTime || message_[2] != channel_ || message_[4] >= 0x80 ||
      kind < static_cast<std::uint8_t>(Reply::wait) || kind > static_cast<std::uint8_t>(Reply::ack)) {
    return std::nullopt;
  }
  return ReplyMessage{static_cast<Reply>(kind), message_[4]};
}

}  // namespace quentar::send
