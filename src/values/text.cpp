/*
 * Builds and trims texts, and makes names fit to show on a terminal. escapedName walks a name byte
 * by byte: it tries the named escapes first, then the other control bytes, then whole UTF-8
 * sequences found by utf8Sequence, and what remains is judged as a single byte.
 */
#include "values/text.h"

#include "failure/failure.h"

namespace quentar {

Text join(std::string_view a, std::string_view b) {
  if (a.size() + b.size() > kMaxTextLength) raiseFailure(kIllegalFunctionCall);
  Text out;
  out.reserve(a.size() + b.size());
  out += a;
  out += b;
  return out;
}

Text spaces(int n) {
  // Must come before the cast, which would turn a negative count into a huge size.
  if (n < 0) raiseFailure(kIllegalFunctionCall);
  return Text(static_cast<std::size_t>(n), ' ');
}

Text upperCase(std::string_view a) {
  Text out(a);
  for (char& c : out) c = upperCaseLetter(c);
  return out;
}

Text withoutLeadingSpaces(std::string_view a) {
  const auto first = a.find_first_not_of(' ');
  return first == std::string_view::npos ? Text() : Text(a.substr(first));
}

namespace {

// The length of the valid UTF-8 sequence of two or more bytes that starts
// at `at`, 0 where none does.
std::size_t utf8Sequence(std::string_view text, std::size_t at) {
  // Past the end this gives 0, which lies outside the ranges tested below, so a sequence cut short
  // by the end of the text counts as invalid.
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  const unsigned lead = byte(at);
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The narrower second-byte ranges shut out overlong forms (after E0h and F0h), surrogates
    // (after EDh) and values above U+10FFFF (after F4h).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

void octal(std::string& out, unsigned char byte) {
  // Three digits in every case, so a digit that follows in the name cannot be read as part of the
  // escape: 1Bh gives \033.
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string escapedName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    const char* named = nullptr;
    switch (byte) {
      case '\a':
        named = "\\a";
        break;
      case '\b':
        named = "\\b";
        break;
      case '\t':
        named = "\\t";
        break;
      case '\n':
        named = "\\n";
        break;
      case '\v':
        named = "\\v";
        break;
      case '\f':
        named = "\\f";
        break;
      case '\r':
        named = "\\r";
        break;
      // Doubled so that a backslash followed by n in a name differs from an escaped newline.
      case '\\':
        named = "\\\\";
        break;
      default:
        break;
    }
    if (named) {
      out += named;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) {
      octal(out, byte);
      continue;
    }
    // Valid UTF-8 stands as it is, but for the C1 controls (U+0080 to
    // U+009F), which a terminal may obey; a lone byte 80h to 9Fh is one of
    // them in an 8-bit character set.
    if (const std::size_t length = utf8Sequence(name, i)) {
      // A valid sequence has at least two bytes, so the next one exists. U+0085 is C2h 85h and
      // comes out as \302\205.
      const bool control = byte == 0xC2 && static_cast<unsigned char>(name[i + 1]) <= 0x9F;
      for (std::size_t k = 0; k < length; ++k) {
        if (control) {
          octal(out, static_cast<unsigned char>(name[i + k]));
        } else {
          out += name[i + k];
        }
      }
      // The loop adds the last step itself.
      i += length - 1;
      continue;
    }
    if (byte >= 0x80 && byte <= 0x9F) {
      octal(out, byte);
      continue;
    }
    // Printable ASCII ends here, and so do stray bytes from A0h up, which pass unchanged.
    out += name[i];
  }
  return out;
}

}  // namespace quentar
