/*
 * Runs PosixHostFiles on real files while the directory the process stands in is renamed. A guard
 * enters that directory and leaves it again, and a helper reads a file back as text. The test asks
 * the host for the working directory's path first, then swaps the directories and uses the old
 * path to read, create, list and remove.
 */
#include "dos/host_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace quentar {
namespace {

// Stands in `directory` until it ends, then goes back.
class StandingIn {
 public:
  // The descriptor is opened before the body changes directory, so "." still means the old one.
  explicit StandingIn(const std::filesystem::path& directory) : before_(::open(".", O_RDONLY | O_DIRECTORY)) {
    EXPECT_EQ(::chdir(directory.c_str()), 0);
  }
  ~StandingIn() {
    EXPECT_EQ(::fchdir(before_), 0);
    ::close(before_);
  }
  StandingIn(const StandingIn&) = delete;
  StandingIn& operator=(const StandingIn&) = delete;

 private:
  int before_;
};

// Failures come back as text in brackets, so a failed comparison shows whether the open or the
// read went wrong.
std::string contentOf(HostFiles& host, const std::string& path) {
  const int handle = host.openFile(path, O_RDONLY);
  if (handle < 0) return "(none)";
  char bytes[64];
  const long got = host.readAt(handle, bytes, 0);
  host.closeFile(handle);
  return got < 0 ? "(unreadable)" : std::string(bytes, static_cast<std::size_t>(got));
}

// The paths below the working directory reach the directory the process
// stands in, even once it is renamed and another takes its name; paths
// elsewhere are taken as written.
TEST(PosixHostFiles, PathsBelowTheWorkingDirectoryReachTheDirectoryItStandsIn) {
  const testing::TempDir root;
  root.write("here/a.voc", "ours");
  root.write("here2/a.voc", "beside");
  // Declared after `root`, so it is destroyed first: the process has left the directory before
  // `root` goes.
  const StandingIn standing(root.path() / "here");
  PosixHostFiles host;
  const std::string here = host.workingDirectory();
  ASSERT_EQ(here, std::filesystem::canonical(root.path() / "here").string());

  std::filesystem::rename(root.path() / "here", root.path() / "moved");
  root.write("here/a.voc", "another directory's");
  EXPECT_EQ(contentOf(host, here + "/a.voc"), "ours");
  // "here2" begins with the same letters but is not below "here": matching the bare prefix,
  // without a separator after it, would misplace this path.
  EXPECT_EQ(contentOf(host, here + "2/a.voc"), "beside");
  HostStatus status;
  ASSERT_EQ(host.statusOf(here, status, true), 0);
  EXPECT_EQ(status.kind, HostStatus::Kind::directory);
  struct stat moved {};
  ASSERT_EQ(::stat((root.path() / "moved").c_str(), &moved), 0);
  // "moved" and the new "here" are both directories: the inode tells them apart, the kind does
  // not.
  EXPECT_EQ(status.inode, moved.st_ino);
  ASSERT_EQ(host.statusOf(here + "/", status, true), 0);
  EXPECT_EQ(status.inode, moved.st_ino);
  ASSERT_EQ(host.statusOf(here + "/a.voc", status, false), 0);
  // "ours" has 4 bytes, the file in the new "here" 19.
  EXPECT_EQ(status.size, 4);

  const int made = host.openFile(here + "/A.SDS", O_RDWR | O_CREAT | O_EXCL);
  ASSERT_GE(made, 0);
  host.closeFile(made);
  EXPECT_TRUE(root.exists("moved/A.SDS"));
  HostListing listing;
  ASSERT_EQ(host.listDirectory(here, listing), 0);
  EXPECT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(host.removeEntry(here + "/A.SDS"), 0);
  EXPECT_FALSE(root.exists("moved/A.SDS"));
  const int directory = host.openDirectory(here + "/");
  ASSERT_GE(directory, 0);
  EXPECT_EQ(host.statusAt(directory, "a.voc", status, false), 0);
  EXPECT_EQ(status.size, 4);
  host.closeDirectory(directory);
}

}  // namespace
}  // namespace quentar
