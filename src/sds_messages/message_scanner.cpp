/*
 * Collects bytes into one fixed buffer and hands out a view of it when F7h closes a message;
 * parseReply then picks the handshake replies from such views.
 */
#include "sds_messages/message_scanner.h"

namespace quentar::sds_messages {

std::optional<std::span<const std::uint8_t>> MessageScanner::take(std::uint8_t byte) {
  // Leaves before touching any state, so a real-time byte cannot disturb a message under way.
  if (byte >= 0xF8) return std::nullopt;
  if (byte == kSysEx) {
    message_[0] = byte;
    length_ = 1;
    overlong_ = false;
    return std::nullopt;
  }
  if (length_ == 0) return std::nullopt;
  if (byte >= 0x80 && byte != kEndOfSysEx) {
    length_ = 0;
    return std::nullopt;
  }
  // A 127-byte packet just fits, its F7h filling the last place; one byte more marks the message
  // overlong.
  if (length_ == message_.size()) {
    overlong_ = true;
  } else {
    message_[length_++] = byte;
  }
  if (byte != kEndOfSysEx) return std::nullopt;
  const std::size_t length = length_;
  length_ = 0;
  // The end byte is the last one kept, unless the message ran over.
  if (overlong_) return std::nullopt;
  return std::span<const std::uint8_t>(message_.data(), length);
}

std::optional<ReplyMessage> parseReply(std::span<const std::uint8_t> m, std::uint8_t channel) {
  // The size is compared first, so the indexes after it are in range.
  if (m.size() != kReplySize || m[1] != kNonRealTime || m[kChannelAt] != channel) return std::nullopt;
  const std::uint8_t kind = m[3];
  if (kind < static_cast<std::uint8_t>(Reply::wait) || kind > static_cast<std::uint8_t>(Reply::ack)) {
    return std::nullopt;
  }
  return ReplyMessage{static_cast<Reply>(kind), m[4]};
}

}  // namespace quentar::sds_messages
