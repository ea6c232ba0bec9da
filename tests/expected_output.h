#pragma once
// Pieces of the program's redirected output, for tests that check it whole.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace quentar::testing {

inline std::string lines(std::initializer_list<std::string_view> items) {
  std::string out;
  for (std::string_view line : items) {
    out += line;
    out += "\r\n";
  }
  return out;
}

inline std::string banner() {
  return lines(
      {"QUENTAR - .VOC to MIDI sample dump converter, by the QUENTAR developers", "1.0 02-Mar-93", ""});
}

// The frame of one file: empty line, the title after `indent` blanks, empty
// line, the reader's lines, two empty lines.
inline std::string framed(std::size_t indent, std::string_view fullPath, std::string_view body) {
  std::string out = "\r\n" + std::string(indent, ' ') + "------" + std::string(fullPath) + "------\r\n\r\n";
  out += body;
  out += "\r\n\r\n";
  return out;
}

inline std::string bogus() { return lines({"Bogus header, not a .VOC file."}); }

// True when `text` is exactly a failure report of `message`: CR LF, the
// message, " in module QUENTAR  at address ", HHHH:HHHH in upper-case
// hexadecimal, CR LF.
inline bool isFailureReport(std::string_view text, std::string_view message) {
  const std::string head = "\r\n" + std::string(message) + " in module QUENTAR  at address ";
  if (text.size() != head.size() + 11 || text.substr(0, head.size()) != head) return false;
  const std::string_view location = text.substr(head.size(), 9);
  for (std::size_t i = 0; i < location.size(); ++i) {
    const char c = location[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (i == 4 ? c != ':' : !hex) return false;
  }
  return text.substr(head.size() + 9) == "\r\n";
}

// The header and stream that a block must give, from the closed forms of the
// encodings, computed independently of the converter.
inline std::string expectedHeader(std::uint32_t length, int rate) {
  auto groups = [](std::uint32_t x) {
    return std::string{static_cast<char>(x & 0x7F), static_cast<char>((x >> 7) & 0x7F),
                       static_cast<char>((x >> 14) & 0x7F)};
  };
  const auto period = static_cast<std::uint32_t>(std::nearbyint(static_cast<float>(1e9 / rate)));
  return std::string("\xF0\x7E\x00\x01\x00\x00\x10", 7) + groups(period) + groups(length) +
         std::string(3, '\0') + groups(length) + std::string("\x00\xF7", 2);
}

inline std::string expectedStream(const std::string& samplesAndAfter, std::uint32_t length, int rate) {
  std::string out = expectedHeader(length, rate);
  const std::uint32_t packets = (length + 39) / 40;
  for (std::uint32_t k = 0; k < packets; ++k) {
    const auto number = static_cast<unsigned char>(k % 128);
    std::string packet = std::string("\xF0\x7E\x00\x02", 4) + static_cast<char>(number);
    unsigned char checksum = 0x7E ^ 0x02 ^ number;
    for (std::uint32_t i = 0; i < 40; ++i) {
      const std::size_t at = k * 40 + i;
      const auto s = static_cast<unsigned char>(at < samplesAndAfter.size() ? samplesAndAfter[at] : 0);
      const unsigned char three[3] = {static_cast<unsigned char>(s >> 1),
                                      static_cast<unsigned char>((s & 1) << 6), 0};
      for (unsigned char b : three) {
        packet += static_cast<char>(b);
        checksum ^= b;
      }
    }
    packet += static_cast<char>(checksum);
    packet += '\xF7';
    out += packet;
  }
  return out;
}

// n sample bytes of no pattern a converter could hide a fault behind.
inline std::string someSamples(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char>((i * 37 + 11) & 0xFF);
  return out;
}

}  // namespace quentar::testing
