#include "send/options.h"

#include <charconv>

#include "sds_messages/messages.h"

namespace quentar::send {
namespace {

bool number(std::string_view text, unsigned largest, unsigned& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() && value <= largest;
}

}  // namespace

bool parseOptions(const std::vector<std::string_view>& arguments, Options& options, std::string& problem) {
  namespace m = sds_messages;
  std::vector<std::string_view> operands;
  bool noLoop = false;
  bool loopTypeGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument == "--") {
      operands.insert(operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i + 1), arguments.end());
      break;
    }
    if (argument == "-h") argument = "--help";
    if (argument.size() < 2 || argument[0] != '-') {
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
    const auto fail = [&](const char* text) {
      problem = text;
      return false;
    };
    unsigned n = 0;
    if (argument == "--list" && !hasValue) {
      options.list = true;
    } else if (argument == "--help" && !hasValue) {
      options.help = true;
    } else if (argument == "--version" && !hasValue) {
      options.version = true;
    } else if (argument == "--open-loop" && !hasValue) {
      options.send.openLoop = true;
    } else if (argument == "--no-loop" && !hasValue) {
      noLoop = true;
      options.send.rewrite.loopType = m::kLoopOff;
    } else if (argument == "--channel") {
      if (!takeValue() || !number(value, 127, n)) return fail("--channel takes a number from 0 to 127");
      options.send.rewrite.channel = static_cast<std::uint8_t>(n);
    } else if (argument == "--sample") {
      if (!takeValue() || !number(value, m::kLargest14, n)) return fail("--sample takes a number from 0 to 16383");
      options.send.rewrite.sample = static_cast<std::uint16_t>(n);
    } else if (argument == "--baud") {
      if (!takeValue() || !number(value, 4'000'000, n) || n < 300) {
        return fail("--baud takes a speed from 300 to 4000000");
      }
      options.baud = n;
    } else if (argument == "--loop" && !hasValue) {
      unsigned start = 0;
      unsigned end = 0;
      if (i + 2 >= arguments.size() || !number(arguments[i + 1], m::kLargest21, start) ||
          !number(arguments[i + 2], m::kLargest21, end) || start >= end) {
        return fail("--loop takes two word numbers, START below END");
      }
      i += 2;
      options.send.rewrite.loopStart = start;
      options.send.rewrite.loopEnd = end;
      if (!loopTypeGiven) options.send.rewrite.loopType = m::kLoopForward;
    } else if (argument == "--loop-type") {
      if (!takeValue() || (value != "forward" && value != "alternate")) {
        return fail("--loop-type takes forward or alternate");
      }
      loopTypeGiven = true;
      options.send.rewrite.loopType = value == "forward" ? m::kLoopForward : m::kLoopAlternate;
    } else {
      problem = "unknown option " + std::string(argument);
      return false;
    }
    if (noLoop && (options.send.rewrite.loopStart || loopTypeGiven)) {
      return fail("--no-loop goes with neither --loop nor --loop-type");
    }
  }
  if (options.help || options.version) return true;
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
