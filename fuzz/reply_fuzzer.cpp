// Fuzz target: what a sampler sends, taken apart into messages and
// handshake replies, byte by byte; the first byte chooses the channel.

#include <cstddef>
#include <cstdint>

#include "sds_messages/message_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace m = quentar::sds_messages;
  if (size == 0) return 0;
  const std::uint8_t channel = data[0] & 0x7F;
  m::MessageScanner scanner;
  m::ReplyParser replies(channel);
  for (std::size_t i = 1; i < size; ++i) {
    if (const auto message = scanner.take(data[i])) {
      if (message->size() < 2 || message->front() != m::kSysEx || message->back() != m::kEndOfSysEx ||
          message->size() > m::kPacketSize) {
        __builtin_trap();
      }
      (void)m::parseReply(*message, channel);
    }
    if (const auto reply = replies.take(data[i]); reply && reply->packet >= 0x80) __builtin_trap();
  }
  return 0;
}
