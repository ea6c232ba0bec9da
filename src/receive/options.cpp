#include "receive/options.h"

#include <charconv>
#include <cstdio>

#include "sds_messages/messages.h"

namespace quentar::receive {
namespace {

bool number(std::string_view text, unsigned largest, unsigned& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() && value <= largest;
}

// "5" or "0-127", appended in order.
bool samples(std::string_view text, std::vector<std::uint16_t>& out) {
  const auto dash = text.find('-');
  unsigned first = 0;
  unsigned last = 0;
  const unsigned largest = sds_messages::kLargest14;
  if (dash == std::string_view::npos) {
    if (!number(text, largest, first)) return false;
    last = first;
  } else if (!number(text.substr(0, dash), largest, first) || !number(text.substr(dash + 1), largest, last) ||
             first > last) {
    return false;
  }
  for (unsigned s = first; s <= last; ++s) out.push_back(static_cast<std::uint16_t>(s));
  return true;
}

}  // namespace

std::string defaultName(std::uint16_t sample) {
  char name[16];
  std::snprintf(name, sizeof name, "S%05u.SDS", static_cast<unsigned>(sample));
  return name;
}

bool parseOptions(const std::vector<std::string_view>& arguments, Options& options, std::string& problem) {
  std::vector<std::string_view> operands;
  bool into = false;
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
    if (argument == "--help" && !hasValue) {
      options.help = true;
    } else if (argument == "--version" && !hasValue) {
      options.version = true;
    } else if (argument == "--keep-partial" && !hasValue) {
      options.receive.keepPartial = true;
    } else if (argument == "--force" && !hasValue) {
      options.force = true;
    } else if (argument == "--channel") {
      if (!takeValue() || !number(value, 127, n)) return fail("--channel takes a number from 0 to 127");
      options.receive.channel = static_cast<std::uint8_t>(n);
    } else if (argument == "--timeout") {
      double seconds = 0;
      const bool parsed = takeValue() && !value.empty() &&
                          std::from_chars(value.data(), value.data() + value.size(), seconds).ptr ==
                              value.data() + value.size();
      if (!parsed || !(seconds > 0) || seconds > 3600) return fail("--timeout takes seconds above 0, up to 3600");
      options.receive.timeout =
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    } else if (argument == "--baud") {
      if (!takeValue() || !number(value, 4'000'000, n) || n < 300) {
        return fail("--baud takes a speed from 300 to 4000000");
      }
      options.baud = n;
    } else if (argument == "--into") {
      if (!takeValue() || value.empty()) return fail("--into takes a directory");
      options.into = value;
      into = true;
    } else if (argument == "--output") {
      if (!takeValue() || value.empty()) return fail("--output takes a file name");
      options.output = std::string(value);
    } else {
      problem = "unknown option " + std::string(argument);
      return false;
    }
  }
  if (options.help || options.version) return true;
  if (into && options.output) {
    problem = "--into and --output do not go together";
    return false;
  }
  if (operands.size() < 2) {
    problem = operands.empty() ? "no port given" : "no sample given";
    return false;
  }
  options.port = operands[0];
  for (std::size_t i = 1; i < operands.size(); ++i) {
    if (!samples(operands[i], options.samples)) {
      problem = "not a sample number (0 to 16383) or a range A-B: " + std::string(operands[i]);
      return false;
    }
  }
  if (options.output && options.samples.size() != 1) {
    problem = "--output names the file of a single sample";
    return false;
  }
  return true;
}

}  // namespace quentar::receive
