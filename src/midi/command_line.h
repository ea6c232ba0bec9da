#pragma once
// The command lines of the transfer programs, read the Unix way: options
// before, between and after the operands, "--option=value" or "--option
// value", "-h" for "--help", "--" before operands that look like options.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quentar::midi {

class CommandLine {
 public:
  explicit CommandLine(const std::vector<std::string_view>& arguments) : arguments_(arguments) {}

  // The next option ("--channel"), false at the end; the operands met on
  // the way are kept.
  bool nextOption(std::string_view& option);
  // Whether the option in hand came with "=value".
  bool hasValue() const { return hasValue_; }
  // The option's value: after "=", or the next argument.
  bool takeValue(std::string_view& value);
  // The next argument as it stands (an option's second value).
  bool takeArgument(std::string_view& value);
  const std::vector<std::string_view>& operands() const { return operands_; }

 private:
  const std::vector<std::string_view>& arguments_;
  std::size_t next_ = 0;
  std::vector<std::string_view> operands_;
  std::string_view value_;
  bool hasValue_ = false;
};

// A whole decimal number up to `largest`.
bool numberUpTo(std::string_view text, unsigned largest, unsigned& value);

// The options both transfer programs take: --channel N and --baud N.
struct PortOptions {
  std::uint8_t channel = 0;
  std::optional<unsigned> baud;
};
enum class Taken { no, yes, bad };
// Takes `option` (met in `line`) where it is one of them; `problem` says
// what is wrong with its value.
Taken takePortOption(CommandLine& line, std::string_view option, PortOptions& options, std::string& problem);

}  // namespace quentar::midi
