#include "sds/convert_voice_block.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>

#include "console/redirected_output.h"
#include "expected_output.h"
#include "failure_matchers.h"
#include "memory_run.h"
#include "run_program.h"
#include "sds/sds_format.h"
#include "temp_dir.h"
#include "voc_builder.h"

namespace quentar {
namespace {

using testing::VocBuilder;

// The header and stream that a block must give, from the closed forms of the
// encodings, computed independently of the converter.
std::string expectedHeader(std::uint32_t length, int rate) {
  auto groups = [](std::uint32_t x) {
    return std::string{static_cast<char>(x & 0x7F), static_cast<char>((x >> 7) & 0x7F),
                       static_cast<char>((x >> 14) & 0x7F)};
  };
  const auto period = static_cast<std::uint32_t>(std::nearbyint(static_cast<float>(1e9 / rate)));
  return std::string("\xF0\x7E\x00\x01\x00\x00\x10", 7) + groups(period) + groups(length) +
         std::string(3, '\0') + groups(length) + std::string("\x00\xF7", 2);
}

std::string expectedStream(const std::string& samplesAndAfter, std::uint32_t length, int rate) {
  std::string out = expectedHeader(length, rate);
  const std::uint32_t packets = (length + 39) / 40;
  for (std::uint32_t k = 0; k < packets; ++k) {
    const auto number = static_cast<unsigned char>(k % 128);
    std::string packet = std::string("\xF0\x7E\x00\x02", 4) + static_cast<char>(number);
    unsigned char checksum = 0x7E ^ 0x02 ^ number;
    for (std::uint32_t i = 0; i < 40; ++i) {
      const std::size_t at = k * 40 + i;
      const auto s = static_cast<unsigned char>(at < samplesAndAfter.size() ? samplesAndAfter[at] : 0);
      const unsigned char three[3] = {static_cast<unsigned char>(s >> 1), static_cast<unsigned char>((s & 1) << 6), 0};
      for (unsigned char b : three) {
        packet += static_cast<char>(b);
        checksum ^= b;
      }
    }
    packet += static_cast<char>(checksum);
    packet += '\xF7';
    out += packet;
  }
  return out;
}

std::string someSamples(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char>((i * 37 + 11) & 0xFF);
  return out;
}

TEST(PacketCount, FromTheBlockLength) {
  const std::pair<float, int> cases[] = {{0, 0},   {1, 1},    {40, 1},       {41, 2},
                                         {80, 2}, {1002, 26}, {1310680, 32767}};
  for (const auto& [length, count] : cases) {
    float quotient = 0;
    EXPECT_EQ(packetCount(length, quotient), count) << length;
    EXPECT_EQ(quotient, static_cast<float>(count));
  }
  float quotient = 0;
  EXPECT_FAILURE(packetCount(1310681, quotient), kOverflow);
}

TEST(Progress, Sequences) {
  auto sequence = [](int count) {
    std::vector<float> out;
    for (int k = 1; k <= count; ++k) out.push_back(progressPercent(k, static_cast<float>(count)));
    return out;
  };
  EXPECT_EQ(sequence(1), std::vector<float>{100});
  EXPECT_EQ(sequence(3), (std::vector<float>{33, 66, 100}));
  const std::vector<float> many = sequence(200);
  EXPECT_EQ(many.front(), 0);
  EXPECT_EQ(many[1], 1);
  EXPECT_EQ(many.back(), 100);
  // In single precision 53 / 100 times 100 falls just below 53.
  EXPECT_EQ(progressPercent(53, 100), 52);
}

class ConversionTest : public ::testing::Test {
 protected:
  // Runs the program on the voice files already in `dir`, one key each.
  testing::ProgramRun run(const std::string& spec) { return testing::runQuentar(dir.path(), {spec}); }

  testing::TempDir dir;
};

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
    progress += " " + std::to_string(static_cast<int>(std::floor(static_cast<float>(k) / 26.0f * 100.0f))) + " %";
  }
  const std::string row = " 1  Voice Data              1,002   0.0 11,111   Raw 8-bit \r\n";
  // On a redirected output the progress texts follow one another and start
  // new lines where they no longer fit.
  const std::string head = "    ---> Converting...";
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
  const struct {
    std::uint32_t length;
    const char* failure;
  } cases[] = {
      {1310681, "Overflow"},                // more packets than a counter holds
      {4194303, "Overflow"},
      {4194304, "Illegal function call"},  // beyond the header's 21 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    dir.write("OLD.VOC", VocBuilder().header().blockWithLength(1, c.length, std::string("\x83\x00", 2)).bytes());
    dir.write("OLD.SDS", "an older stream, kept since nothing replaces it");
    dir.write("NEW.VOC", VocBuilder().header().blockWithLength(1, c.length, std::string("\x83\x00", 2)).bytes());
    std::filesystem::remove(dir.path() / "NEW.SDS");
    for (const char* name : {"old", "new"}) {
      const auto result = run(name);
      EXPECT_EQ(result.status, 255);
      EXPECT_NE(result.output.find(std::string("    ---> Converting...\r\n") + c.failure + " in module QUENTAR"),
                std::string::npos)
          << result.output;
    }
    EXPECT_EQ(dir.read("OLD.SDS"), "an older stream, kept since nothing replaces it");
    EXPECT_EQ(dir.read("NEW.SDS"), "");
  }
}

TEST_F(ConversionTest, ExistingLongerOutputIsReplacedWhole) {
  dir.write("A.VOC", VocBuilder().header().voice(131, 0, "abc").terminator().bytes());
  dir.write("A.SDS", std::string(5000, 'x'));
  ASSERT_EQ(run("a").status, 0);
  EXPECT_EQ(dir.read("A.SDS"), expectedStream(std::string("abc\0", 4), 5, 8000));
}

TEST_F(ConversionTest, VoiceFileNamedSdsIsNeverWrittenOver) {
  const std::string voice = VocBuilder().header().voice(131, 0, "abc").terminator().bytes();
  dir.write("X.SDS", voice);
  const auto result = run("x.sds");
  EXPECT_EQ(result.status, 255);
  EXPECT_NE(result.output.find("File already open in module QUENTAR"), std::string::npos) << result.output;
  EXPECT_EQ(dir.read("X.SDS"), voice);
}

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

// One conversion on a host held in memory: the voice file T.VOC holds a
// block of `samples`, the output T.SDS may already exist.
class SeamConversionTest : public ::testing::Test,
                           protected testing::MemoryDisk,
                           protected testing::MemoryConsole {
 protected:
  // Converts and gives what the console shows; a failure is rethrown after
  // the console is flushed.
  std::string convert(const std::string& samples) {
    host.addFile("/d/T.VOC", samples);
    files.openBinaryFile("T.VOC", 1);
    console.printText("    ---> Converting...", kContinueLine);
    bool converted = false;
    try {
      convertVoiceBlock(console, files, 1, "T.VOC", static_cast<float>(samples.size()), 8000, converted);
    } catch (const Failure&) {
      console.flush();
      files.closeAllFiles();
      throw;
    }
    console.flush();
    files.closeAllFiles();
    return sink.bytes();
  }

  // The console at the start of a line again, with nothing shown.
  void startOver() {
    console.printText("", kEndLine);
    console.flush();
    sink.clear();
  }

};

TEST_F(SeamConversionTest, AnErrorAtCloseIsNoSuccess) {
  const struct {
    int error;
    int failure;
  } cases[] = {{EIO, kDeviceIoError}, {ENOSPC, kDiskFull}, {EDQUOT, kDiskFull}};
  for (const auto& c : cases) {
    host.addFile("/d/T.SDS", "");  // no creation: the dump's own close is the next one
    host.failCall(testing::HostCall::close, c.error);
    EXPECT_FAILURE(convert(someSamples(80)), c.failure);
    EXPECT_EQ(sink.bytes().find("Done."), std::string::npos) << sink.bytes();
    startOver();
  }
}

TEST_F(SeamConversionTest, AReadOnlyDiskIsWriteProtectedAReadOnlyFileIsNot) {
  host.addFile("/d/T.SDS", "older");
  // The writable opens refused as on a read-only file system.
  host.failCall(testing::HostCall::open, EROFS, 2);
  host.failCall(testing::HostCall::open, EROFS, 3);
  EXPECT_FAILURE(convert(someSamples(80)), kPermissionDenied);
  EXPECT_EQ(host.content("/d/T.SDS"), "older");

  host.makeReadOnly("/d/T.SDS");
  EXPECT_FAILURE(convert(someSamples(80)), kPathFileAccessError);
  EXPECT_EQ(host.content("/d/T.SDS"), "older");
}

TEST_F(SeamConversionTest, LinksAreReplacedNeverWrittenThrough) {
  host.addFile("/d/OTHER.VOC", "another voice file");
  host.addSymbolicLink("/d/T.SDS", "OTHER.VOC");
  convert(someSamples(40));
  EXPECT_EQ(host.content("/d/OTHER.VOC"), "another voice file");
  EXPECT_EQ(host.content("/d/T.SDS"), expectedStream(someSamples(40), 40, 8000));

  host.addFile("/d/KEEP.DAT", "kept");
  host.addHardLink("/d/U.SDS", "/d/KEEP.DAT");
  host.addFile("/d/U.VOC", someSamples(40));
  files.openBinaryFile("U.VOC", 1);
  bool converted = false;
  convertVoiceBlock(console, files, 1, "U.VOC", 40, 8000, converted);
  EXPECT_EQ(host.content("/d/KEEP.DAT"), "kept");
  EXPECT_EQ(host.content("/d/U.SDS"), expectedStream(someSamples(40), 40, 8000));
}

// What a conversion of `count` packets shows on a redirected console after
// "    ---> Converting..." when packets 1 to `shown` went to the disk whole:
// each progress text in turn, on a new line where it no longer fits.
std::string progressOf(int count, int shown) {
  std::string out = "    ---> Converting...";
  int column = static_cast<int>(out.size()) + 1;
  const auto print = [&](const std::string& item) {
    if (static_cast<int>(item.size()) > 80 - column + 1 && column != 1) {
      out += "\r\n";
      column = 1;
    }
    out += item;
    column += static_cast<int>(item.size());
  };
  for (int k = 1; k <= shown; ++k) {
    const float percent = std::floor(static_cast<float>(k) / static_cast<float>(count) * 100.0f);
    print(" " + std::to_string(static_cast<int>(percent)) + " ");
    print("%");
  }
  return out;
}

// 1,100 packets: more than two batches of writes.
constexpr int kPackets = 1100;
constexpr std::size_t kStreamSize = 21 + 127 * kPackets;

class BatchedConversionTest : public SeamConversionTest {
 protected:
  const std::string samples = someSamples(40 * kPackets);
  const std::string stream = expectedStream(samples, 40 * kPackets, 8000);
};

TEST_F(BatchedConversionTest, ADiskThatFillsUpKeepsWhatPacketByPacketWould) {
  const std::size_t cases[] = {
      10,                       // inside the header
      21 + 127 * 516,           // at the end of a batch of writes
      21 + 127 * 600,           // at a packet's end inside a batch
      21 + 127 * 700 + 50,      // inside a packet
      kStreamSize - 5,          // inside the last packet
  };
  for (const std::size_t room : cases) {
    SCOPED_TRACE(room);
    host.addFile("/d/T.SDS", "");
    host.limitSpace(samples.size() + room);  // the voice file takes its share
    EXPECT_FAILURE(convert(samples), kDiskFull);
    EXPECT_TRUE(host.content("/d/T.SDS") == stream.substr(0, room));
    const int whole = room < 21 ? 0 : static_cast<int>((room - 21) / 127);
    EXPECT_EQ(sink.bytes(), progressOf(kPackets, whole));
    startOver();
  }
}

TEST_F(BatchedConversionTest, ADiskThatHoldsTheStreamExactlyConvertsIt) {
  host.limitSpace(samples.size() + kStreamSize);
  EXPECT_EQ(convert(samples), progressOf(kPackets, kPackets) + "Done.\r\n");
  EXPECT_TRUE(host.content("/d/T.SDS") == stream);
}

TEST_F(BatchedConversionTest, InterruptedWritesLoseNothing) {
  host.failCall(testing::HostCall::write, EINTR, 2);
  host.shortWrite(1000, 3);
  EXPECT_EQ(convert(samples), progressOf(kPackets, kPackets) + "Done.\r\n");
  EXPECT_TRUE(host.content("/d/T.SDS") == stream);
}

TEST_F(BatchedConversionTest, AByteThatCannotBeWritten) {
  for (const std::size_t bad : {std::size_t{5}, std::size_t{21 + 127 * 800 + 3}}) {
    SCOPED_TRACE(bad);
    host.addFile("/d/T.SDS", "");
    host.failAtOffset(testing::HostCall::write, static_cast<std::int64_t>(bad), EIO);
    EXPECT_FAILURE(convert(samples), kDeviceIoError);
    EXPECT_TRUE(host.content("/d/T.SDS") == stream.substr(0, bad));
    EXPECT_EQ(sink.bytes(), progressOf(kPackets, bad < 21 ? 0 : static_cast<int>((bad - 21) / 127)));
    startOver();
  }
}

TEST_F(BatchedConversionTest, ASampleThatCannotBeReadEndsTheConversionAtItsPacket) {
  for (const int packet : {1, 300, 517, kPackets}) {
    SCOPED_TRACE(packet);
    host.addFile("/d/T.SDS", "");
    // A byte of the packet's samples: packets 1 to packet - 1 are written.
    host.failAtOffset(testing::HostCall::read, 40 * (packet - 1) + 7, EIO);
    EXPECT_FAILURE(convert(samples), kDeviceIoError);
    EXPECT_TRUE(host.content("/d/T.SDS") == stream.substr(0, 21 + 127 * static_cast<std::size_t>(packet - 1)));
    EXPECT_EQ(sink.bytes(), progressOf(kPackets, packet - 1));
    startOver();
  }
}

// A dump takes the host name of its voice file's base, never the file an
// alias of the same letters names.
TEST(DumpNames, ADumpIsNamedAfterItsVoiceFile) {
  const struct {
    const char* voice;  // made after the "soundfile z.sds" already there
    const char* dos;
    const char* dump;
  } cases[] = {
      {"soundfile b.voc", "SOUNDF~2.VOC", "soundfile b.sds"},
      {"My Old Sound.VOC", "MYOLDS~1.VOC", "My Old Sound.SDS"},
      {"bird.voc", "BIRD.VOC", "BIRD.SDS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.voice);
    testing::MemoryDisk disk;
    testing::MemoryConsole screen;
    disk.host.addFile("/d/soundfile z.sds", "unrelated");
    disk.host.addFile(std::string("/d/") + c.voice, someSamples(80));
    disk.files.openBinaryFile(c.dos, 1);
    bool converted = false;
    convertVoiceBlock(screen.console, disk.files, 1, c.dos, 80, 8000, converted);
    disk.files.closeAllFiles();
    EXPECT_EQ(disk.host.content("/d/soundfile z.sds"), "unrelated");
    EXPECT_EQ(disk.host.content(std::string("/d/") + c.dump), expectedStream(someSamples(80), 80, 8000));
    // The new file shows under the name it was made with, in this run and the next.
    const std::string dosDump = sdsFileName(c.dos);
    EXPECT_EQ(disk.view.lookUp(disk.view.expand(dosDump)).path, std::string("/d/") + c.dump);
    DosFileSystem next(disk.host, "/d", "/d");
    EXPECT_EQ(next.lookUp(next.expand(dosDump)).path, std::string("/d/") + c.dump);
  }
}

// A long block is read in pieces of 64 KiB, not of 4 KiB.
TEST_F(SeamConversionTest, ALongBlockIsReadInLargePieces) {
  const int reads = host.calls(testing::HostCall::read);
  convert(someSamples(655360));
  EXPECT_LE(host.calls(testing::HostCall::read) - reads, 655360 / 65536 + 8);
}

}  // namespace
}  // namespace quentar
