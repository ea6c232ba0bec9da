#include "send/dump_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "dump_builder.h"
#include "temp_dir.h"

namespace quentar::send {
namespace {

using Bytes = std::string;

Bytes dumpOf(std::size_t packets) { return testing::wholeDump(packets); }

TEST(DumpFile, AFileThatIsNoDumpIsRefusedWithThePlace) {
  const Bytes good = dumpOf(130);
  const auto changed = [&](std::size_t at, char byte) {
    Bytes bytes = good;
    bytes[at] = byte;
    return bytes;
  };
  // The header's word count and loop end set to `words`.
  const auto claiming = [](Bytes bytes, std::uint32_t words) {
    for (const std::size_t at : {std::size_t{10}, std::size_t{16}}) {
      for (std::size_t i = 0; i < 3; ++i) bytes[at + i] = static_cast<char>((words >> (7 * i)) & 0x7F);
    }
    return bytes;
  };
  const std::size_t wholeFile = static_cast<std::size_t>(-1);
  const struct {
    Bytes bytes;
    std::size_t packets;  // of a dump
    std::optional<std::size_t> at;  // where a refused one goes wrong (wholeFile: no one byte)
    const char* what = nullptr;
  } cases[] = {
      // Headers a sampler refuses, and packets that are not those the length asks for.
      {changed(6, '('), 0, 6, "a word of 40 bits"},
      {changed(7, '\0').replace(8, 2, std::string(2, '\0')), 0, 7, "a sample period of 0"},
      {changed(19, ''), 0, 19, "a loop of type 5"},
      {claiming(good, 130 * 40).replace(18, 1, "\x01"), 0, 13, nullptr},  // the loop past the end
      {claiming(good, 25000 * 40), 0, wholeFile, "it holds 130 of its 25,000 packets"},
      {claiming(dumpOf(0), 40), 0, wholeFile, "it holds 0 of its 1 packet"},
      {claiming(good, 129 * 40), 0, wholeFile, "it holds 130 of its 129 packets"},
      {claiming(good, 130 * 40 - 1), 130, std::nullopt},  // the last packet not full
      {good, 130, std::nullopt},
      {dumpOf(0), 0, std::nullopt},  // a header alone
      {"RIFF....WAVE", 0, 0},  // no dump at all
      {good.substr(0, 15), 0, 15},  // the header cut short
      {changed(20, '\x00'), 0, 20},  // the header does not end
      {changed(21 + 127 * 3 + 125, '\x11'), 0, 21 + 127 * 3 + 125},  // a wrong checksum
      {changed(21 + 127 * 5 + 4, '\x07'), 0, 21 + 127 * 5 + 4},  // a packet out of order
      {changed(21 + 127 * 2 + 2, '\x01'), 0, 21 + 127 * 2 + 2},  // another channel
      {changed(21 + 127 * 7 + 40, '\x90'), 0, 21 + 127 * 7 + 40},  // a status byte inside
      {good.substr(0, 21 + 127 * 4 + 60), 0, 21 + 127 * 4 + 60},  // the last packet cut short
      {good + "\xF0", 0, good.size() + 1},
      // After the last packet: a name (with a tag or none) and loops, and
      // nothing else.
      {good + testing::nameBytes(0, "KICK 808") + testing::loopBytes(0, 1, 0, 10, 20) +
           testing::loopBytes(0, 2, 1, 30, 4000),
       130, std::nullopt},
      {good + testing::nameBytes(3, "Pad", "en-GB"), 130, std::nullopt},
      {good + testing::nameBytes(0, "A") + std::string("\xF0\x7E\x00\x05\x09\x00\x00\xF7", 8), 0,
       good.size() + 11, "no data packet"},
      {good + testing::loopBytes(0, 1, 0, 10, 20).substr(0, 12), 0, good.size()},  // cut short
      {good + testing::nameBytes(0, "A") + dumpOf(0), 0, good.size() + 11},
      {claiming(good, 131 * 40) + testing::nameBytes(0, "A"), 0, good.size()},  // a packet missing
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    dir.write("D.SDS", c.bytes);
    std::string opened;
    PosixDumpSource source;
    DumpFile file(source, dir / "D.SDS", opened);
    ASSERT_EQ(opened, "");
    std::size_t packets = 0;
    int error = 0;
    const volatile std::sig_atomic_t running = 0;
    const auto problem = file.check(packets, error, running);
    EXPECT_EQ(error, 0);
    if (c.at) {
      ASSERT_TRUE(problem.has_value()) << *c.at;
      if (*c.at == wholeFile) {
        EXPECT_FALSE(problem->atByte);
      } else {
        EXPECT_EQ(problem->position, *c.at) << problem->what;
      }
      if (c.what) {
        EXPECT_EQ(problem->what, c.what);
      }
    } else {
      EXPECT_FALSE(problem.has_value()) << problem->what;
      EXPECT_EQ(packets, c.packets);
    }
  }
}

// What follows the packets is kept from the check, message by message;
// dumps of 8, 16 and 24 bits are dumps alike.
TEST(DumpFile, ANameAndLoopsAfterThePacketsAreKept) {
  const struct {
    Bytes dump;
    std::size_t packets;
  } cases[] = {{testing::dumpOfWords(8, 600), 10},
               {testing::dumpOfWords(16, 401), 11},
               {testing::dumpOfWords(24, 29), 1}};
  for (const auto& c : cases) {
    const Bytes name = testing::nameBytes(0, "KICK 808");
    const Bytes loop = testing::loopBytes(0, 1, 0x01, 0, 7);
    testing::TempDir dir;
    dir.write("D.SDS", c.dump + name + loop);
    std::string opened;
    PosixDumpSource source;
    DumpFile file(source, dir / "D.SDS", opened);
    std::size_t packets = 0;
    int error = 0;
    const volatile std::sig_atomic_t running = 0;
    const auto problem = file.check(packets, error, running);
    ASSERT_FALSE(problem) << problem->what;
    EXPECT_EQ(packets, c.packets);
    ASSERT_EQ(file.extensions().size(), 2u);
    EXPECT_EQ(Bytes(file.extensions()[0].begin(), file.extensions()[0].end()), name);
    EXPECT_EQ(Bytes(file.extensions()[1].begin(), file.extensions()[1].end()), loop);
  }
}

// The host's files, with a read that fails from a chosen offset on.
class FailingSource : public PosixDumpSource {
 public:
  std::uint64_t failFrom = static_cast<std::uint64_t>(-1);
  int readAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset, std::size_t& got) override {
    if (offset + size > failFrom) return EIO;
    return PosixDumpSource::readAt(fd, into, size, offset, got);
  }
};

// A read that fails is the file's error, in the check and while sending.
TEST(DumpFile, AReadErrorIsTheFilesError) {
  testing::TempDir dir;
  dir.write("D.SDS", dumpOf(10));
  FailingSource source;
  std::string problem;
  DumpFile file(source, dir / "D.SDS", problem);
  ASSERT_EQ(problem, "");
  source.failFrom = 21 + 127 * 4 + 30;
  std::size_t packets = 0;
  int error = 0;
  const volatile std::sig_atomic_t running = 0;
  EXPECT_FALSE(file.check(packets, error, running).has_value());
  EXPECT_EQ(error, EIO);
  source.failFrom = static_cast<std::uint64_t>(-1);
  ASSERT_FALSE(file.check(packets, error, running).has_value());
  ASSERT_EQ(error, 0);
  Header header{};
  EXPECT_EQ(file.readHeader(header, error), DumpFile::Read::ok);
  Packet packet{};
  EXPECT_EQ(file.readPacket(packet, 0, error), DumpFile::Read::ok);
  source.failFrom = 21 + 127 * 2;
  EXPECT_EQ(file.readPacket(packet, 1, error), DumpFile::Read::ok);
  EXPECT_EQ(file.readPacket(packet, 2, error), DumpFile::Read::failed);
  EXPECT_EQ(error, EIO);
}

// A stop while a file is checked ends the check: the file is never begun.
TEST(DumpFile, AStopEndsTheCheck) {
  testing::TempDir dir;
  dir.write("D.SDS", dumpOf(500));
  std::string problem;
  PosixDumpSource source;
  DumpFile file(source, dir / "D.SDS", problem);
  std::size_t packets = 99;
  int error = 0;
  const volatile std::sig_atomic_t stopped = SIGINT;
  EXPECT_FALSE(file.check(packets, error, stopped).has_value());
  EXPECT_EQ(packets, 0u);
}

// Only a regular file is read; a FIFO does not hold the run up.
TEST(DumpFile, WhatIsNoFileIsRefused) {
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "F.SDS").c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* problem;
  } cases[] = {{"/nonexistent/D.SDS", "No such file or directory"},
               {dir / "F.SDS", "not a regular file"},
               {dir.path().string(), "a directory, not a dump file"}};
  for (const auto& c : cases) {
    std::string problem;
    PosixDumpSource source;
    DumpFile file(source, c.path, problem);
    EXPECT_EQ(problem, c.problem);
  }
}

// The header as sent: loops off, set, of another kind; the file's own
// bytes where nothing is asked; loops that do not fit the sample refused.
TEST(DumpFile, TheLoopIsRewrittenInTheHeader) {
  const std::string dump = testing::sampleDump(0);
  Header own{};
  std::copy(dump.begin(), dump.begin() + 21, own.begin());  // length 5557, loop 0 to 5557, forward
  const auto loop = [](std::optional<std::uint8_t> type, std::optional<std::uint32_t> start,
                       std::optional<std::uint32_t> end) {
    Rewrite r;
    r.loopType = type;
    r.loopStart = start;
    r.loopEnd = end;
    return r;
  };
  const struct {
    Rewrite rewrite;
    std::string tail;  // bytes 13 to 20 as sent
    bool fits;
  } cases[] = {
      {Rewrite{}, std::string("\x00\x00\x00\x35\x2B\x00\x00\xF7", 8), true},
      {loop(0x7F, {}, {}), std::string("\x00\x00\x00\x35\x2B\x00\x7F\xF7", 8), true},
      {loop(0x00, 200, 5557), std::string("\x48\x01\x00\x35\x2B\x00\x00\xF7", 8), true},
      {loop(0x01, 0, 129), std::string("\x00\x00\x00\x01\x01\x00\x01\xF7", 8), true},
      {loop(0x00, 0, 5558), "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rewriteProblem(own, c.rewrite).has_value(), !c.fits);
    if (!c.fits) continue;
    Header header = own;
    rewriteHeader(header, c.rewrite);
    EXPECT_EQ(std::string(header.begin() + 13, header.end()), c.tail);
    EXPECT_EQ(std::string(header.begin(), header.begin() + 13), dump.substr(0, 13));
  }
}

}  // namespace
}  // namespace quentar::send
