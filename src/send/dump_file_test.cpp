#include "send/dump_file.h"

#include <gtest/gtest.h>

#include "dump_builder.h"
#include "temp_dir.h"

namespace quentar::send {
namespace {

using Bytes = std::string;

Bytes dumpOf(std::size_t packets) { return testing::sampleDump(packets); }

TEST(DumpFile, AFileThatIsNoDumpIsRefusedWithThePlace) {
  const Bytes good = dumpOf(130);
  const auto changed = [&](std::size_t at, char byte) {
    Bytes bytes = good;
    bytes[at] = byte;
    return bytes;
  };
  const struct {
    Bytes bytes;
    std::size_t packets;             // of a dump
    std::optional<std::size_t> at;  // where a refused one goes wrong
  } cases[] = {
      {good, 130, std::nullopt},
      {dumpOf(0), 0, std::nullopt},                         // a header alone
      {"RIFF....WAVE", 0, 0},                                // no dump at all
      {good.substr(0, 15), 0, 15},                           // the header cut short
      {changed(20, '\x00'), 0, 20},                          // the header does not end
      {changed(21 + 127 * 3 + 125, '\x11'), 0, 21 + 127 * 3 + 125},  // a wrong checksum
      {changed(21 + 127 * 5 + 4, '\x07'), 0, 21 + 127 * 5 + 4},      // a packet out of order
      {changed(21 + 127 * 2 + 2, '\x01'), 0, 21 + 127 * 2 + 2},      // another channel
      {changed(21 + 127 * 7 + 40, '\x90'), 0, 21 + 127 * 7 + 40},    // a status byte inside
      {good.substr(0, 21 + 127 * 4 + 60), 0, 21 + 127 * 4 + 60},    // the last packet cut short
      {good + "\xF0", 0, good.size() + 1},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    dir.write("D.SDS", c.bytes);
    int error = 0;
    DumpFile file(dir / "D.SDS", error);
    ASSERT_EQ(error, 0);
    std::size_t packets = 0;
    const auto problem = file.check(packets, error);
    EXPECT_EQ(error, 0);
    if (c.at) {
      ASSERT_TRUE(problem.has_value()) << *c.at;
      EXPECT_EQ(problem->position, *c.at) << problem->what;
    } else {
      EXPECT_FALSE(problem.has_value()) << problem->what;
      EXPECT_EQ(packets, c.packets);
    }
  }
}

TEST(DumpFile, AMissingFileCannotBeOpened) {
  int error = 0;
  DumpFile file("/nonexistent/D.SDS", error);
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace quentar::send
