/*
 * Reads the command line into Options and builds the names of the files to write. parseOptions
 * first walks the options, then checks which of them go together, and then takes the operands: the
 * port, followed by samples and ranges. The first thing wrong ends the parse with its text in
 * `problem`, and by then `options` may be partly filled.
 */
#include "receive/options.h"

#include <charconv>
#include <cstdio>

#include "midi/command_line.h"
#include "sds_messages/messages.h"

namespace quentar::receive {
namespace {

using midi::numberUpTo;

// "5" or "0-127", appended in order.
bool samples(std::string_view text, std::vector<std::uint16_t>& out) {
  // "10-12" gives 10, 11 and 12, and a number alone is a range of one. Both ends are checked
  // before the loop, so text such as "5-3" appends nothing.
  const auto dash = text.find('-');
  unsigned first = 0;
  unsigned last = 0;
  const unsigned largest = sds_messages::kLargest14;
  if (dash == std::string_view::npos) {
    if (!numberUpTo(text, largest, first)) return false;
    last = first;
  } else if (!numberUpTo(text.substr(0, dash), largest, first) ||
             !numberUpTo(text.substr(dash + 1), largest, last) || first > last) {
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

std::string namedFile(std::uint16_t sample, std::string_view name) {
  if (name.empty()) return defaultName(sample);
  std::string out = defaultName(sample);
  // Keeps "S00003" and drops ".SDS", which is put back after the name.
  out.resize(6);
  out += ' ';
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Works byte by byte, so a character of two bytes in UTF-8 becomes two underscores. A slash
    // left in would be read as a directory.
    out += c == '/' || byte < 0x20 || byte > 0x7E ? '_' : c;
  }
  return out + ".SDS";
}

bool parseOptions(const std::vector<std::string_view>& arguments, Options& options, std::string& problem) {
  midi::CommandLine line(arguments);
  bool into = false;
  const auto fail = [&](const char* text) {
    problem = text;
    return false;
  };
  std::string_view argument;
  std::string_view value;
  midi::PortOptions port;
  while (line.nextOption(argument)) {
    const bool hasValue = line.hasValue();
    if (const midi::Taken taken = midi::takePortOption(line, argument, port, problem);
        taken != midi::Taken::no) {
      if (taken == midi::Taken::bad) return false;
      options.receive.channel = port.channel;
      options.baud = port.baud;
    } else if (argument == "--help" && !hasValue) {
      options.help = true;
    } else if (argument == "--version" && !hasValue) {
      options.version = true;
    } else if (argument == "--keep-partial" && !hasValue) {
      options.receive.keepPartial = true;
    } else if (argument == "--force" && !hasValue) {
      options.force = true;
    } else if (argument == "--names" && !hasValue) {
      options.names = true;
    } else if (argument == "--contents" && !hasValue) {
      options.contents = true;
    } else if (argument == "--timeout") {
      double seconds = 0;
      // The whole value has to be read: "0.5s" stops at the "s" and is refused. A number too large
      // for a double leaves `seconds` at 0, which the next test refuses.
      const bool parsed = line.takeValue(value) && !value.empty() &&
                          std::from_chars(value.data(), value.data() + value.size(), seconds).ptr ==
                              value.data() + value.size();
      // Written as !(seconds > 0) so that "nan", which from_chars accepts, fails too.
      if (!parsed || !(seconds > 0) || seconds > 3600)
        return fail("--timeout takes seconds above 0, up to 3600");
      options.receive.timeout =
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    } else if (argument == "--into") {
      if (!line.takeValue(value) || value.empty()) return fail("--into takes a directory");
      options.into = value;
      // The default directory "." can't show whether --into was given, so a flag remembers it.
      into = true;
    } else if (argument == "--output") {
      if (!line.takeValue(value) || value.empty()) return fail("--output takes a file name");
      options.output = std::string(value);
    } else {
      problem = "unknown option " + std::string(argument);
      return false;
    }
  }
  const std::vector<std::string_view>& operands = line.operands();
  // Help and version need no port or sample, so they return before the combinations and the
  // operands are checked.
  if (options.help || options.version) return true;
  if (into && options.output) return fail("--into and --output do not go together");
  if (options.contents &&
      (into || options.output || options.force || options.names || options.receive.keepPartial))
    return fail(
        "--contents writes no file: it goes with none of --into, --output, --force, --keep-partial, --names");
  if (options.names && options.output) return fail("--names and --output do not go together");
  // Samples where the port should stand: the port forgotten, or given last.
  std::vector<std::uint16_t> ignored;
  // Tested before the count of operands, so that "7" alone is told about the order and not that a
  // sample is missing.
  if (!operands.empty() && samples(operands[0], ignored)) {
    return fail("the port comes first: quentar-receive PORT SAMPLE...");
  }
  if (operands.size() < 2) return fail(operands.empty() ? "no port given" : "no sample given");
  options.port = operands[0];
  for (std::size_t i = 1; i < operands.size(); ++i) {
    if (!samples(operands[i], options.samples)) {
      problem = "not a sample number (0 to 16383) or a range A-B: " + std::string(operands[i]);
      return false;
    }
  }
  // Counts samples, not operands: "1-2" is two, and so is 3 given twice, while "4-4" is one.
  if (options.output && options.samples.size() != 1)
    return fail("--output names the file of a single sample");
  return true;
}

}  // namespace quentar::receive
