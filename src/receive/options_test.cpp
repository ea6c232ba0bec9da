/*
 * Checks parseOptions and the two file name functions with one full command line, a table of
 * sample names and a table of refused command lines.
 */
#include "receive/options.h"

#include <gtest/gtest.h>

namespace quentar::receive {
namespace {

using namespace std::chrono_literals;

// Options stand before, between and after the operands here, and a value comes both as an argument
// of its own and after "=".
TEST(ReceiveOptions, TheCommandLine) {
  Options options;
  std::string problem;
  ASSERT_TRUE(
      parseOptions({"--timeout", "0.5", "--into=bank", "--keep-partial", "hw:1,0", "3", "10-12", "--force"},
                   options, problem))
      << problem;
  EXPECT_EQ(options.receive.timeout, 500ms);
  EXPECT_EQ(options.into, "bank");
  EXPECT_TRUE(options.receive.keepPartial);
  EXPECT_TRUE(options.force);
  EXPECT_EQ(options.port, "hw:1,0");
  // The single sample and the range, in the order given.
  EXPECT_EQ(options.samples, (std::vector<std::uint16_t>{3, 10, 11, 12}));
  EXPECT_EQ(defaultName(5), "S00005.SDS");
  EXPECT_EQ(defaultName(16383), "S16383.SDS");
  // A sample's name in its file's name, as a file name can hold it.
  const struct {
    // The backslash stays, as only "/" parts directories here; the tab, the bell and 7Fh each
    // become "_". The dots of ".." stay as they are behind the number. One literal is split after
    // \x07 because the "de" that follows would be read as more hex digits.
    std::string_view name;
    const char* file;
  } named[] = {{"KICK 808", "S00003 KICK 808.SDS"},
               {"a/b\\c", "S00003 a_b\\c.SDS"},
               {"tab\tbell\x07"
                "del\x7F",
                "S00003 tab_bell_del_.SDS"},
               {"..", "S00003 ...SDS"},
               {"", "S00003.SDS"}};
  for (const auto& n : named) EXPECT_EQ(namedFile(3, n.name), n.file) << n.name;

  // Each refused with its own text, from a clean start.
  const std::string notASample = "not a sample number (0 to 16383) or a range A-B: ";
  // The exact text shows which check caught a line: "7" alone meets the one for a misplaced port
  // before the one for too few operands.
  const struct {
    std::vector<std::string_view> arguments;
    std::string problem;
  } refused[] = {
      {{}, "no port given"},
      {{"P"}, "no sample given"},
      {{"P", "16384"}, notASample + "16384"},
      {{"P", "5-3"}, notASample + "5-3"},
      {{"P", "1-"}, notASample + "1-"},
      {{"P", "x"}, notASample + "x"},
      {{"7"}, "the port comes first: quentar-receive PORT SAMPLE..."},
      {{"--timeout", "0", "P", "1"}, "--timeout takes seconds above 0, up to 3600"},
      {{"--timeout", "abc", "P", "1"}, "--timeout takes seconds above 0, up to 3600"},
      {{"--into", "d", "--output", "f", "P", "1"}, "--into and --output do not go together"},
      {{"--output", "f", "P", "1-2"}, "--output names the file of a single sample"},
      {{"--channel", "128", "P", "1"}, "--channel takes a number from 0 to 127"},
      {{"--loud", "P", "1"}, "unknown option --loud"},
      {{"--contents", "--force", "P", "1"},
       "--contents writes no file: it goes with none of --into, --output, --force, --keep-partial, --names"},
      {{"--contents", "--names", "P", "1"},
       "--contents writes no file: it goes with none of --into, --output, --force, --keep-partial, --names"},
      {{"--names", "--output", "f", "P", "1"}, "--names and --output do not go together"},
  };
  for (const auto& c : refused) {
    // parseOptions adds to the samples already in Options, so each case gets a new one.
    Options none;
    std::string told;
    EXPECT_FALSE(parseOptions(c.arguments, none, told)) << c.problem;
    EXPECT_EQ(told, c.problem);
  }
}

}  // namespace
}  // namespace quentar::receive
