#pragma once
// Takes the system-exclusive messages out of the bytes a MIDI port
// delivers, one byte at a time: real-time bytes (F8h to FFh) may stand
// anywhere, between messages and inside them, and are passed over; a
// status byte inside a message breaks it; messages longer than a data
// packet and everything outside a message are dropped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "sds_messages/messages.h"

namespace quentar::sds_messages {

class MessageScanner {
 public:
  // The whole message, F0 to F7, when `byte` ends one; valid until the next call.
  std::optional<std::span<const std::uint8_t>> take(std::uint8_t byte);
  // Forgets a message begun.
  void reset() { length_ = 0; }

 private:
  std::array<std::uint8_t, kPacketSize> message_{};
  std::size_t length_ = 0;  // 0: outside a message
  bool overlong_ = false;
};

struct ReplyMessage {
  Reply reply;
  std::uint8_t packet;
};

// A handshake reply for `channel`, or nullopt for any other message.
std::optional<ReplyMessage> parseReply(std::span<const std::uint8_t> message, std::uint8_t channel);

// Replies for one channel out of the bytes that arrive.
class ReplyParser {
 public:
  explicit ReplyParser(std::uint8_t channel) : channel_(channel) {}
  std::optional<ReplyMessage> take(std::uint8_t byte) {
    const auto message = scanner_.take(byte);
    return message ? parseReply(*message, channel_) : std::nullopt;
  }

 private:
  std::uint8_t channel_;
  MessageScanner scanner_;
};

}  // namespace quentar::sds_messages
