#pragma once
// Sample dump files for the tests of quentar-send, built from the message
// formats with their checksums computed here, apart from the code under test.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quentar::testing {

// Data packet `k` (numbered k mod 128) on `channel` with its 120 data
// bytes, its checksum computed here.
inline std::string packetOf(std::uint8_t channel, std::size_t k, const std::string& data) {
  std::string packet("\xF0\x7E", 2);
  packet += static_cast<char>(channel);
  packet += '\x02';
  packet += static_cast<char>(k % 128);
  packet += data;
  unsigned char sum = 0;
  for (std::size_t i = 1; i < packet.size(); ++i) sum ^= static_cast<unsigned char>(packet[i]);
  packet += static_cast<char>(sum & 0x7F);
  packet += '\xF7';
  return packet;
}

// A dump header and `packets` data packets on `channel`, numbered 0 to 127
// and round again.
inline std::string sampleDump(std::size_t packets, std::uint8_t channel = 0) {
  std::string out("\xF0\x7E", 2);
  out += static_cast<char>(channel);
  out += std::string("\x01\x00\x00\x10\x11\x3F\x05\x35\x2B\x00\x00\x00\x00\x35\x2B\x00\x00\xF7", 18);
  for (std::size_t k = 0; k < packets; ++k) {
    std::string data;
    for (std::size_t i = 0; i < 120; ++i) data += static_cast<char>((k * 7 + i * 13) & 0x7F);
    out += packetOf(channel, k, data);
  }
  return out;
}

// The same with a header whose length (and loop end) is what the packets
// carry: 40 words each.
inline std::string wholeDump(std::size_t packets, std::uint8_t channel = 0) {
  std::string out = sampleDump(packets, channel);
  const std::size_t words = packets * 40;
  for (const std::size_t at : {std::size_t{10}, std::size_t{16}}) {
    out[at] = static_cast<char>(words & 0x7F);
    out[at + 1] = static_cast<char>((words >> 7) & 0x7F);
    out[at + 2] = static_cast<char>((words >> 14) & 0x7F);
  }
  return out;
}

// A dump of `words` words of `bits` bits (8 to 28), its loop off, packed
// as the standard packs them: each word left-justified in 7-bit bytes.
inline std::string dumpOfWords(std::uint8_t bits, std::uint32_t words, std::uint8_t channel = 0) {
  std::string out = sampleDump(0, channel);
  out[6] = static_cast<char>(bits);
  for (std::size_t i = 0; i < 3; ++i) {
    out[10 + i] = static_cast<char>((words >> (7 * i)) & 0x7F);
    out[13 + i] = out[16 + i] = 0;
  }
  out[19] = 0x7F;
  const std::size_t perWord = (bits + 6u) / 7u;
  std::string data;
  for (std::uint32_t w = 0; w < words; ++w) {
    const std::uint32_t value = (w * 2654435761u) >> (32 - bits);
    const std::uint32_t justified = value << (perWord * 7 - bits);
    for (std::size_t b = 0; b < perWord; ++b) {
      data += static_cast<char>((justified >> (7 * (perWord - 1 - b))) & 0x7F);
    }
  }
  data.resize((data.size() + 119) / 120 * 120, '\0');
  for (std::size_t k = 0; k * 120 < data.size(); ++k) {
    out += packetOf(channel, k, data.substr(k * 120, 120));
  }
  return out;
}

// A sample's name (with a language tag where given) and a loop, as the
// extensions' messages carry them after a dump's last packet.
inline std::string nameBytes(std::uint16_t sample, const std::string& name, const std::string& tag = "",
                             std::uint8_t channel = 0) {
  std::string out("\xF0\x7E", 2);
  out += static_cast<char>(channel);
  out += "\x05\x03";
  out += static_cast<char>(sample & 0x7F);
  out += static_cast<char>(sample >> 7);
  out += static_cast<char>(tag.size());
  out += tag;
  out += static_cast<char>(name.size());
  out += name;
  out += '\xF7';
  return out;
}
inline std::string loopBytes(std::uint16_t sample, std::uint16_t loop, std::uint8_t type, std::uint32_t start,
                             std::uint32_t end, std::uint8_t channel = 0) {
  std::string out("\xF0\x7E", 2);
  out += static_cast<char>(channel);
  out += "\x05\x01";
  for (const std::uint32_t v : {std::uint32_t{sample}, std::uint32_t{loop}}) {
    out += static_cast<char>(v & 0x7F);
    out += static_cast<char>((v >> 7) & 0x7F);
  }
  out += static_cast<char>(type);
  for (const std::uint32_t v : {start, end}) {
    for (std::size_t i = 0; i < 3; ++i) out += static_cast<char>((v >> (7 * i)) & 0x7F);
  }
  out += '\xF7';
  return out;
}

}  // namespace quentar::testing
