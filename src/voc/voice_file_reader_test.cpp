/*
 * Feeds voice files built in memory to inspectVoiceFile and checks the printed report. VocBuilder
 * makes the bytes; the fixture's inspect stores them on the memory disk, opens them as file 1,
 * runs the walk and returns what reached the sink. One block report serves all calls within a
 * test, so values from an earlier block or file can show up in later rows. Input that makes the
 * walk fail leaves inspect before its clean-up, so those tests flush, close the files and clear
 * the sink themselves.
 */
#include "voc/voice_file_reader.h"

#include <gtest/gtest.h>

#include "block_rows.h"
#include "failure_matchers.h"
#include "memory_run.h"
#include "voc_builder.h"

namespace quentar {
namespace {

using testing::headerLines;
using testing::row;
using testing::VocBuilder;

class ReaderTest : public ::testing::Test, protected testing::MemoryDisk, protected testing::MemoryConsole {
 protected:
  // The file is closed here because inspectVoiceFile leaves it open and the next call needs number
  // 1 again. The flush must come before the sink is read, or buffered output would be missing; the
  // clear keeps one call's text out of the next result.
  std::string inspect(const std::string& bytes, bool escapePressed = false, std::string_view name = "T.VOC") {
    host.addFile("/d/" + std::string(name), bytes);
    files.openBinaryFile(name, 1);
    inspectVoiceFile(console, files, report, 1, name, escapePressed);
    files.closeFile(1);
    console.flush();
    std::string out = sink.bytes();
    sink.clear();
    return out;
  }

  // Built from console and files, which the base classes supply and which therefore exist before
  // this member.
  BlockReport report{console, files};  // lives for the whole "run" of a test
};

// Time constant 131 gives 1,000,000 / (256 - 131) = 8,000 Hz. The continuation brings no rate or
// duration of its own, so its row repeats the voice block's 8,000 and 1.0 although it has half the
// bytes. The marker repeats the silence's 0.5 in the same way, while the terminator prints zeros.
TEST_F(ReaderTest, VoiceContinuationSilenceAndMarker) {
  const std::string out = inspect(VocBuilder()
                                      .header()
                                      .voice(131, 1, std::string(8000, 'a'))
                                      .continuation(std::string(4000, 'b'))
                                      .silence(4000, 131)
                                      .marker(-3)
                                      .terminator()
                                      .bytes());
  EXPECT_EQ(out, headerLines() + row(" 1", "Voice Data", "    8,002", "  1.0", " 8,000", "4-bit") +
                     "    ---> PACKED BLOCK, CANNOT CONVERT!\r\n" +
                     row(" 2", "Voice Continuation", "    4,000", "  1.0", " 8,000", "4-bit") +
                     row(" 3", "Silence", "        3", "  0.5", " 8,000", "N/A") +
                     row(" 4", "Marker", "        2", "  0.5", " 8,000", "N/A", "Marker=-3") +
                     row(" 5", "Terminator", "        0", "  0.0", "     0", "N/A"));
}

// The block numbers are a 16-bit counter: 32,767 is followed by -32,768.
TEST_F(ReaderTest, BlockNumbersWrapAfter32767) {
  VocBuilder builder;
  builder.header();
  // Markers 32,768 and 32,769 print as -32,768 and -32,767, which leaves -32,766 for the
  // terminator. A number too wide for the two-character Blk column is printed whole behind a %.
  for (int i = 0; i < 32769; ++i) builder.marker(7);
  const std::string out = inspect(builder.terminator().bytes());
  const auto marker = [](const char* number) {
    return row(number, "Marker", "        2", "  0.0", "     0", "N/A", "Marker=7");
  };
  EXPECT_NE(out.find(marker(" 9") + marker("10")), std::string::npos);
  EXPECT_NE(out.find(marker("%32766") + marker("%32767") + marker("%-32768") + marker("%-32767") +
                     row("%-32766", "Terminator", "        0", "  0.0", "     0", "N/A")),
            std::string::npos);
}

// The explicit string lengths keep the NUL bytes, which a plain literal would lose; the text's NUL
// is printed too. A count of -1 means endless, and in "Repeat-2" the sign takes the place of the
// blank. An unknown type has its first two bytes read as voice fields: 0x83 = 131 gives 8,000 Hz
// and 2 gives "2.6 bit".
TEST_F(ReaderTest, TextRepeatAndUnknownBlocks) {
  const std::string out = inspect(VocBuilder()
                                      .header()
                                      .text(std::string("Hello\0", 6))
                                      .text("")
                                      .repeat(0)
                                      .repeat(-1)
                                      .repeat(-2)
                                      .repeat(3)
                                      .endRepeat()
                                      .block(9, std::string("\x83\x02", 2) + std::string(7998, 'q'))
                                      .terminator()
                                      .bytes());
  EXPECT_EQ(out,
            headerLines() + row(" 1", "ASCII Text", "        6", "  0.0", "     0", "N/A", "Text follows:") +
                std::string("    Hello\0\r\n", 12) +
                row(" 2", "ASCII Text", "        0", "  0.0", "     0", "N/A", "Text follows:") + "    \r\n" +
                row(" 3", "Repeat", "        2", "  0.0", "     0", "N/A", "Repeat 0 times.") +
                row(" 4", "Repeat", "        2", "  0.0", "     0", "N/A", "Repeat endlessly.") +
                row(" 5", "Repeat", "        2", "  0.0", "     0", "N/A", "Repeat-2 times.") +
                row(" 6", "Repeat", "        2", "  0.0", "     0", "N/A", "Repeat 3 times.") +
                row(" 7", "End Repeat", "        0", "  0.0", "     0", "N/A") +
                row(" 8", "UNKNOWN:9", "    8,000", "  1.0", " 8,000", "2.6 bit") +
                row(" 9", "Terminator", "        0", "  0.0", "     0", "N/A"));
}

// The CR LF pair inside the text comes out as two line ends, while escape, tab and bell pass
// unchanged. Escape is reported as pressed, so no terminator row follows the text.
TEST_F(ReaderTest, TextWithControlBytesOnRedirectedOutput) {
  const std::string out =
      inspect(VocBuilder().header().text("a\r\nb\x1b[2Jc\td\x07").terminator().bytes(), true);
  EXPECT_EQ(out, headerLines() +
                     row(" 1", "ASCII Text", "       12", "  0.0", "     0", "N/A", "Text follows:") +
                     "    a\r\n\r\nb\x1b[2Jc\td\x07\r\n");
}

TEST_F(ReaderTest, EscapeEndsTheWalkAfterTheFirstBlock) {
  EXPECT_EQ(inspect(VocBuilder().header().marker(1).marker(2).terminator().bytes(), true),
            headerLines() + row(" 1", "Marker", "        2", "  0.0", "     0", "N/A", "Marker=1"));
  EXPECT_EQ(inspect(VocBuilder().header().terminator().bytes(), true),
            headerLines() + row(" 1", "Terminator", "        0", "  0.0", "     0", "N/A"));
  // A convertible first block is still converted.
  EXPECT_NE(inspect(VocBuilder().header().voice(166, 0, "ab").marker(1).bytes(), true)
                .find("Converting... 100 %Done."),
            std::string::npos);
}

// The signature must match in full: a short file, other letter case or a blank in place of the
// closing 0x1A is refused before a version line is printed.
TEST_F(ReaderTest, RejectedHeaders) {
  const std::string bogus = "Bogus header, not a .VOC file.\r\n";
  EXPECT_EQ(inspect(""), bogus);
  EXPECT_EQ(inspect("Creative Voice"), bogus);
  EXPECT_EQ(inspect(std::string("creative voice file\x1a", 20) + std::string(6, '\0')), bogus);
  EXPECT_EQ(inspect(std::string("Creative Voice File ", 20) + std::string(6, '\0')), bogus);
  EXPECT_EQ(host.content("/d/T.VOC"), std::string("Creative Voice File ", 20) + std::string(6, '\0'));
}

// The bytes "rea" make the length 0x616572 = 6,382,962, and "t" = 116 gives 1,000,000 / 140 =
// 7,143 Hz. The duration, about 893.597 seconds, is cut to 893.5, not rounded. The next block lies
// past the end of the file, where zeros read as a terminator.
TEST_F(ReaderTest, FileOfJustTheSignature) {
  // Offset 0: the walk takes the signature's "C" as a block of type 67.
  EXPECT_EQ(inspect("Creative Voice File\x1a"),
            headerLines("0.0", " 0 ") + row(" 1", "UNKNOWN:67", "6,382,962", "893.5", " 7,143", "Unknown!") +
                row(" 2", "Terminator", "        0", "  0.0", "     0", "N/A"));
}

// Time constant 0 gives 1,000,000 / 256 = 3,906 Hz and 4 gives 1,000,000 / 252 = 3,968 Hz, which
// the marker's row then repeats.
TEST_F(ReaderTest, ChainEndsWithoutTerminatorAndShortFields) {
  // Type 1 with L = 0 takes its fields from the next block; the walk still goes on there.
  EXPECT_EQ(
      inspect(VocBuilder().header(26, 0x0105).voice(0, 0, "").blockWithLength(1, 0, "").marker(4).bytes()),
      headerLines("1.5") + row(" 1", "Voice Data", "        2", "  0.0", " 3,906", "Raw 8-bit") +
          "    ---> Converting... 100 %Done.\r\n" +
          // time constant 4 (the marker's type) and pack byte 2 (its length's first byte)
          row(" 2", "Voice Data", "        0", "  0.0", " 3,968", "2.6 bit") +
          "    ---> PACKED BLOCK, CANNOT CONVERT!\r\n" +
          row(" 3", "Marker", "        2", "  0.0", " 3,968", "N/A", "Marker=4") +
          row(" 4", "Terminator", "        0", "  0.0", "     0", "N/A"));
}

// Positions count from 1, so the first block stands at offset + 1: -1 leads to position 0, and
// 32,767 + 1 exceeds a signed 16-bit value. The failure comes after the offset line but before the
// table heading.
TEST_F(ReaderTest, OffsetFrom7FFFhIsABadRecordNumber) {
  for (std::int16_t offset : {std::int16_t{0x7FFF}, std::int16_t{-1}}) {
    EXPECT_FAILURE(inspect(VocBuilder().header(offset).terminator().bytes()), kBadRecordNumber);
    console.flush();
    EXPECT_EQ(sink.bytes(), "Version:1.10\r\nOffset to 1st data block:" +
                                std::string(offset < 0 ? "-1 " : " 32767 ") + "\r\n");
    files.closeAllFiles();
    sink.clear();
  }
}

// 32,767 is the largest text length that works. One byte more fails once the heading is out, so
// the output holds no row for the block.
TEST_F(ReaderTest, TextBlockAbove32767BytesOverflowsBeforeItsRow) {
  EXPECT_FAILURE(inspect(VocBuilder().header().text(std::string(32768, 't')).terminator().bytes()),
                 kOverflow);
  console.flush();
  EXPECT_EQ(sink.bytes(), headerLines());
  files.closeAllFiles();
  sink.clear();
  const std::string longest =
      inspect(VocBuilder().header().text(std::string(32767, 't')).terminator().bytes());
  EXPECT_NE(longest.find("    " + std::string(32767, 't') + "\r\n"), std::string::npos);
}

}  // namespace
}  // namespace quentar
