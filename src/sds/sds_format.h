#pragma once
// The MIDI Sample Dump Standard messages written for a voice block: one
// 21-byte dump header, then 127-byte data packets of 40 samples each.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "sds_messages/messages.h"
#include "values/text.h"

namespace quentar {

using ThreeBytes = std::array<std::uint8_t, 3>;

// Three 7-bit groups of x >= 0, least significant first; the last group
// rounded, the others floored. "Illegal function call" for a group above 255.
ThreeBytes encode21(float x);

// One 8-bit sample widened to 16 bits, in three 7-bit bytes: bits 15 to 9,
// bits 8 to 2, and bits 1 and 0 (always 0) of sample x 256.
constexpr ThreeBytes encodeSample16(std::uint8_t sample) {
  return {static_cast<std::uint8_t>(sample >> 1), static_cast<std::uint8_t>((sample & 1) * 0x40), 0};
}

// Nanoseconds per sample, rounded once to single precision.
float samplePeriod(float sampleRate);

struct SdsDumpHeader {
  std::array<char, sds_messages::kHeaderSize> bytes{};
};
SdsDumpHeader makeDumpHeader(float length, float sampleRate);

// The dump header of the last length and rate asked for, kept for the next
// dump of the same (every dump of an archive of one size).
class DumpHeaders {
 public:
  const SdsDumpHeader& of(float length, float sampleRate);

 private:
  bool kept_ = false;
  std::uint32_t length_ = 0;  // their bits
  std::uint32_t rate_ = 0;
  SdsDumpHeader header_;
};

inline constexpr std::size_t kSamplesPerPacket = 40;
inline constexpr std::size_t kPacketSize = sds_messages::kPacketSize;
struct SdsDataPacket {
  std::array<char, kPacketSize> bytes{};
};
// Fills the packet for `packetNumber` (0 to 127) from 40 sample bytes.
void buildDataPacket(std::span<char, kPacketSize> packet, std::uint8_t packetNumber,
                     std::span<const char, kSamplesPerPacket> samples);
inline void buildDataPacket(SdsDataPacket& packet, std::uint8_t packetNumber,
                            std::span<const char, kSamplesPerPacket> samples) {
  buildDataPacket(std::span<char, kPacketSize>(packet.bytes), packetNumber, samples);
}

// The output file's name: fullPath with its file name's extension made SDS.
Text sdsFileName(std::string_view fullPath);

}  // namespace quentar
