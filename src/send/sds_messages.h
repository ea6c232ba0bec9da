#pragma once
// The Sample Dump Standard messages quentar-send handles: the dump header,
// the data packets, and the handshake replies a sampler sends.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quentar::send {

inline constexpr std::size_t kHeaderSize = 21;
inline constexpr std::size_t kPacketSize = 127;
inline constexpr std::uint8_t kSysEx = 0xF0;
inline constexpr std::uint8_t kEndOfSysEx = 0xF7;
inline constexpr std::uint8_t kNonRealTime = 0x7E;
inline constexpr std::uint8_t kDumpHeader = 0x01;
inline constexpr std::uint8_t kDataPacket = 0x02;

enum class Reply : std::uint8_t { ack = 0x7F, nak = 0x7E, cancel = 0x7D, wait = 0x7C };

// The XOR checksum of a data packet: of its bytes from 7Eh to the last
// data byte, in 7 bits.
std::uint8_t packetChecksum(std::span<const std::uint8_t, kPacketSize> packet);

// F0 7E channel reply packet F7.
std::array<std::uint8_t, 6> replyMessage(std::uint8_t channel, Reply reply, std::uint8_t packet);

// A sampler's reply, taken out of the bytes that arrive.
struct ReplyMessage {
  Reply reply;
  std::uint8_t packet;
};

// Finds whole replies for one channel in what arrives, byte by byte:
// real-time bytes (F8h to FFh) between them are passed over, and anything
// that is no whole reply for the channel is dropped.
class ReplyParser {
 public:
  explicit ReplyParser(std::uint8_t channel) : channel_(channel) {}
  std::optional<ReplyMessage> take(std::uint8_t byte);

 private:
  std::uint8_t channel_;
  std::array<std::uint8_t, 6> message_{};
  std::size_t length_ = 0;  // 0: outside a message
};

}  // namespace quentar::send
