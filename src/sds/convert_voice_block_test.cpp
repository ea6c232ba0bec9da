#include "sds/convert_voice_block.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "expected_output.h"
#include "failure_matchers.h"
#include "memory_run.h"
#include "sds/sds_format.h"
#include "values/number_text.h"

namespace quentar {
namespace {

using testing::expectedHeader;
using testing::expectedStream;
using testing::someSamples;

TEST(PacketCount, FromTheBlockLength) {
  const std::pair<float, int> cases[] = {{0, 0},  {1, 1},     {40, 1},         {41, 2},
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

// The texts made once for the run are the number items' own.
TEST(Progress, PercentTextsAreTheNumberItemsTexts) {
  for (int percent = 0; percent <= 100; ++percent) {
    EXPECT_EQ(percentText(static_cast<float>(percent)), numberText(static_cast<float>(percent)) + ' ');
  }
  for (const float other : {-1.0f, 100.5f, 101.0f, 0.25f}) EXPECT_EQ(percentText(other), "") << other;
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
      10,  // inside the header
      21 + 127 * 516,  // at the end of a batch of writes
      21 + 127 * 600,  // at a packet's end inside a batch
      21 + 127 * 700 + 50,  // inside a packet
      kStreamSize - 5,  // inside the last packet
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
    EXPECT_TRUE(host.content("/d/T.SDS") ==
                stream.substr(0, 21 + 127 * static_cast<std::size_t>(packet - 1)));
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

// The dump of an aliased voice file is made from the voice file's host name,
// whatever another program saved meanwhile or stood there already under
// the letters of its alias; those files keep their bytes.
TEST(DumpNames, NeverFoundByTheDosNameOfItsAlias) {
  const struct {
    const char* what;
    const char* other;  // another file, with "other" in it
    bool meanwhile;  // saved after the directory was read, before the conversion
  } cases[] = {
      {"saved during the run", "mysoundtrack.sds", true},
      {"a valid name of the alias's letters", "mysoun~1.sds", false},
      {"the voice file's base in other letter case", "MY SOUND.SDS", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::MemoryDisk disk;
    testing::MemoryConsole screen;
    disk.host.addFile("/d/My Sound.voc", someSamples(80));
    if (!c.meanwhile) disk.host.addFile(std::string("/d/") + c.other, "other");
    disk.files.openVoiceFile("MYSOUN~1.VOC", 1);
    if (c.meanwhile) disk.host.addFile(std::string("/d/") + c.other, "other");
    bool converted = false;
    convertVoiceBlock(screen.console, disk.files, 1, "MYSOUN~1.VOC", 80, 8000, converted);
    disk.files.closeAllFiles();
    EXPECT_EQ(disk.host.content(std::string("/d/") + c.other), "other");
    EXPECT_EQ(disk.host.content("/d/My Sound.sds"), expectedStream(someSamples(80), 80, 8000));
    // The newcomer never takes the alias base of "My Sound", whatever its extension.
    if (c.meanwhile) {
      const auto newcomer = disk.view.lookUp(disk.view.expand("MYSOUN~1.SDS"));
      EXPECT_EQ(newcomer.path, "/d/My Sound.sds");
    }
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
