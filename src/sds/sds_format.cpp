#include "sds/sds_format.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "failure/failure.h"
#include "sds_messages/messages.h"
#include "values/numbers.h"

namespace quentar {
namespace {

std::uint8_t formByte(std::int16_t value) {
  if (value < 0 || value > 255) raiseFailure(kIllegalFunctionCall);
  return static_cast<std::uint8_t>(value);
}

// Every sample byte's three bytes, least significant first in a 32-bit word.
constexpr std::array<std::uint32_t, 256> kEncodedSamples = [] {
  std::array<std::uint32_t, 256> table{};
  for (int s = 0; s < 256; ++s) {
    const ThreeBytes three = encodeSample16(static_cast<std::uint8_t>(s));
    table[static_cast<std::size_t>(s)] =
        three[0] | (std::uint32_t{three[1]} << 8) | (std::uint32_t{three[2]} << 16);
  }
  return table;
}();

[[maybe_unused]] constexpr std::uint32_t byteSwapped(std::uint32_t w) {
  return (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
}

void put(std::array<char, sds_messages::kHeaderSize>& record, std::size_t at, const ThreeBytes& field) {
  for (std::size_t i = 0; i < 3; ++i) record[at + i] = static_cast<char>(field[i]);
}

}  // namespace

ThreeBytes encode21(float x) {
  const std::int16_t a = floorToInt16(static_cast<double>(x) / 16384.0);
  const float r = x - static_cast<float>(a) * 16384.0f;
  const std::int16_t b = floorToInt16(static_cast<double>(r) / 128.0);
  const std::int16_t c = roundToInt16(static_cast<double>(r) - b * 128.0);
  return {formByte(c), formByte(b), formByte(a)};
}

float samplePeriod(float sampleRate) {
  return static_cast<float>((1.0 / static_cast<double>(sampleRate)) * 1e9);
}

SdsDumpHeader makeDumpHeader(float length, float sampleRate) {
  namespace m = sds_messages;
  // Channel 0, sample 0, 16 bits, the loop over the whole block, forward:
  // the fields that are no float come from the format, the others are
  // split as encode21 splits them.
  const m::Header fixed = m::encodeHeader({});
  SdsDumpHeader header;
  auto& b = header.bytes;
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(fixed[i]);
  put(b, m::kPeriodAt, encode21(samplePeriod(sampleRate)));
  put(b, m::kLengthAt, encode21(length));
  put(b, m::kLoopStartAt, encode21(0));
  put(b, m::kLoopEndAt, encode21(length));
  return header;
}

const SdsDumpHeader& DumpHeaders::of(float length, float sampleRate) {
  const auto lengthBits = std::bit_cast<std::uint32_t>(length);
  const auto rateBits = std::bit_cast<std::uint32_t>(sampleRate);
  if (!kept_ || lengthBits != length_ || rateBits != rate_) {
    kept_ = false;
    header_ = makeDumpHeader(length, sampleRate);  // may raise: nothing kept
    kept_ = true;
    length_ = lengthBits;
    rate_ = rateBits;
  }
  return header_;
}

void buildDataPacket(std::span<char, kPacketSize> b, std::uint8_t packetNumber,
                     std::span<const char, kSamplesPerPacket> samples) {
  sds_messages::startPacket(reinterpret_cast<std::uint8_t*>(b.data()), 0x00, packetNumber);
  // Each sample's three bytes are its table word's, least significant
  // first; a word's spare bytes are overwritten by the next sample's, and
  // after the last one's by the checksum and the end.
  char* data = b.data() + sds_messages::kPacketData;
  if constexpr (std::endian::native == std::endian::little) {
    // Two samples' six bytes in one 64-bit word (the last pair's spare
    // bytes are the packet's last two).
    static_assert(kSamplesPerPacket % 2 == 0);
    for (std::size_t i = 0; i < samples.size(); i += 2) {
      const std::uint64_t word = kEncodedSamples[static_cast<std::uint8_t>(samples[i])] |
                                 std::uint64_t{kEncodedSamples[static_cast<std::uint8_t>(samples[i + 1])]}
                                     << 24;
      std::memcpy(data, &word, 8);
      data += 6;
    }
  } else {
    for (char sample : samples) {
      const std::uint32_t word = byteSwapped(kEncodedSamples[static_cast<std::uint8_t>(sample)]);
      std::memcpy(data, &word, 4);
      data += 3;
    }
  }
  // The checksum is the exclusive or of the bytes after F0h. A sample's
  // three bytes are linear in it (s >> 1, its lowest bit at 40h, 00h), so
  // the data's share is the encoding of the exclusive or of the samples.
  static_assert(kSamplesPerPacket % 8 == 0);
  std::uint64_t folded = 0;
  for (std::size_t i = 0; i < samples.size(); i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, samples.data() + i, 8);
    folded ^= eight;
  }
  folded ^= folded >> 32;
  folded ^= folded >> 16;
  folded ^= folded >> 8;
  const auto x = static_cast<std::uint8_t>(folded);
  const ThreeBytes share = encodeSample16(x);
  const auto head = static_cast<std::uint8_t>(b[1] ^ b[2] ^ b[3] ^ b[4]);
  b[sds_messages::kPacketChecksum] = static_cast<char>((head ^ share[0] ^ share[1] ^ share[2]) & 0x7F);
  b[kPacketSize - 1] = static_cast<char>(sds_messages::kEndOfSysEx);
}

Text sdsFileName(std::string_view fullPath) {
  // Only the file's own name loses its extension: the scan stops at the
  // directory part.
  for (std::size_t i = fullPath.size(); i > 0; --i) {
    const char c = fullPath[i - 1];
    if (c == '\\' || c == '/' || c == ':') break;
    if (c == '.') return join(fullPath.substr(0, i), "SDS");
  }
  return join(fullPath, ".SDS");
}

}  // namespace quentar
