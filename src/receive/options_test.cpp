#include "receive/options.h"

#include <gtest/gtest.h>

namespace quentar::receive {
namespace {

using namespace std::chrono_literals;

TEST(ReceiveOptions, TheCommandLine) {
  Options options;
  std::string problem;
  ASSERT_TRUE(parseOptions({"--timeout", "0.5", "--into=bank", "--keep-partial", "hw:1,0", "3", "10-12", "--force"},
                           options, problem))
      << problem;
  EXPECT_EQ(options.receive.timeout, 500ms);
  EXPECT_EQ(options.into, "bank");
  EXPECT_TRUE(options.receive.keepPartial);
  EXPECT_TRUE(options.force);
  EXPECT_EQ(options.port, "hw:1,0");
  EXPECT_EQ(options.samples, (std::vector<std::uint16_t>{3, 10, 11, 12}));
  EXPECT_EQ(defaultName(5), "S00005.SDS");
  EXPECT_EQ(defaultName(16383), "S16383.SDS");

  const std::vector<std::vector<std::string_view>> refused = {
      {},
      {"P"},
      {"P", "16384"},
      {"P", "5-3"},
      {"P", "1-"},
      {"P", "x"},
      {"--timeout", "0", "P", "1"},
      {"--timeout", "abc", "P", "1"},
      {"--into", "d", "--output", "f", "P", "1"},
      {"--output", "f", "P", "1-2"},
      {"--channel", "128", "P", "1"},
      {"--loud", "P", "1"},
  };
  for (const auto& arguments : refused) {
    Options none;
    EXPECT_FALSE(parseOptions(arguments, none, problem)) << (arguments.empty() ? "" : arguments[0]);
    EXPECT_FALSE(problem.empty());
  }
}

}  // namespace
}  // namespace quentar::receive
