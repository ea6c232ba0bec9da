#pragma once
// The MIDI Sample Dump Standard's messages, as bytes: the dump header, the
// data packets, the handshake replies and the dump request. Pure: no I/O,
// no failures; the converter and the transfer programs build and read their
// messages with it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quentar::sds_messages {

inline constexpr std::size_t kHeaderSize = 21;
inline constexpr std::size_t kPacketSize = 127;
inline constexpr std::size_t kPacketDataSize = 120;
inline constexpr std::size_t kPacketData = 5;  // where a packet's data begins
inline constexpr std::size_t kPacketChecksum = 125;
inline constexpr std::size_t kReplySize = 6;
inline constexpr std::size_t kRequestSize = 7;

inline constexpr std::uint8_t kSysEx = 0xF0;
inline constexpr std::uint8_t kEndOfSysEx = 0xF7;
inline constexpr std::uint8_t kNonRealTime = 0x7E;
inline constexpr std::uint8_t kDumpHeader = 0x01;
inline constexpr std::uint8_t kDataPacket = 0x02;
inline constexpr std::uint8_t kDumpRequest = 0x03;

// Where the header's fields stand.
inline constexpr std::size_t kChannelAt = 2;
inline constexpr std::size_t kSampleAt = 4;
inline constexpr std::size_t kBitsAt = 6;
inline constexpr std::size_t kPeriodAt = 7;
inline constexpr std::size_t kLengthAt = 10;
inline constexpr std::size_t kLoopStartAt = 13;
inline constexpr std::size_t kLoopEndAt = 16;
inline constexpr std::size_t kLoopTypeAt = 19;
inline constexpr std::size_t kPacketNumberAt = 4;

inline constexpr std::uint8_t kLoopForward = 0x00;
inline constexpr std::uint8_t kLoopAlternate = 0x01;
inline constexpr std::uint8_t kLoopOff = 0x7F;

inline constexpr std::uint32_t kLargest21 = (1u << 21) - 1;
inline constexpr std::uint16_t kLargest14 = (1u << 14) - 1;

using Header = std::array<std::uint8_t, kHeaderSize>;
using Packet = std::array<std::uint8_t, kPacketSize>;

// A 21-bit field as three 7-bit bytes and a 14-bit one as two, least
// significant first.
void put21(std::uint8_t* at, std::uint32_t value);
std::uint32_t get21(const std::uint8_t* at);
void put14(std::uint8_t* at, std::uint16_t value);
std::uint16_t get14(const std::uint8_t* at);

// What a dump header says.
struct HeaderFields {
  std::uint8_t channel = 0;
  std::uint16_t sample = 0;
  std::uint8_t bits = 16;  // significant bits per word
  std::uint32_t period = 0;  // nanoseconds per word
  std::uint32_t length = 0;  // in words
  std::uint32_t loopStart = 0;
  std::uint32_t loopEnd = 0;
  std::uint8_t loopType = kLoopForward;
};
Header encodeHeader(const HeaderFields& fields);
HeaderFields decodeHeader(std::span<const std::uint8_t, kHeaderSize> header);

// A word takes its bits rounded up to 7-bit bytes; packets carry 120 bytes.
constexpr std::uint32_t bytesPerWord(std::uint8_t bits) { return (bits + 6u) / 7u; }
constexpr std::uint64_t packetsFor(std::uint32_t length, std::uint8_t bits) {
  return (std::uint64_t{length} * bytesPerWord(bits) + kPacketDataSize - 1) / kPacketDataSize;
}
// The words `packets` whole packets carry.
constexpr std::uint64_t wordsIn(std::uint64_t packets, std::uint8_t bits) {
  return packets * kPacketDataSize / bytesPerWord(bits);
}

// The XOR of a packet's bytes from 7Eh to its last data byte, in 7 bits.
std::uint8_t packetChecksum(std::span<const std::uint8_t, kPacketSize> packet);
inline std::uint8_t packetChecksum(const char* packet) {
  return packetChecksum(
      std::span<const std::uint8_t, kPacketSize>(reinterpret_cast<const std::uint8_t*>(packet), kPacketSize));
}
// A packet's start: F0 7E channel 02 number; its data and end come after.
void startPacket(std::uint8_t* packet, std::uint8_t channel, std::uint8_t number);

enum class Reply : std::uint8_t { ack = 0x7F, nak = 0x7E, cancel = 0x7D, wait = 0x7C };

// F0 7E channel reply packet F7.
std::array<std::uint8_t, kReplySize> replyMessage(std::uint8_t channel, Reply reply, std::uint8_t packet);
// F0 7E channel 03 sample sample F7.
std::array<std::uint8_t, kRequestSize> dumpRequest(std::uint8_t channel, std::uint16_t sample);

}  // namespace quentar::sds_messages
