#pragma once
// The block table as the program prints it to a redirected output, built
// from column texts for tests that compare whole outputs.

#include <optional>
#include <string>
#include <string_view>

namespace quentar::testing {

inline const std::string kTableHeading =
    "Blk Type                Bytes     Secs  SmplRate Pack      Other\r\n" + std::string(79, '-') + "\r\n";

inline std::string paddedTo(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// One table row from its column texts; numeric columns are given as printed.
// Without `other` the row ends after the blank behind the Pack field.
inline std::string row(std::string_view blk, std::string_view type, std::string_view bytes,
                       std::string_view secs, std::string_view rate, std::string_view pack,
                       std::optional<std::string> other = std::nullopt) {
  std::string out = std::string(blk) + "  " + paddedTo(std::string(type), 19) + " " + std::string(bytes) +
                    " " + std::string(secs) + " " + std::string(rate) + "   " +
                    paddedTo(std::string(pack), 9) + " ";
  if (other) out += paddedTo(*other, 20);
  return out + "\r\n";
}

// The header lines of a voice file and the table heading.
inline std::string headerLines(std::string_view version = "1.10", std::string_view offset = " 26 ") {
  return "Version:" + std::string(version) + "\r\nOffset to 1st data block:" + std::string(offset) + "\r\n" +
         kTableHeading;
}

}  // namespace quentar::testing
