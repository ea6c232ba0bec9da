/*
 * Turns the command line into Options, or into a message saying what is wrong with it. A single
 * pass stores each option as it comes and refuses bad values and loop conflicts on the spot; what
 * depends on the operands is checked after the pass. Rewrite fields are set only when an option
 * asks for it, so the others stay empty. After a false result the options may be partly filled.
 */
#include "send/options.h"

#include <algorithm>

#include "midi/command_line.h"
#include "sds_messages/messages.h"

namespace quentar::send {

bool parseOptions(const std::vector<std::string_view>& arguments, Options& options, std::string& problem) {
  namespace m = sds_messages;
  using midi::numberUpTo;
  midi::CommandLine line(arguments);
  bool noLoop = false;
  bool loopTypeGiven = false;
  const auto fail = [&](const char* text) {
    problem = text;
    return false;
  };
  std::string_view argument;
  std::string_view value;
  // Kept across the loop: baud is copied after every port option, so a --channel after --baud must
  // still find the speed here.
  midi::PortOptions port;
  while (line.nextOption(argument)) {
    const bool hasValue = line.hasValue();
    unsigned n = 0;
    if (const midi::Taken taken = midi::takePortOption(line, argument, port, problem);
        taken != midi::Taken::no) {
      if (taken == midi::Taken::bad) return false;
      // Only an actual --channel sets the rewrite; copying port.channel after --baud could ask for
      // a channel the user never named.
      if (argument == "--channel") options.send.rewrite.channel = port.channel;
      options.baud = port.baud;
    } else if (argument == "--list" && !hasValue) {
      options.list = true;
    } else if (argument == "--help" && !hasValue) {
      options.help = true;
    } else if (argument == "--version" && !hasValue) {
      options.version = true;
    } else if (argument == "--open-loop" && !hasValue) {
      options.send.openLoop = true;
    } else if (argument == "--dump-only" && !hasValue) {
      options.send.dumpOnly = true;
    } else if (argument == "--name") {
      // A byte above 0x7E fails whether char is signed or not: 0xC3 is either -61, below 0x20, or
      // 195, above 0x7E.
      if (!line.takeValue(value) || value.empty() || value.size() > 127 ||
          std::any_of(value.begin(), value.end(), [](char c) { return c < 0x20 || c > 0x7E; })) {
        return fail("--name takes 1 to 127 printable ASCII characters");
      }
      options.send.name = std::string(value);
    } else if (argument == "--rest") {
      if (!line.takeValue(value) || !numberUpTo(value, 60000, n)) {
        return fail("--rest takes milliseconds, 0 to 60000");
      }
      options.send.rest = std::chrono::milliseconds(n);
    } else if (argument == "--no-loop" && !hasValue) {
      noLoop = true;
      options.send.rewrite.loopType = m::kLoopOff;
    } else if (argument == "--sample") {
      if (!line.takeValue(value) || !numberUpTo(value, m::kLargest14, n)) {
        return fail("--sample takes a number from 0 to 16383");
      }
      options.send.rewrite.sample = static_cast<std::uint16_t>(n);
    } else if (argument == "--loop" && !hasValue) {
      unsigned start = 0;
      unsigned end = 0;
      std::string_view first;
      std::string_view second;
      // Both numbers must be read before they are compared, and a start equal to the end is
      // refused: 10 10 fails, 0 9 passes.
      if (!line.takeArgument(first) || !line.takeArgument(second) ||
          !numberUpTo(first, m::kLargest21, start) || !numberUpTo(second, m::kLargest21, end) ||
          start >= end) {
        return fail("--loop takes two word numbers, START below END");
      }
      options.send.rewrite.loopStart = start;
      options.send.rewrite.loopEnd = end;
      // A range alone means a forward loop; a --loop-type seen earlier stays, and one seen later
      // overwrites this.
      if (!loopTypeGiven) options.send.rewrite.loopType = m::kLoopForward;
    } else if (argument == "--loop-type") {
      if (!line.takeValue(value) || (value != "forward" && value != "alternate")) {
        return fail("--loop-type takes forward or alternate");
      }
      loopTypeGiven = true;
      options.send.rewrite.loopType = value == "forward" ? m::kLoopForward : m::kLoopAlternate;
    } else {
      problem = "unknown option " + std::string(argument);
      return false;
    }
    // Checked after each option, so their order does not matter. loopStart is tested for presence,
    // so a loop from word 0 counts too.
    if (noLoop && (options.send.rewrite.loopStart || loopTypeGiven)) {
      return fail("--no-loop goes with neither --loop nor --loop-type");
    }
  }
  const std::vector<std::string_view>& operands = line.operands();
  // Help and version need no operands and skip the checks below, but a bad option anywhere on the
  // line has already failed.
  if (options.help || options.version) return true;
  if (options.list) {
    if (!operands.empty()) return fail("--list takes no port or file");
    return true;
  }
  if (operands.size() < 2) return fail(operands.empty() ? "no port given" : "no dump file given");
  options.port = operands[0];
  options.files.assign(operands.begin() + 1, operands.end());
  if (options.send.name && options.files.size() > 1) return fail("--name names one dump: give one file");
  if (options.send.name && options.send.dumpOnly) return fail("--name goes with no --dump-only");
  return true;
}

}  // namespace quentar::send
