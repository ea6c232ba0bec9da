#pragma once
// Pieces of the program's redirected output, for tests that check it whole.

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
  return lines({"QUENTAR - .VOC to MIDI sample dump converter, by the QUENTAR developers",
                "1.0 02-Mar-93", ""});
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

}  // namespace quentar::testing
