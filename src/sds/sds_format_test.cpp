/*
 * Pins the written dump format byte by byte: expected messages stand as hex text, and the two hex
 * overloads bring actual bytes into the same form, so a mismatch prints readably. The splitting of
 * periods, lengths and samples is tested by itself and then inside whole headers and packets.
 * Packet checksums are held against fixed values and against a plain byte-by-byte exclusive or,
 * which shares no code with the folding in buildDataPacket.
 */
#include "sds/sds_format.h"

#include <gtest/gtest.h>

#include <array>

#include "failure_matchers.h"

namespace quentar {
namespace {

std::string hex(std::span<const char> bytes) {
  std::string out;
  // Exactly two digits, a space and the terminating zero.
  char buffer[4];
  for (char c : bytes) {
    // Where char is signed, 80h without the cast would widen to FFFFFF80h and be cut off by the
    // buffer.
    std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned char>(c));
    out += buffer;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::string hex(const ThreeBytes& b) {
  const char bytes[3] = {static_cast<char>(b[0]), static_cast<char>(b[1]), static_cast<char>(b[2])};
  return hex(std::span<const char>(bytes, 3));
}

// The directory cases matter most: in C:\MY.DIR\BIRD the scan from the end meets the backslash
// before the dot, so the name gains .SDS and the directory keeps its own dot.
TEST(SdsFileName, ReplacesOnlyTheFilesOwnExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\SOUNDS\\BIRD.VOC", "C:\\SOUNDS\\BIRD.SDS"},
      {"BIRD.VOC", "BIRD.SDS"},
      {"C:\\SOUNDS\\BIRD", "C:\\SOUNDS\\BIRD.SDS"},
      {"C:\\MY.DIR\\BIRD", "C:\\MY.DIR\\BIRD.SDS"},
      {"..\\BIRD", "..\\BIRD.SDS"},
      {"SUB.D/BIRD", "SUB.D/BIRD.SDS"},
      {"C:BIRD", "C:BIRD.SDS"},
      {"BIRD.SDS", "BIRD.SDS"},
  };
  for (const auto& [full, sds] : cases) EXPECT_EQ(sdsFileName(full), sds) << full;
}

// The period 90000.9 splits as 5 x 16384 + 63 x 128 + 16.9, giving 11 3F 05, and the length 1002
// as 7 x 128 + 106, giving 6A 07 00. The loop end repeats the length.
TEST(SdsHeader, WholeHeaderForTimeConstantA6) {
  EXPECT_EQ(hex(makeDumpHeader(1002, 11111).bytes),
            "F0 7E 00 01 00 00 10 11 3F 05 6A 07 00 00 00 00 6A 07 00 00 F7");
}

// A header kept for the next dump is the one made for its length and rate,
// through changes of either and a length too long for a header.
TEST(SdsHeader, HeadersKeptAreTheOnesMade) {
  DumpHeaders headers;
  // The order counts: a repeat, a new rate, a new length, a repeat, then a failure between two
  // equal requests. The failed call clears kept_ but leaves length_ and rate_ at 80 and 8000, so
  // the next request must rebuild although its bits match.
  const std::pair<float, float> asked[] = {{1002, 11111}, {1002, 11111},    {1002, 8000}, {80, 8000},
                                           {80, 8000},    {16777215, 8000}, {80, 8000},   {1002, 11111}};
  for (const auto& [length, rate] : asked) {
    // 4194303 is 255 x 16384 + 127 x 128 + 127, the greatest length whose top group still fits a
    // byte.
    if (length > 4194303) {
      EXPECT_FAILURE(headers.of(length, rate), kIllegalFunctionCall);
      continue;
    }
    EXPECT_EQ(hex(headers.of(length, rate).bytes), hex(makeDumpHeader(length, rate).bytes))
        << length << " " << rate;
  }
}

// Two cases fix how a half is rounded in the last group: 225022.5 leaves 126.5 and gives 7E (126),
// 149992.5 leaves 104.5 and gives 68 (104). Rounding halves up would break both.
TEST(SdsHeader, SamplePeriods) {
  const struct {
    int rate;
    float period;
    const char* bytes;
  } cases[] = {
      {11111, 90000.8984375f, "11 3F 05"},   {8000, 125000.0f, "48 50 07"},
      {1000000, 1000.0f, "68 07 00"},        {3906, 256016.390625f, "10 50 0F"},
      {45455, 21999.779296875f, "70 2B 01"}, {4444, 225022.5f, "7E 5D 0D"},
      {6667, 149992.5f, "68 13 09"},
  };
  for (const auto& c : cases) {
    const float period = samplePeriod(static_cast<float>(c.rate));
    EXPECT_EQ(period, c.period) << c.rate;
    EXPECT_EQ(hex(encode21(period)), c.bytes) << c.rate;
  }
}

// Lengths above 2097151 no longer fit three 7-bit groups, yet they pass until the top group
// exceeds 255: 4194303 gives FF there, and 4194304 would need 256 and raises.
TEST(Encode21, Lengths) {
  const std::pair<float, const char*> cases[] = {
      {0, "00 00 00"},     {127, "7F 00 00"},     {128, "00 01 00"},     {16383, "7F 7F 00"},
      {16384, "00 00 01"}, {2097151, "7F 7F 7F"}, {4194303, "7F 7F FF"},
  };
  for (const auto& [x, bytes] : cases) EXPECT_EQ(hex(encode21(x)), bytes) << x;
  EXPECT_FAILURE(encode21(4194304), kIllegalFunctionCall);
  EXPECT_FAILURE(makeDumpHeader(16777215, 8000), kIllegalFunctionCall);
}

TEST(Encode16, SampleBytes) {
  const std::pair<int, const char*> cases[] = {
      {0x00, "00 00 00"}, {0x01, "00 40 00"}, {0x7F, "3F 40 00"}, {0x80, "40 00 00"},
      {0x81, "40 40 00"}, {0xFE, "7F 00 00"}, {0xFF, "7F 40 00"},
  };
  for (const auto& [s, bytes] : cases)
    EXPECT_EQ(hex(encodeSample16(static_cast<std::uint8_t>(s))), bytes) << s;
}

TEST(DataPacket, LayoutAndChecksums) {
  // The data as it must stand: the first six samples' bytes and the last's
  // (each sample s as s >> 1, its lowest bit at 40h, then 00h).
  const struct {
    std::string samples;
    int packetNumber;
    // The fixed bytes 7E 00 02 fold to 7C. Forty equal samples cancel out, so packet 5 gives 7C ^
    // 05 = 79; a lone sample 01 adds its 40h, giving 3C.
    int checksum;
    const char* firstSix;
    const char* last;
  } cases[] = {
      {std::string(40, '\x80'), 0, 0x7C, "40 00 00 40 00 00 40 00 00 40 00 00 40 00 00 40 00 00", "40 00 00"},
      {std::string(40, '\xFF'), 5, 0x79, "7F 40 00 7F 40 00 7F 40 00 7F 40 00 7F 40 00 7F 40 00", "7F 40 00"},
      {std::string(1, '\x01') + std::string(39, '\0'), 0, 0x3C,
       "00 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "00 00 00"},
      {std::string(40, '\0'), 127, 0x03, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "00 00 00"},
      {"\x01\x02\x7f\x80\xfe\xff" + std::string(34, '\x55'), 1, 0x43,
       "00 40 00 01 00 00 3F 40 00 40 00 00 7F 00 00 7F 40 00", "2A 40 00"},
  };
  for (const auto& c : cases) {
    SdsDataPacket packet;
    buildDataPacket(packet, static_cast<std::uint8_t>(c.packetNumber),
                    std::span<const char, 40>(c.samples.data(), 40));
    const auto& b = packet.bytes;
    EXPECT_EQ(hex(std::span<const char>(b.data(), 4)), "F0 7E 00 02");
    EXPECT_EQ(static_cast<unsigned char>(b[4]), c.packetNumber);
    EXPECT_EQ(hex(std::span<const char>(b.data() + 5, 18)), c.firstSix) << c.packetNumber;
    // The 40th sample follows 39 x 3 = 117 data bytes.
    EXPECT_EQ(hex(std::span<const char>(b.data() + 5 + 117, 3)), c.last) << c.packetNumber;
    EXPECT_EQ(static_cast<unsigned char>(b[125]), c.checksum) << c.packetNumber;
    EXPECT_EQ(static_cast<unsigned char>(b[126]), 0xF7);
  }
}

// The checksum is the exclusive or of every byte after F0h, whatever the samples.
TEST(DataPacket, ChecksumOfAnySamples) {
  // The fixed seed repeats the same samples on every run, so a failing round can be reproduced.
  std::uint32_t state = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::array<char, 40> samples{};
    for (char& sample : samples) {
      state = state * 1103515245u + 12345u;
      // Taken from the high bits, because the low bits of such a generator repeat after short
      // periods.
      sample = static_cast<char>(state >> 23);
    }
    SdsDataPacket packet;
    buildDataPacket(packet, static_cast<std::uint8_t>(round % 128), samples);
    int sum = 0;
    for (std::size_t i = 1; i < 125; ++i) sum ^= static_cast<unsigned char>(packet.bytes[i]);
    EXPECT_EQ(static_cast<unsigned char>(packet.bytes[125]), sum & 0x7F) << round;
  }
}

}  // namespace
}  // namespace quentar
