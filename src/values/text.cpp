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

}  // namespace quentar
