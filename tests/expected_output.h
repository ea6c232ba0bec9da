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

}  // namespace quentar::testing
