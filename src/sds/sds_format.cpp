#include "sds/sds_format.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "values/numbers.h"
#include "failure/failure.h"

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

void put(std::array<char, 21>& record, std::size_t at, const ThreeBytes& field) {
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
  SdsDumpHeader header;
  auto& b = header.bytes;
  b[0] = static_cast<char>(0xF0);
  b[1] = 0x7E;
  b[2] = 0x00;  // channel
  b[3] = 0x01;  // dump header
  b[4] = 0x00;  // sample number 0
  b[5] = 0x00;
  b[6] = 0x10;  // 16 significant bits per sample
  put(b, 7, encode21(samplePeriod(sampleRate)));
  put(b, 10, encode21(length));
  put(b, 13, encode21(0));  // loop start
  put(b, 16, encode21(length));
  b[19] = 0x00;  // forward loop
  b[20] = static_cast<char>(0xF7);
  return header;
}

void buildDataPacket(std::span<char, kPacketSize> b, std::uint8_t packetNumber,
                     std::span<const char, kSamplesPerPacket> samples) {
  b[0] = static_cast<char>(0xF0);
  b[1] = 0x7E;
  b[2] = 0x00;  // channel
  b[3] = 0x02;  // data packet
  b[4] = static_cast<char>(packetNumber);
  std::uint8_t checksum = 0x7E ^ 0x00 ^ 0x02 ^ packetNumber;
  // Each sample goes in as the 32-bit word of its three bytes, least
  // significant byte first; the word's fourth byte is overwritten by the
  // next sample, and after the last one by the checksum.
  char* data = b.data() + 5;
  std::uint32_t parity = 0;
  for (char sample : samples) {
    std::uint32_t word = kEncodedSamples[static_cast<std::uint8_t>(sample)];
    parity ^= word;
    if constexpr (std::endian::native != std::endian::little) word = byteSwapped(word);
    std::memcpy(data, &word, 4);
    data += 3;
  }
  checksum ^= static_cast<std::uint8_t>(parity ^ (parity >> 8) ^ (parity >> 16));
  b[125] = static_cast<char>(checksum);
  b[126] = static_cast<char>(0xF7);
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
