#include "dos/dos_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dos/dos_names.h"
#include "failure_matchers.h"
#include "memory_host_files.h"
#include "temp_dir.h"

namespace quentar {
namespace {

class DosViewTest : public ::testing::Test {
 protected:
  testing::TempDir root;
  PosixHostFiles host;
};

// The DOS view on a host held in memory.
TEST(DosView, CurrentDirectoryInDosNames) {
  testing::MemoryHostFiles host;
  host.addDirectory("/r/My Sounds/lower");
  DosFileSystem view(host, "/r", "/r/My Sounds/lower");
  EXPECT_EQ(view.expand("x"), "C:\\MYSOUN~1\\LOWER\\X");
  EXPECT_EQ(view.lookUp(view.expand("x")).path, "/r/My Sounds/lower/X");
}

// The current directory and its parents keep their names when neighbours
// arrive that would take them in a fresh run.
TEST(DosView, TheCurrentDirectoryAndItsParentsKeepTheirNames) {
  testing::MemoryHostFiles host;
  host.keepNoBirthTimes(true);  // inodes from the top down: a newcomer would come first
  host.addFile("/r/sounds of 1993/sub/b.voc", "");
  host.addFile("/r/sounds of 1993/a.voc", "");
  DosFileSystem view(host, "/r", "/r/sounds of 1993/sub");
  EXPECT_EQ(view.expand("..\\a.voc"), "C:\\SOUNDS~1\\A.VOC");
  host.addDirectory("/r/sounds of 1980");
  EXPECT_EQ(view.lookUp(view.expand("..\\a.voc")).path, "/r/sounds of 1993/a.voc");
  EXPECT_EQ(view.lookUp(view.expand("b.voc")).path, "/r/sounds of 1993/sub/b.voc");
  // A fresh view names the newcomer first.
  DosFileSystem fresh(host, "/r", "/r");
  EXPECT_EQ(fresh.lookUp(fresh.expand("SOUNDS~1")).path, "/r/sounds of 1980");
}

TEST(DosView, CurrentDirectoryThatIsGone) {
  testing::MemoryHostFiles host;
  host.addDirectory("/r/gone");
  DosFileSystem view(host, "/r", "/r/gone");
  host.failCall(testing::HostCall::status, ENOENT);
  EXPECT_FAILURE(view.expand("x"), kDeviceUnavailable);
  EXPECT_FAILURE(DosFileSystem(host, "/r", "").expand("x"), kDeviceUnavailable);
}

// A pattern of the current directory's own is matched there without its
// DOS names: no parent is listed, and the matches are those of the whole
// expansion. One that names a directory, or needs the path's length, is
// left to the whole expansion; a current directory that is gone fails.
TEST(DosView, ASearchInTheCurrentDirectoryNeedsNoNamesOfIt) {
  testing::MemoryHostFiles host;
  for (int i = 0; i < 200; ++i) host.addFile("/p/file number " + std::to_string(i) + ".voc", "");
  host.addFile("/p/My Sounds/here/bird.voc", "");
  host.addFile("/p/My Sounds/here/Cat.VOC", "");
  host.addFile("/p/My Sounds/here/a long name.voc", "");
  DosFileSystem view(host, "/", "/p/My Sounds/here");
  const auto names = [](const DirectoryView* directory, std::string_view last) {
    std::vector<std::string> out;
    const DosPattern pattern(last);
    for (const DosEntry& entry : directory->entries()) {
      if (pattern.matches(entry.dosName)) out.emplace_back(entry.dosName);
    }
    return out;
  };
  const auto found = view.searchInCurrent("*.voc");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->lastComponent, "*.VOC");
  EXPECT_EQ(host.calls(testing::HostCall::list), 1);  // the current directory's only
  const std::vector<std::string> alone = names(found->view, found->lastComponent);
  EXPECT_EQ(alone.size(), 3u);
  const std::string expanded = view.expand("*.voc");
  EXPECT_EQ(names(view.directory(directoryPart(expanded)), lastComponent(expanded)), alone);
  EXPECT_EQ(view.searchInCurrent("")->lastComponent, "*.*");
  for (const char* whole : {"..\\*.voc", "c:*.voc", "sub\\*", ".", ".voc", "a+b"}) {
    EXPECT_FALSE(view.searchInCurrent(whole)) << whole;
  }
  host.failCall(testing::HostCall::status, ENOENT);
  EXPECT_FAILURE(view.searchInCurrent("*"), kDeviceUnavailable);
}

TEST(DosView, OpeningResolvesDosNamesWhateverTheHostCase) {
  testing::MemoryHostFiles host;
  host.addFile("/r/Sub Dir/bird.voc", "x");
  DosFileSystem view(host, "/r", "/r");
  const HostLookup found = view.lookUp(view.expand("subdir~1\\BIRD.voc"));
  EXPECT_EQ(found.status, HostLookup::Status::existing);
  EXPECT_EQ(found.path, "/r/Sub Dir/bird.voc");
  const HostLookup created = view.lookUp(view.expand("SUBDIR~1\\new.sds"));
  EXPECT_EQ(created.status, HostLookup::Status::missing);
  EXPECT_EQ(created.path, "/r/Sub Dir/NEW.SDS");
  EXPECT_EQ(view.lookUp(view.expand("NODIR\\X")).status, HostLookup::Status::directoryMissing);
}

// On the real file system: the file made first keeps the first alias.
TEST_F(DosViewTest, ALaterFileNeverRenamesAnEarlierOne) {
  root.write("My Old Sound.voc", "");
  HostStatus first;
  ASSERT_EQ(host.statusOf(root / "My Old Sound.voc", first, false), 0);
  // Made until the file system's clock has moved on from the first one's
  // birth, so that the order is the file system's, not the names'.
  HostStatus second;
  for (int tries = 0; tries < 100000; ++tries) {
    root.write("My Old Song.voc", "");
    ASSERT_EQ(host.statusOf(root / "My Old Song.voc", second, false), 0);
    if (!first.hasBirth || second.birthSeconds != first.birthSeconds ||
        second.birthNanoseconds != first.birthNanoseconds) {
      break;
    }
    std::filesystem::remove(root.path() / "My Old Song.voc");
  }
  DosFileSystem view(host, root.path().string(), root.path().string());
  if (!first.hasBirth && second.inode < first.inode) GTEST_SKIP() << "no birth times, inodes out of order";
  EXPECT_EQ(view.lookUp(view.expand("MYOLDS~1.VOC")).path, root / "My Old Sound.voc");
  EXPECT_EQ(view.lookUp(view.expand("MYOLDS~2.VOC")).path, root / "My Old Song.voc");
}

// The views are kept: a directory is read again only when its status says
// it may have changed.
TEST(DosViewChanges, KeptUntilTheDirectoryChanges) {
  testing::MemoryHostFiles host;
  host.addFile("/d/long name one.voc", "");
  DosFileSystem view(host, "/d", "/d");
  EXPECT_EQ(view.lookUp(view.expand("LONGNA~1.VOC")).status, HostLookup::Status::existing);
  const int lists = host.calls(testing::HostCall::list);
  for (int i = 0; i < 10; ++i) view.lookUp(view.expand("LONGNA~1.VOC"));
  EXPECT_EQ(host.calls(testing::HostCall::list), lists);

  // Another program adds a file, and removes one.
  host.addFile("/d/added later.voc", "");
  EXPECT_EQ(view.lookUp(view.expand("ADDEDL~1.VOC")).status, HostLookup::Status::existing);
  host.removeEntry("/d/long name one.voc");
  EXPECT_EQ(view.lookUp(view.expand("LONGNA~1.VOC")).status, HostLookup::Status::missing);
  EXPECT_EQ(host.calls(testing::HostCall::list), lists + 2);
}

TEST_F(DosViewTest, ChangesByOtherProgramsAreSeenOnTheRealFileSystem) {
  root.write("sub/first sound.voc", "");
  DosFileSystem view(host, root.path().string(), root.path().string());
  const auto names = [&] {
    std::vector<std::string> out;
    for (const DosEntry& entry : view.directory(directoryPart(view.expand("SUB\\")))->entries()) {
      out.emplace_back(entry.dosName);
    }
    return out;
  };
  EXPECT_EQ(names(), std::vector<std::string>{"FIRSTS~1.VOC"});
  // Whatever the file system's clock, the directory's time moves on.
  const auto bump = [&] {
    struct stat info {};
    ::stat((root / "sub").c_str(), &info);
    const timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec + 1, info.st_mtim.tv_nsec}};
    ::utimensat(AT_FDCWD, (root / "sub").c_str(), times, 0);
  };
  root.write("sub/second sound.voc", "");
  bump();
  EXPECT_EQ(view.lookUp(view.expand("SUB\\SECOND~1.VOC")).status, HostLookup::Status::existing);
  std::filesystem::remove(root.path() / "sub" / "first sound.voc");
  bump();
  EXPECT_EQ(view.lookUp(view.expand("SUB\\FIRSTS~1.VOC")).status, HostLookup::Status::missing);
  EXPECT_EQ(names(), std::vector<std::string>{"SECOND~1.VOC"});
}

// Naming the current directory looks at the entries that compete for its
// names only, not at every entry of its parents.
TEST(DosViewChanges, StartUpDoesNotGrowWithTheParents) {
  testing::MemoryHostFiles host;
  for (int i = 0; i < 2000; ++i) host.addFile("/p/file number " + std::to_string(i) + ".voc", "");
  host.addDirectory("/p/My Sounds/here");
  host.addDirectory("/p/My Songs");  // made later: competes, and comes second
  DosFileSystem view(host, "/", "/p/My Sounds/here");
  EXPECT_EQ(view.expand("x"), "C:\\P\\MYSOUN~1\\HERE\\X");
  EXPECT_LT(host.calls(testing::HostCall::status), 40);  // a few per component, none per entry
  // The parent read whole later agrees.
  EXPECT_EQ(view.lookUp(view.expand("..\\..\\MYSONG~1")).path, "/p/My Songs");

  // In a large directory a short valid name is asked for in its other
  // letter cases, with no listing at all; in a small one the directory is
  // listed once instead, with no status call for each letter case. Either
  // way it gets the same name, and a case twin made before it takes the
  // name from it.
  for (const bool large : {true, false}) {
    for (const bool twin : {false, true}) {
      SCOPED_TRACE(std::string(large ? "large" : "small") + (twin ? ", a twin" : ""));
      testing::MemoryHostFiles other;
      for (int i = 0; i < (large ? 2000 : 20); ++i)
        other.addFile("/q/file number " + std::to_string(i) + ".voc", "");
      if (twin) other.addDirectory("/q/HERE");
      other.addDirectory("/q/here");
      DosFileSystem named(other, "/", "/q/here");
      EXPECT_EQ(named.expand("x"), twin ? "C:\\Q\\HERE~1\\X" : "C:\\Q\\HERE\\X");
      EXPECT_EQ(other.calls(testing::HostCall::list), large && !twin ? 0 : 1);
      if (!large) {
        EXPECT_LT(other.calls(testing::HostCall::status), 16);  // "here" has 16 letter cases
      }
    }
  }
}

}  // namespace
}  // namespace quentar
