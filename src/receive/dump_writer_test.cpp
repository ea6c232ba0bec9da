/*
 * Runs the dump writer on real files in a temporary directory and compares the bytes and the names
 * left behind. FullDisk plays a disk that runs out of room, so that a write fails at a chosen byte
 * count.
 */
#include "receive/dump_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "temp_dir.h"

namespace quentar::receive {
namespace {

namespace fs = std::filesystem;

// 21 bytes that tell of 40 words of 16 bits, with the loop's end at 40 too.
Header header() { return Header{0xF0, 0x7E, 0, 1, 0, 0, 16, 1, 0, 0, 40, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0xF7}; }
Packet packet() {
  Packet p{};
  p.fill(0x11);
  return p;
}
std::string bytesOf(const Header& h, int packets) {
  std::string out(h.begin(), h.end());
  const Packet p = packet();
  for (int i = 0; i < packets; ++i) out += std::string(p.begin(), p.end());
  return out;
}

// The names in the directory: nothing but what should stand there.
std::vector<std::string> names(const testing::TempDir& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    out.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted to be comparable. Hidden
  // files are listed as well, so a temporary file left behind would show.
  std::sort(out.begin(), out.end());
  return out;
}

// A disk that fills after so many bytes.
class FullDisk : public PosixDumpDisk {
 public:
  explicit FullDisk(std::size_t room) : room_(room) {}
  int append(int fd, const std::uint8_t* bytes, std::size_t size) override {
    // Refuses the whole piece and writes none of it, where a real disk may take a part first.
    if (size > room_) return ENOSPC;
    room_ -= size;
    return PosixDumpDisk::append(fd, bytes, size);
  }

 private:
  std::size_t room_;
};

TEST(DumpWriter, TheFileAppearsOnlyWhenComplete) {
  testing::TempDir dir;
  PosixDumpDisk disk;
  ASSERT_EQ(disk.openDirectory(dir.path()), 0);
  DumpWriter writer(disk, "S00001.SDS", false);
  ASSERT_EQ(writer.begin(header()), 0);
  ASSERT_EQ(writer.append(packet()), 0);
  EXPECT_FALSE(dir.exists("S00001.SDS"));
  ASSERT_EQ(writer.complete(), 0);
  EXPECT_EQ(dir.read("S00001.SDS"), bytesOf(header(), 1));
  EXPECT_EQ(names(dir), std::vector<std::string>{"S00001.SDS"});
}

TEST(DumpWriter, WhatIsNotCompleteLeavesNothing) {
  // With 10 bytes the header's 21 are refused inside begin. With 153 the header and one packet of
  // 127 fit, 5 bytes are left and the second packet fails. With 1 << 20 everything fits, and
  // abandon alone has to clear up.
  for (const std::size_t room : {std::size_t{10}, std::size_t{21 + 127 + 5}, std::size_t{1 << 20}}) {
    testing::TempDir dir;
    FullDisk disk(room);
    ASSERT_EQ(disk.openDirectory(dir.path()), 0);
    {
      DumpWriter writer(disk, "S00001.SDS", false);
      const int begun = writer.begin(header());
      if (begun == 0) {
        EXPECT_EQ(writer.append(packet()), 0);
        EXPECT_EQ(writer.append(packet()), room > 1000 ? 0 : ENOSPC);
        writer.abandon();
      } else {
        EXPECT_EQ(begun, ENOSPC);
      }
    }
    EXPECT_TRUE(names(dir).empty()) << room;
  }
}

// An existing name is replaced only where allowed, and a link standing
// there is replaced, never written through.
TEST(DumpWriter, ANameIsReplacedOnlyWithForceAndNeverThroughALink) {
  for (const bool link : {false, true}) {
    testing::TempDir dir;
    dir.write("other", "keep me");
    if (link)
      fs::create_symlink(dir / "other", dir / "S00001.SDS");
    else
      dir.write("S00001.SDS", "older");
    PosixDumpDisk disk;
    ASSERT_EQ(disk.openDirectory(dir.path()), 0);
    EXPECT_TRUE(disk.exists("S00001.SDS"));
    // The first writer is refused with EEXIST and its destructor removes its temporary file; the
    // second takes the name, whether a file or a link stood there.
    for (const bool replace : {false, true}) {
      DumpWriter writer(disk, "S00001.SDS", replace);
      ASSERT_EQ(writer.begin(header()), 0);
      EXPECT_EQ(writer.complete(), replace ? 0 : EEXIST);
    }
    EXPECT_EQ(dir.read("other"), "keep me");
    EXPECT_FALSE(fs::is_symlink(dir / "S00001.SDS"));
    EXPECT_EQ(dir.read("S00001.SDS"), bytesOf(header(), 0));
    EXPECT_EQ(names(dir), (std::vector<std::string>{"S00001.SDS", "other"}));
  }
}

TEST(DumpWriter, AKeptPartHasItsNewHeader) {
  testing::TempDir dir;
  PosixDumpDisk disk;
  ASSERT_EQ(disk.openDirectory(dir.path()), 0);
  DumpWriter writer(disk, "S00002.SDS", false);
  ASSERT_EQ(writer.begin(header()), 0);
  ASSERT_EQ(writer.append(packet()), 0);
  Header cut = header();
  // Bytes 10 and 16 are the low seven bits of the length and of the loop's end: both go from 40 to
  // 20, while the packet behind the header has to stay as it was.
  cut[10] = cut[16] = 20;
  ASSERT_EQ(writer.keepPartial(cut), 0);
  EXPECT_EQ(dir.read("S00002.SDS"), bytesOf(cut, 1));
}

}  // namespace
}  // namespace quentar::receive
