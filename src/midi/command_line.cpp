/*
 * Walks the arguments once with one index, next_, shared by options and their values. nextOption()
 * sets operands aside and stops at an option; the caller takes its value before asking for the
 * next, or a separate value would be read as an operand. Names and values are views into the
 * caller's strings.
 */
#include "midi/command_line.h"

#include <charconv>

namespace quentar::midi {

bool CommandLine::nextOption(std::string_view& option) {
  while (next_ < arguments_.size()) {
    std::string_view argument = arguments_[next_++];
    if (argument == "--") {
      operands_.insert(operands_.end(), arguments_.begin() + static_cast<std::ptrdiff_t>(next_),
                       arguments_.end());
      next_ = arguments_.size();
      return false;
    }
    if (argument == "-h") argument = "--help";
    // A lone "-" and an empty argument count as operands too.
    if (argument.size() < 2 || argument[0] != '-') {
      operands_.push_back(argument);
      continue;
    }
    // Cleared for each option: in "--channel=5 --baud 9600" the speed would otherwise be read as
    // 5.
    hasValue_ = false;
    if (const auto equals = argument.find('='); equals != std::string_view::npos) {
      value_ = argument.substr(equals + 1);
      argument = argument.substr(0, equals);
      hasValue_ = true;
    }
    option = argument;
    return true;
  }
  return false;
}

bool CommandLine::takeValue(std::string_view& value) {
  if (hasValue_) {
    value = value_;
    return true;
  }
  return takeArgument(value);
}

bool CommandLine::takeArgument(std::string_view& value) {
  if (next_ >= arguments_.size()) return false;
  value = arguments_[next_++];
  return true;
}

// Digits must fill the whole text: "12x", "-1" and "+1" fail. value may be changed even on false,
// as by 128 against 127.
bool numberUpTo(std::string_view text, unsigned largest, unsigned& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() && value <= largest;
}

Taken takePortOption(CommandLine& line, std::string_view option, PortOptions& options, std::string& problem) {
  std::string_view value;
  unsigned n = 0;
  if (option == "--channel") {
    if (!line.takeValue(value) || !numberUpTo(value, 127, n)) {
      problem = "--channel takes a number from 0 to 127";
      return Taken::bad;
    }
    options.channel = static_cast<std::uint8_t>(n);
    return Taken::yes;
  }
  if (option == "--baud") {
    if (!line.takeValue(value) || !numberUpTo(value, 4'000'000, n) || n < 300) {
      problem = "--baud takes a speed from 300 to 4000000";
      return Taken::bad;
    }
    options.baud = n;
    return Taken::yes;
  }
  return Taken::no;
}

}  // namespace quentar::midi
