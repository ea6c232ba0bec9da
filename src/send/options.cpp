#include "send/options.h"

#include <charconv>

namespace quentar::send {
namespace {

bool number(std::string_view text, unsigned largest, unsigned& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() && value <= largest;
}

}  // namespace

bool parseOptions(const std::vector<std::string_view>& arguments, Options& options, std::string& problem) {
  std::vector<std::string_view> operands;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument == "--") {
      operands.insert(operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i + 1), arguments.end());
      break;
    }
    if (argument.size() < 2 || argument.substr(0, 2) != "--") {
      operands.push_back(argument);
      continue;
    }
    std::string_view value;
    bool hasValue = false;
    if (const auto equals = argument.find('='); equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
      argument = argument.substr(0, equals);
      hasValue = true;
    }
    const auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= arguments.size()) return false;
      value = arguments[++i];
      return true;
    };
    unsigned n = 0;
    if (argument == "--list" && !hasValue) {
      options.list = true;
    } else if (argument == "--help" && !hasValue) {
      options.help = true;
    } else if (argument == "--open-loop" && !hasValue) {
      options.send.openLoop = true;
    } else if (argument == "--channel") {
      if (!takeValue() || !number(value, 127, n)) {
        problem = "--channel takes a number from 0 to 127";
        return false;
      }
      options.send.rewrite.channel = static_cast<std::uint8_t>(n);
    } else if (argument == "--sample") {
      if (!takeValue() || !number(value, 16383, n)) {
        problem = "--sample takes a number from 0 to 16383";
        return false;
      }
      options.send.rewrite.sample = static_cast<std::uint16_t>(n);
    } else {
      problem = "unknown option " + std::string(argument);
      return false;
    }
  }
  if (options.help) return true;
  if (options.list) {
    if (!operands.empty()) {
      problem = "--list takes no port or file";
      return false;
    }
    return true;
  }
  if (operands.size() < 2) {
    problem = operands.empty() ? "no port given" : "no dump file given";
    return false;
  }
  options.port = operands[0];
  options.files.assign(operands.begin() + 1, operands.end());
  return true;
}

}  // namespace quentar::send
