/*
 * Joins, cuts, trims and upper-cases the arguments, in that order.
 */
#include "driver/command_text.h"

namespace quentar {

Text commandText(const std::vector<std::string_view>& arguments) {
  Text tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  // The length 2 keeps the NUL in the set, so a NUL cuts the text too.
  const auto end = tail.find_first_of(std::string_view("\r\0", 2));
  if (end != Text::npos) tail.resize(end);
  return upperCase(withoutLeadingSpaces(tail));
}

}  // namespace quentar
