// The built program converting voice files it finds, end to end.

#include <gtest/gtest.h>

#include <filesystem>

#include "expected_output.h"
#include "run_program.h"
#include "temp_dir.h"
#include "voc_builder.h"

namespace quentar {
namespace {

using testing::expectedHeader;
using testing::expectedStream;
using testing::someSamples;
using testing::VocBuilder;

// Each test gets its own directory, writes voice files there and checks the .SDS files and the
// printed text. Every call of run starts the program anew, so only files pass from one run to the
// next.
class ConversionTest : public ::testing::Test {
 protected:
  // Runs the program on the voice files already in `dir`, one key each.
  testing::ProgramRun run(const std::string& spec) { return testing::runQuentar(dir.path(), {spec}); }

  testing::TempDir dir;
};

// L counts the two field bytes as well, so 1,002 / 40 rounds up to 26 packets although 25 would
// hold the 1,000 samples. The last packet therefore carries no sample of this block: 6 marker
// bytes and 34 zeros fill its 40 places.
TEST_F(ConversionTest, WholeStreamWithTheNextBlocksBytesAndTheZerosAtTheEnd) {
  const std::string samples = someSamples(1000);
  dir.write("BIRD.VOC", VocBuilder().header().voice(166, 0, samples).marker(0x0203).bytes());
  const auto result = run("bird");
  ASSERT_EQ(result.status, 0) << result.output;
  // L = 1,002: 26 packets; the last takes the marker block (04 02 00 00 03 02),
  // then zeros past the end of the file.
  const std::string after = std::string("\x04\x02\x00\x00\x03\x02", 6);
  const std::string stream = dir.read("BIRD.SDS");
  EXPECT_EQ(stream.size(), 21u + 127u * 26u);
  EXPECT_EQ(stream, expectedStream(samples + after, 1002, 11111));

  std::string progress;
  for (int k = 1; k <= 26; ++k) {
    progress +=
        " " + std::to_string(static_cast<int>(std::floor(static_cast<float>(k) / 26.0f * 100.0f))) + " %";
  }
  const std::string row = " 1  Voice Data              1,002   0.0 11,111   Raw 8-bit \r\n";
  // On a redirected output the progress texts follow one another and start
  // new lines where they no longer fit.
  const std::string head = "    ---> Converting...";
  // Follows the output column to place the line breaks. The head takes 22 columns, so the first
  // number starts at 23. Two texts of 4 characters and ten of 5 fill the line up to column 80,
  // ending with " 46 %"; " 50 %" would start at 81 and opens the next line. The fit check leaves
  // out the % sign.
  std::string wrapped = head;
  std::size_t column = 1 + head.size();
  std::size_t start = 0;
  while (start < progress.size()) {
    const std::size_t end = progress.find('%', start) + 1;
    const std::string number = progress.substr(start, end - 1 - start);
    if (column + number.size() - 1 > 80) {
      wrapped += "\r\n";
      column = 1;
    }
    wrapped += number + "%";
    column += number.size() + 1;
    start = end;
  }
  EXPECT_NE(result.output.find(row + wrapped + "Done.\r\n"), std::string::npos) << result.output;
}

// The rate is read even though L is 0: 0xD3 = 211 gives 1,000,000 / 45 = 22,222 Hz. With no
// packets to write, no percentage stands between the two texts.
TEST_F(ConversionTest, EmptyBlockGivesTheHeaderAloneAndDoneAtOnce) {
  dir.write("E.VOC", VocBuilder().header().blockWithLength(1, 0, "\xD3\x00").terminator().bytes());
  const auto result = run("e");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("E.SDS"), expectedHeader(0, 22222));
  EXPECT_NE(result.output.find("    ---> Converting...Done.\r\n"), std::string::npos) << result.output;
}

// A block whose length alone makes the conversion fail keeps an older dump
// as it was; a new output holds nothing.
TEST_F(ConversionTest, BlocksThatCannotFitKeepAnOlderDump) {
  // 32,767 packets of 40 hold 1,310,680 bytes, so 1,310,681 is the first length that needs one
  // more than a signed 16-bit counter can take. The last two lengths lie on either side of the
  // point where the failure changes.
  const struct {
    std::uint32_t length;
    const char* failure;
  } cases[] = {
      {1310681, "Overflow"},  // more packets than a counter holds
      {4194303, "Overflow"},
      {4194304, "Illegal function call"},  // beyond the header's 21 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    dir.write("OLD.VOC",
              VocBuilder().header().blockWithLength(1, c.length, std::string("\x83\x00", 2)).bytes());
    dir.write("OLD.SDS", "an older stream, kept since nothing replaces it");
    dir.write("NEW.VOC",
              VocBuilder().header().blockWithLength(1, c.length, std::string("\x83\x00", 2)).bytes());
    // The case before left an empty NEW.SDS; each case has to start without one.
    std::filesystem::remove(dir.path() / "NEW.SDS");
    for (const char* name : {"old", "new"}) {
      const auto result = run(name);
      EXPECT_EQ(result.status, 255);
      EXPECT_NE(
          result.output.find(std::string("    ---> Converting...\r\n") + c.failure + " in module QUENTAR"),
          std::string::npos)
          << result.output;
    }
    EXPECT_EQ(dir.read("OLD.SDS"), "an older stream, kept since nothing replaces it");
    EXPECT_EQ(dir.read("NEW.SDS"), "");
  }
}

// L = 5 gives one packet, so the new stream has 21 + 127 = 148 bytes and none of the 5,000 old
// ones may remain behind it. The terminator's zero follows "abc" in the packet.
TEST_F(ConversionTest, ExistingLongerOutputIsReplacedWhole) {
  dir.write("A.VOC", VocBuilder().header().voice(131, 0, "abc").terminator().bytes());
  dir.write("A.SDS", std::string(5000, 'x'));
  ASSERT_EQ(run("a").status, 0);
  EXPECT_EQ(dir.read("A.SDS"), expectedStream(std::string("abc\0", 4), 5, 8000));
}

// Input and output have the same name here. The voice file is still open when the dump is to be
// opened, so the run fails before a byte of it changes.
TEST_F(ConversionTest, VoiceFileNamedSdsIsNeverWrittenOver) {
  const std::string voice = VocBuilder().header().voice(131, 0, "abc").terminator().bytes();
  dir.write("X.SDS", voice);
  const auto result = run("x.sds");
  EXPECT_EQ(result.status, 255);
  EXPECT_NE(result.output.find("File already open in module QUENTAR"), std::string::npos) << result.output;
  EXPECT_EQ(dir.read("X.SDS"), voice);
}

// B starts with a continuation, which has no rate of its own, so its row shows A's 8,000 Hz and
// 1.0 seconds; 4,000 bytes at that rate would last 0.5. A's terminator does not reset these
// values. A's L = 8,002 needs 201 packets, while the continuation is only listed and yields no
// dump.
TEST_F(ConversionTest, CarriedOverValuesAcrossTwoFilesOfOneRun) {
  dir.write("A.VOC", VocBuilder().header().voice(131, 0, std::string(8000, '\x80')).terminator().bytes());
  dir.write("B.VOC", VocBuilder().header().continuation(std::string(4000, '\x80')).terminator().bytes());
  const auto result = run("*");
  ASSERT_EQ(result.status, 0);
  EXPECT_NE(result.output.find(" 1  Voice Continuation      4,000   1.0  8,000   Raw 8-bit \r\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(dir.read("A.SDS").size(), 21u + 127u * 201u);
  EXPECT_FALSE(dir.exists("B.SDS"));
}

}  // namespace
}  // namespace quentar
