/*
 * Tests the DOS view, and the directory search on top of it, against real and in-memory host
 * files. Names go through expand() to a full DOS path and through lookUp() to a host path and a
 * status, and the tests compare both ends. Between the steps they change directories behind the
 * view's back, to show which names must stay fixed and which changes must be noticed. The
 * in-memory host counts its calls, so that needless directory reads show up too.
 */
#include "platform/dos_file_system.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "driver/directory_search.h"
#include "failure_matchers.h"
#include "memory_host_files.h"
#include "temp_dir.h"

namespace quentar {
namespace {

// GoogleTest makes a new fixture for each test, so each starts with its own root and shares no
// files with the others.
class DosViewTest : public ::testing::Test {
 protected:
  testing::TempDir root;
  PosixHostFiles host;
};

TEST_F(DosViewTest, CurrentDirectoryInDosNames) {
  std::filesystem::create_directories(root.path() / "My Sounds" / "lower");
  DosFileSystem view(host, root.path().string(), (root.path() / "My Sounds" / "lower").string());
  EXPECT_EQ(view.expand("x"), "C:\\MYSOUN~1\\LOWER\\X");
  // No such file exists, so the path ends in the DOS name "X", while the directories keep their
  // host spelling.
  EXPECT_EQ(view.lookUp(view.expand("x")).path, (root.path() / "My Sounds" / "lower" / "X").string());
}

TEST_F(DosViewTest, CurrentDirectoryKeepsItsNameWhenNeighboursArrive) {
  std::filesystem::create_directories(root.path() / "sounds of 1993");
  root.write("sounds of 1993/a.voc", "");
  DosFileSystem view(host, root.path().string(), (root.path() / "sounds of 1993").string());
  // This first expansion fixes the alias SOUNDS~1 for the current directory; the neighbour made
  // next sorts before it.
  EXPECT_EQ(view.expand("a.voc"), "C:\\SOUNDS~1\\A.VOC");
  std::filesystem::create_directories(root.path() / "sounds of 1980");  // would take ~1 now
  // The same DOS path must still lead to the 1993 directory, not to the newcomer.
  EXPECT_EQ(view.lookUp(view.expand("a.voc")).path, root / "sounds of 1993/a.voc");
}

TEST_F(DosViewTest, ParentsOfTheCurrentDirectoryKeepTheirNamesToo) {
  std::filesystem::create_directories(root.path() / "sounds of 1993" / "sub");
  root.write("sounds of 1993/a.voc", "");
  DosFileSystem view(host, root.path().string(), (root.path() / "sounds of 1993" / "sub").string());
  // Here the name leaves the current directory, so the alias of its parent has to be remembered as
  // well, not just the path of "sub".
  EXPECT_EQ(view.expand("..\\a.voc"), "C:\\SOUNDS~1\\A.VOC");
  std::filesystem::create_directories(root.path() / "sounds of 1980");  // would take ~1 now
  EXPECT_EQ(view.lookUp(view.expand("..\\a.voc")).path, root / "sounds of 1993/a.voc");
}

TEST_F(DosViewTest, CurrentDirectoryThatIsGone) {
  std::filesystem::create_directories(root.path() / "gone");
  DosFileSystem view(host, root.path().string(), (root.path() / "gone").string());
  // The view is built while the directory exists; the failure belongs to the expansion, not to the
  // constructor.
  std::filesystem::remove(root.path() / "gone");
  EXPECT_FAILURE(view.expand("x"), kDeviceUnavailable);
  EXPECT_FAILURE(DosFileSystem(host, root.path().string(), "").expand("x"), kDeviceUnavailable);
}

TEST_F(DosViewTest, OpeningResolvesDosNamesWhateverTheHostCase) {
  root.write("Sub Dir/bird.voc", "x");
  DosFileSystem view(host, root.path().string(), root.path().string());
  // The typed case does not matter: the lookup finds the lower-case host file and gives its real
  // spelling.
  const HostLookup found = view.lookUp(view.expand("subdir~1\\BIRD.voc"));
  EXPECT_EQ(found.status, HostLookup::Status::existing);
  EXPECT_EQ(found.path, root / "Sub Dir/bird.voc");
  const HostLookup created = view.lookUp(view.expand("SUBDIR~1\\new.sds"));
  EXPECT_EQ(created.status, HostLookup::Status::missing);
  EXPECT_EQ(created.path, root / "Sub Dir/NEW.SDS");
  // A missing directory is told apart from a missing file, which could be created.
  EXPECT_EQ(view.lookUp(view.expand("NODIR\\X")).status, HostLookup::Status::directoryMissing);
}

TEST_F(DosViewTest, SearchListsOrdinaryVisibleFilesInDosNameOrder) {
  root.write("b.voc", "");
  root.write("A.VOC", "");
  root.write("Long Name.voc", "");
  root.write(".hidden.voc", "");
  root.write("notes.txt", "");
  std::filesystem::create_directory(root.path() / "DIR.VOC");
  // The link to a regular file is expected in the list. The broken link, the directory and the
  // pipe match the pattern too, but are no ordinary files.
  std::filesystem::create_symlink("b.voc", root.path() / "link.voc");
  std::filesystem::create_symlink("missing", root.path() / "broken.voc");
  ::mkfifo((root / "pipe.voc").c_str(), 0600);
  DosFileSystem view(host, root.path().string(), root.path().string());
  DirectorySearch search(view);
  std::vector<std::string> names;
  for (Text name = search.findFirstMatch("*.VOC"); !name.empty(); name = search.findNextMatch()) {
    names.push_back(name);
    // C.VOC would sort between B.VOC and LINK.VOC, so it would appear if the search read the
    // directory again at each step.
    root.write("c.voc", "");  // created during the enumeration: not listed
  }
  // The order is that of the DOS names: "Long Name.voc" comes last as LONGNA~1.VOC, though its
  // host name sorts before "b.voc".
  EXPECT_EQ(names, (std::vector<std::string>{"A.VOC", "B.VOC", "LINK.VOC", "LONGNA~1.VOC"}));
  EXPECT_FALSE(search.searchActive());
  // The empty name has already ended the search, so asking for another is a failure and not a
  // second empty name.
  EXPECT_FAILURE(search.findNextMatch(), kIllegalFunctionCall);
}

TEST_F(DosViewTest, SearchOfMissingDirectoryOrEmptyPattern) {
  root.write("sub/x.voc", "");
  DosFileSystem view(host, root.path().string(), root.path().string());
  DirectorySearch search(view);
  EXPECT_EQ(search.findFirstMatch("NODIR\\*.*"), "");
  // A path that ends in its separator has an empty pattern, which matches the files inside.
  EXPECT_EQ(search.findFirstMatch("SUB\\"), "X.VOC");
  EXPECT_EQ(search.findFirstMatch("SUB"), "");  // a directory is no ordinary file
  EXPECT_EQ(search.findFirstMatch("SUB\\.."), "");
  EXPECT_EQ(search.findFirstMatch("sub/X.VOC"), "X.VOC");
}

// The views are kept: a directory is read again only when its status says
// it may have changed.
TEST(DosViewChanges, KeptUntilTheDirectoryChanges) {
  testing::MemoryHostFiles host;
  host.addFile("/d/long name one.voc", "");
  DosFileSystem view(host, "/d", "/d");
  EXPECT_EQ(view.lookUp(view.expand("LONGNA~1.VOC")).status, HostLookup::Status::existing);
  // Counted after the first lookup, so that the reads which fill the view are left out.
  const int lists = host.calls(testing::HostCall::list);
  // Ten repeated lookups must not list a directory again.
  for (int i = 0; i < 10; ++i) view.lookUp(view.expand("LONGNA~1.VOC"));
  EXPECT_EQ(host.calls(testing::HostCall::list), lists);

  // Another program adds a file, and removes one.
  host.addFile("/d/added later.voc", "");
  EXPECT_EQ(view.lookUp(view.expand("ADDEDL~1.VOC")).status, HostLookup::Status::existing);
  host.removeEntry("/d/long name one.voc");
  EXPECT_EQ(view.lookUp(view.expand("LONGNA~1.VOC")).status, HostLookup::Status::missing);
  // One more listing for each of the two changes: the added file and the removed one.
  EXPECT_EQ(host.calls(testing::HostCall::list), lists + 2);
}

TEST_F(DosViewTest, ChangesByOtherProgramsAreSeenOnTheRealFileSystem) {
  root.write("sub/first sound.voc", "");
  DosFileSystem view(host, root.path().string(), root.path().string());
  DirectorySearch search(view);
  // Fills the view of SUB before anything changes, so the later lookups would fail if it were kept
  // unchecked.
  EXPECT_EQ(search.findFirstMatch("SUB\\*.VOC"), "FIRSTS~1.VOC");
  // Whatever the file system's clock, the directory's time moves on.
  const auto bump = [&] {
    struct stat info {};
    ::stat((root / "sub").c_str(), &info);
    // Keeps the access time and sets the modification time one second on, so two changes within
    // one tick of the clock still differ.
    const timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec + 1, info.st_mtim.tv_nsec}};
    ::utimensat(AT_FDCWD, (root / "sub").c_str(), times, 0);
  };
  root.write("sub/second sound.voc", "");
  bump();
  // Found only if the kept view of SUB was read again after the file arrived.
  EXPECT_EQ(view.lookUp(view.expand("SUB\\SECOND~1.VOC")).status, HostLookup::Status::existing);
  std::filesystem::remove(root.path() / "sub" / "first sound.voc");
  bump();
  EXPECT_EQ(view.lookUp(view.expand("SUB\\FIRSTS~1.VOC")).status, HostLookup::Status::missing);
  // A new search must follow the change as well: the removed file is gone and the second one is
  // the sole match.
  EXPECT_EQ(search.findFirstMatch("SUB\\*.VOC"), "SECOND~1.VOC");
  EXPECT_EQ(search.findNextMatch(), "");
}

}  // namespace
}  // namespace quentar
