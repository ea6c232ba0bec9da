/*
 * Feeds hand-built blocks to a BlockReport over an in-memory disk and console and compares the
 * printed bytes exactly. One BlockReport lives through each fixture test, so rate, seconds and
 * pack text pass from one report call to the next and the order of the calls is part of what is
 * expected. The free functions for rate, tenths and pack text keep no state and are checked by
 * themselves at the end.
 */
#include "voc/block_report.h"

#include <gtest/gtest.h>

#include "block_rows.h"
#include "console/redirected_output.h"
#include "failure_matchers.h"
#include "memory_run.h"

namespace quentar {
namespace {

using testing::row;

VocBlock voice(std::uint8_t timeConstant, std::uint8_t packMethod, float length) {
  VocBlock block;
  block.type = kVoiceData;
  block.length = length;
  block.timeConstant = timeConstant;
  block.packMethod = packMethod;
  return block;
}

// The other fields keep their defaults, so a test sets just those that its type prints.
VocBlock ofType(std::uint8_t type, float length) {
  VocBlock block;
  block.type = type;
  block.length = length;
  return block;
}

// Bases are built before members, so console and files exist by the time blockReport binds to
// them.
class BlockReportTest : public ::testing::Test,
                        protected testing::MemoryDisk,
                        protected testing::MemoryConsole {
 protected:
  BlockReportTest() {
    host.addFile("/d/T.VOC", std::string(100, '\x80'));
    // File number 1 is also the inputFile of the fixture's VoiceFileState; the two have to agree
    // for a conversion to find its samples.
    files.openBinaryFile("T.VOC", 1);
  }

  // The output of one block's report.
  std::string report(const VocBlock& block, std::int16_t number = 1) {
    blockReport.reportBlock(block, number, file);
    // Flushed before the sink is read, and the sink emptied after, so each call returns the output
    // of its own block alone.
    console.flush();
    std::string out = sink.bytes();
    sink.clear();
    return out;
  }

  BlockReport blockReport{console, files};  // lives for the whole "run" of a test
  VoiceFileState file{1, "T.VOC", false, {}};
};

TEST_F(BlockReportTest, RowsOfEveryKind) {
  VocBlock silence = ofType(kSilence, 3);
  silence.silenceCount = 4000;
  silence.timeConstant = 131;
  VocBlock marker = ofType(kMarker, 2);
  marker.markerNumber = -3;
  VocBlock text = ofType(kAsciiText, 6);
  text.text = std::string("Hello\0", 6);
  VocBlock repeat = ofType(kRepeat, 2);
  repeat.repeatCount = -1;
  VocBlock repeatTwice = repeat;
  repeatTwice.repeatCount = 2;
  // Time constant 156 gives 1000000 / 100 = 10,000 Hz, so 30,000 bytes last 3.0 seconds; method 9
  // has no name.
  VocBlock unknown = voice(156, 9, 30000);
  unknown.type = 200;

  // The order matters: the continuation row repeats the 1.0 seconds and "4-bit" of the voice row
  // before it, and the marker row the 0.5 seconds of the silence (4000 at 8,000 Hz). The voice
  // block is packed, so nothing is converted here.
  const struct {
    VocBlock block;
    std::string printed;
  } cases[] = {
      {voice(131, 1, 8002), row(" 1", "Voice Data", "    8,002", "  1.0", " 8,000", "4-bit") +
                                "    ---> PACKED BLOCK, CANNOT CONVERT!\r\n"},
      {ofType(kVoiceContinuation, 4000),
       row(" 1", "Voice Continuation", "    4,000", "  1.0", " 8,000", "4-bit")},
      {silence, row(" 1", "Silence", "        3", "  0.5", " 8,000", "N/A")},
      {marker, row(" 1", "Marker", "        2", "  0.5", " 8,000", "N/A", "Marker=-3")},
      {text, row(" 1", "ASCII Text", "        6", "  0.0", "     0", "N/A", "Text follows:") +
                 std::string("    Hello\0\r\n", 12)},
      {repeat, row(" 1", "Repeat", "        2", "  0.0", "     0", "N/A", "Repeat endlessly.")},
      {repeatTwice, row(" 1", "Repeat", "        2", "  0.0", "     0", "N/A", "Repeat 2 times.")},
      {ofType(kEndRepeat, 0), row(" 1", "End Repeat", "        0", "  0.0", "     0", "N/A")},
      {unknown, row(" 1", "UNKNOWN:200", "   30,000", "  3.0", "10,000", "Unknown!")},
      {ofType(kTerminator, 0), row(" 1", "Terminator", "        0", "  0.0", "     0", "N/A")},
  };
  for (const auto& c : cases) EXPECT_EQ(report(c.block), c.printed);
}

TEST_F(BlockReportTest, ValuesCarryOverButStartAtZero) {
  // Nothing was reported before, so the members' initial zeros and empty pack text show.
  EXPECT_EQ(report(ofType(kVoiceContinuation, 2)),
            row(" 1", "Voice Continuation", "        2", "  0.0", "     0", ""));
  // Leaves 22,222 Hz, 1.0 seconds and "2 bit"; the silence that follows replaces the first two
  // only.
  report(voice(211, 3, 22222));
  VocBlock silence = ofType(kSilence, 3);
  // -10 / 8000 is cut down to -1 tenth, hence the -0.1 expected below.
  silence.silenceCount = -1;
  silence.timeConstant = 131;
  report(silence);
  // Another file of the same run: the silence left rate and seconds; the
  // pack text is the voice block's.
  file = {1, "T.VOC", false, {}};
  EXPECT_EQ(report(ofType(kVoiceContinuation, 1)),
            row(" 1", "Voice Continuation", "        1", " -0.1", " 8,000", "2 bit"));
}

TEST_F(BlockReportTest, OnlyTheFirstUnpackedBlockOfAFileIsConverted) {
  // 1000000 / 90 rounds to 11,111 Hz, and 50 / 11111 is cut to 0 tenths.
  EXPECT_EQ(report(voice(166, 0, 5)), row(" 1", "Voice Data", "        5", "  0.0", "11,111", "Raw 8-bit") +
                                          "    ---> Converting... 100 %Done.\r\n");
  EXPECT_TRUE(file.blockConverted);
  // A Sample Dump Standard header takes 21 bytes and a data packet 127; so few samples fit in one
  // packet.
  EXPECT_EQ(host.content("/d/T.SDS")->size(), 21u + 127u);
  EXPECT_EQ(report(voice(166, 0, 5), 2),
            row(" 2", "Voice Data", "        5", "  0.0", "11,111", "Raw 8-bit") +
                "(this version only converts the 1st block...)\r\n");
  // The packed message wins over the one about the 1st block, although blockConverted is already
  // set.
  EXPECT_EQ(report(voice(166, 2, 5), 3), row(" 3", "Voice Data", "        5", "  0.0", "11,111", "2.6 bit") +
                                             "    ---> PACKED BLOCK, CANNOT CONVERT!\r\n");
}

TEST_F(BlockReportTest, TooWideValuesShowAfterAPercentSign) {
  // Time constant 246 gives 100,000 Hz, one digit too many for its field, as 100 is for the block
  // number. A million bytes still fit theirs.
  EXPECT_EQ(report(voice(246, 1, 1000000), 100),
            row("%100", "Voice Data", "1,000,000", " 10.0", "%100,000", "4-bit") +
                "    ---> PACKED BLOCK, CANNOT CONVERT!\r\n");
  EXPECT_EQ(report(ofType(kTerminator, 0), -32768),
            row("%-32768", "Terminator", "        0", "  0.0", "     0", "N/A"));
}

TEST(SampleRate, FromTimeConstants) {
  // 128 is the exact half, 7812.5, that goes up; 0 and 255 are the ends of the range.
  const std::pair<int, int> cases[] = {{0, 3906},    {128, 7813},  {131, 8000},   {156, 10000},
                                       {166, 11111}, {211, 22222}, {255, 1000000}};
  for (const auto& [t, rate] : cases) EXPECT_EQ(sampleRateOf(static_cast<std::uint8_t>(t)), rate) << t;
  // The first and third calls tell a cut towards minus infinity from one towards zero: -1 has a
  // remainder and goes down, -8000 divides evenly and stays at -10.
  EXPECT_EQ(tenthsOf(-1, 8000), -1);
  EXPECT_EQ(tenthsOf(8002, 8000), 10);
  EXPECT_EQ(tenthsOf(-8000, 8000), -10);
  EXPECT_FAILURE(tenthsOf(1, 0), kDivisionByZero);
}

TEST(PackText, EveryMethod) {
  EXPECT_EQ(packTextOf(0), "Raw 8-bit");
  EXPECT_EQ(packTextOf(1), "4-bit");
  EXPECT_EQ(packTextOf(2), "2.6 bit");
  EXPECT_EQ(packTextOf(3), "2 bit");
  // The first value past the named methods, then the largest a byte holds.
  EXPECT_EQ(packTextOf(4), "Unknown!");
  EXPECT_EQ(packTextOf(255), "Unknown!");
}

}  // namespace
}  // namespace quentar
