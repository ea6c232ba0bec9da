/*
 * Checks parseOptions from argument lists alone, with no port or file opened. One test follows
 * full command lines into the fields and then runs a table of refused lines, comparing the exact
 * message; the other covers the options that need no operands and the way the loop options
 * combine. Each case starts from its own Options, since parsing sets what is asked for and resets
 * nothing else.
 */
#include "send/options.h"

#include <gtest/gtest.h>

namespace quentar::send {
namespace {

// One character over the 127 that --name allows.
const std::string kTooLongName(128, 'n');
// A view into the string above, which must be defined first and outlive it.
const std::string_view kTooLong = kTooLongName;

TEST(SendOptions, TheCommandLine) {
  Options options;
  std::string problem;
  // Values come both as the next argument and after an equals sign; the first operand is the port,
  // the rest are files.
  ASSERT_TRUE(parseOptions(
      {"--channel", "5", "--sample=300", "--open-loop", "--baud", "38400", "hw:1,0", "A.SDS", "B.SDS"},
      options, problem));
  EXPECT_EQ(options.send.rewrite.channel, 5);
  EXPECT_EQ(options.send.rewrite.sample, 300);
  EXPECT_TRUE(options.send.openLoop);
  EXPECT_EQ(options.baud, 38400u);
  EXPECT_EQ(options.port, "hw:1,0");
  EXPECT_EQ(options.files, (std::vector<std::string>{"A.SDS", "B.SDS"}));
  // Options not given leave their optionals empty, which is not the same as 0, the type of a
  // forward loop.
  EXPECT_FALSE(options.send.rewrite.loopType.has_value());
  EXPECT_FALSE(options.send.dumpOnly);
  EXPECT_FALSE(options.send.name);

  Options named;
  // The name holds a space and a tilde, the lowest and highest characters allowed (0x20 and 0x7E).
  ASSERT_TRUE(parseOptions({"--name", "KICK 808 ~!", "--rest=25", "P", "A.SDS"}, named, problem)) << problem;
  EXPECT_EQ(named.send.name, "KICK 808 ~!");
  EXPECT_EQ(named.send.rest, std::chrono::milliseconds(25));
  Options alone;
  ASSERT_TRUE(parseOptions({"--dump-only", "P", "A.SDS", "B.SDS"}, alone, problem)) << problem;
  EXPECT_TRUE(alone.send.dumpOnly);

  // Each refused with its own text, from a clean start.
  const struct {
    // Limits are tried one step past the end: 128 for the channel, 16384 for the sample, 60001 for
    // the rest and 2097152 (2 to the 21st) for a loop end.
    std::vector<std::string_view> arguments;
    const char* problem;
  } refused[] = {
      {{}, "no port given"},
      {{"PORT"}, "no dump file given"},
      {{"--channel", "128", "P", "F"}, "--channel takes a number from 0 to 127"},
      {{"--channel"}, "--channel takes a number from 0 to 127"},
      {{"--sample", "16384", "P", "F"}, "--sample takes a number from 0 to 16383"},
      {{"--sample", "x", "P", "F"}, "--sample takes a number from 0 to 16383"},
      {{"--loud", "P", "F"}, "unknown option --loud"},
      {{"-x", "P", "F"}, "unknown option -x"},
      {{"--list", "P"}, "--list takes no port or file"},
      {{"--baud", "0", "P", "F"}, "--baud takes a speed from 300 to 4000000"},
      {{"--loop", "10", "10", "P", "F"}, "--loop takes two word numbers, START below END"},
      {{"--loop", "10", "P", "F"}, "--loop takes two word numbers, START below END"},
      {{"--loop", "0", "2097152", "P", "F"}, "--loop takes two word numbers, START below END"},
      {{"--loop-type", "backward", "P", "F"}, "--loop-type takes forward or alternate"},
      {{"--no-loop", "--loop", "0", "5", "P", "F"}, "--no-loop goes with neither --loop nor --loop-type"},
      {{"--loop-type", "alternate", "--no-loop", "P", "F"},
       "--no-loop goes with neither --loop nor --loop-type"},
      {{"--name", "", "P", "F"}, "--name takes 1 to 127 printable ASCII characters"},
      {{"--name", kTooLong, "P", "F"}, "--name takes 1 to 127 printable ASCII characters"},
      {{"--name", "tab\there", "P", "F"}, "--name takes 1 to 127 printable ASCII characters"},
      {{"--name", "caf\xC3\xA9", "P", "F"}, "--name takes 1 to 127 printable ASCII characters"},
      {{"--name", "Kick", "P", "A", "B"}, "--name names one dump: give one file"},
      {{"--name", "Kick", "--dump-only", "P", "A"}, "--name goes with no --dump-only"},
      {{"--rest", "x", "P", "F"}, "--rest takes milliseconds, 0 to 60000"},
      {{"--rest", "60001", "P", "F"}, "--rest takes milliseconds, 0 to 60000"},
  };
  for (const auto& c : refused) {
    Options none;
    // Empty at first, so the comparison below shows that this very call wrote the text.
    std::string told;
    EXPECT_FALSE(parseOptions(c.arguments, none, told)) << c.problem;
    EXPECT_EQ(told, c.problem);
  }
}

TEST(SendOptions, HelpVersionListAndLoops) {
  std::string problem;
  // Neither form needs a port or file, so the line is complete without operands.
  for (const std::string_view help : {"-h", "--help"}) {
    Options options;
    EXPECT_TRUE(parseOptions({help}, options, problem));
    EXPECT_TRUE(options.help);
  }
  Options version;
  EXPECT_TRUE(parseOptions({"--version"}, version, problem));
  EXPECT_TRUE(version.version);
  Options list;
  EXPECT_TRUE(parseOptions({"--list"}, list, problem));
  EXPECT_TRUE(list.list);

  const struct {
    std::vector<std::string_view> arguments;
    std::optional<std::uint8_t> type;
    // Both stay empty where only the loop type is asked for, as with --no-loop or a --loop-type
    // alone.
    std::optional<std::uint32_t> start, end;
  } loops[] = {
      {{"--no-loop", "P", "F"}, 0x7F, {}, {}},
      {{"--loop", "100", "900", "P", "F"}, 0x00, 100, 900},
      {{"--loop-type", "alternate", "--loop", "0", "9", "P", "F"}, 0x01, 0, 9},
      {{"--loop-type=alternate", "P", "F"}, 0x01, {}, {}},
  };
  for (const auto& c : loops) {
    Options options;
    ASSERT_TRUE(parseOptions(c.arguments, options, problem)) << problem;
    EXPECT_EQ(options.send.rewrite.loopType, c.type);
    EXPECT_EQ(options.send.rewrite.loopStart, c.start);
    EXPECT_EQ(options.send.rewrite.loopEnd, c.end);
  }
}

}  // namespace
}  // namespace quentar::send
