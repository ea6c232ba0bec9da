#pragma once
// Sample dump files for the tests of quentar-send, built from the message
// formats with their checksums computed here, apart from the code under test.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quentar::testing {

// A dump header and `packets` data packets on `channel`, numbered 0 to 127
// and round again.
inline std::string sampleDump(std::size_t packets, std::uint8_t channel = 0) {
  std::string out("\xF0\x7E", 2);
  out += static_cast<char>(channel);
  out += std::string("\x01\x00\x00\x10\x11\x3F\x05\x35\x2B\x00\x00\x00\x00\x35\x2B\x00\x00\xF7", 18);
  for (std::size_t k = 0; k < packets; ++k) {
    std::string packet("\xF0\x7E", 2);
    packet += static_cast<char>(channel);
    packet += '\x02';
    packet += static_cast<char>(k % 128);
    for (std::size_t i = 0; i < 120; ++i) packet += static_cast<char>((k * 7 + i * 13) & 0x7F);
    unsigned char sum = 0;
    for (std::size_t i = 1; i < packet.size(); ++i) sum ^= static_cast<unsigned char>(packet[i]);
    packet += static_cast<char>(sum & 0x7F);
    packet += '\xF7';
    out += packet;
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

}  // namespace quentar::testing
