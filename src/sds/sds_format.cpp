#include "sds/sds_format.h"

#include <cmath>

#include "console/numbers.h"
#include "failure/failure.h"

namespace quentar {
namespace {

std::uint8_t formByte(std::int16_t value) {
  if (value < 0 || value > 255) raiseFailure(kIllegalFunctionCall);
  return static_cast<std::uint8_t>(value);
}

void put(std::array<char, 21>& record, std::size_t at, const Bytes3& field) {
  for (std::size_t i = 0; i < 3; ++i) record[at + i] = static_cast<char>(field[i]);
}

}  // namespace

Bytes3 encode21(float x) {
  const std::int16_t a = floorToInt16(static_cast<double>(x) / 16384.0);
  const float r = x - static_cast<float>(a) * 16384.0f;
  const std::int16_t b = floorToInt16(static_cast<double>(r) / 128.0);
  const std::int16_t c = roundToInt16(static_cast<double>(r) - b * 128.0);
  return {formByte(c), formByte(b), formByte(a)};
}

Bytes3 encodeSample16(std::uint8_t sample) {
  return {static_cast<std::uint8_t>(sample >> 1), static_cast<std::uint8_t>((sample & 1) * 0x40), 0};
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

void buildDataPacket(SdsDataPacket& packet, std::uint8_t packetNumber,
                     std::span<const char, kSamplesPerPacket> samples) {
  auto& b = packet.bytes;
  b[0] = static_cast<char>(0xF0);
  b[1] = 0x7E;
  b[2] = 0x00;  // channel
  b[3] = 0x02;  // data packet
  b[4] = static_cast<char>(packetNumber);
  std::uint8_t checksum = 0x7E ^ 0x00 ^ 0x02 ^ packetNumber;
  char* data = b.data() + 5;
  for (char sample : samples) {
    const Bytes3 three = encodeSample16(static_cast<std::uint8_t>(sample));
    checksum ^= static_cast<std::uint8_t>(three[0] ^ three[1] ^ three[2]);
    *data++ = static_cast<char>(three[0]);
    *data++ = static_cast<char>(three[1]);
    *data++ = static_cast<char>(three[2]);
  }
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
