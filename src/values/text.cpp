#include "values/text.h"

#include "failure/failure.h"

namespace quentar {

Text join(std::string_view a, std::string_view b) {
  if (a.size() + b.size() > kMaxTextLength) raiseFailure(kIllegalFunctionCall);
  Text out(a);
  out += b;
  return out;
}

Text spaces(int n) {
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

std::string escapedName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const char* named = nullptr;
    switch (byte) {
      case '\a': named = "\\a"; break;
      case '\b': named = "\\b"; break;
      case '\t': named = "\\t"; break;
      case '\n': named = "\\n"; break;
      case '\v': named = "\\v"; break;
      case '\f': named = "\\f"; break;
      case '\r': named = "\\r"; break;
      case '\\': named = "\\\\"; break;
      default: break;
    }
    if (named) {
      out += named;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += '\\';
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace quentar
