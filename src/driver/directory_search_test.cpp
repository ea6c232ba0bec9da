/*
 * Drives DirectorySearch over an in-memory disk and checks which names an enumeration gives, and
 * in what order, while the disk changes under it. The fixture also opens each name found, to show
 * that it still leads to the file it was listed for. An enumeration starts with findFirstMatch and
 * goes on with findNextMatch until an empty text ends it.
 */
#include "driver/directory_search.h"

#include <gtest/gtest.h>

#include <functional>

#include "failure_matchers.h"
#include "memory_run.h"

namespace quentar {
namespace {

class SearchWhileOthersWork : public ::testing::Test, protected testing::MemoryDisk {
 protected:
  SearchWhileOthersWork() {
    for (const char* name : {"soundfile_b.voc", "soundfile_c.voc", "soundfile_d.voc"}) {
      // The content of each file is its own name, so what is read back tells which host file a DOS
      // name opened.
      host.addFile(std::string("/d/") + name, name);
    }
  }

  // The files the search's names open, with `change` made after the first.
  std::vector<std::string> openEach(const std::string& pattern, const std::function<void()>& change) {
    DirectorySearch search(view);
    std::vector<std::string> opened;
    for (Text name = search.findFirstMatch(pattern); !name.empty(); name = search.findNextMatch()) {
      files.openBinaryFile(name, 1);
      // 15 is the length of "soundfile_b.voc", so one read takes the whole content.
      std::string content(15, ' ');
      files.readBytes(1, content);
      files.closeFile(1);
      opened.push_back(name + " " + content);
      // The change comes once the search holds its list but before the second name is opened.
      if (opened.size() == 1) change();
    }
    return opened;
  }
};

TEST_F(SearchWhileOthersWork, ANameGivenLeadsToTheSameFileForTheWholeRun) {
  const std::vector<std::string> each = {"SOUNDF~1.VOC soundfile_b.voc", "SOUNDF~2.VOC soundfile_c.voc",
                                         "SOUNDF~3.VOC soundfile_d.voc"};
  // By host name soundfile_a.voc sorts before the other three, yet it must not take ~1 from
  // soundfile_b.voc and shift the rest.
  EXPECT_EQ(openEach("SOUNDF*.VOC", [&] { host.addFile("/d/soundfile_a.voc", "soundfile_a.voc"); }), each);
  // The newcomer has a name of its own, given to nobody before it.
  EXPECT_EQ(view.lookUp(view.expand("SOUNDF~4.VOC")).path, "/d/soundfile_a.voc");
}

TEST_F(SearchWhileOthersWork, AFileMovedAwayTakesItsNameWithIt) {
  const std::vector<std::string> each = {"SOUNDF~1.VOC soundfile_b.voc", "SOUNDF~2.VOC soundfile_c.voc",
                                         "SOUNDF~3.VOC soundfile_d.voc"};
  // soundfile_b.voc has been read and closed when it moves; the two names still to come must not
  // move up to fill its place.
  EXPECT_EQ(openEach("SOUNDF*.VOC", [&] { host.rename("/d/soundfile_b.voc", "/elsewhere.voc"); }), each);
  EXPECT_FALSE(host.exists("/d/SOUNDF~3.VOC"));
  // Not given again: a newcomer gets a name of its own.
  host.addFile("/d/soundfile_e.voc", "");
  EXPECT_EQ(view.lookUp(view.expand("SOUNDF~4.VOC")).path, "/d/soundfile_e.voc");
}

TEST(DirectorySearch, OrdinaryVisibleFilesInDosNameOrderFromTheListingItStartedWith) {
  testing::MemoryDisk disk;
  for (const char* name : {"b.voc", "A.VOC", "Long Name.voc", ".hidden.voc", "notes.txt"}) {
    disk.host.addFile(std::string("/d/") + name, "");
  }
  // DIR.VOC, broken.voc and pipe.voc fit the pattern by name but are no ordinary files; link.voc
  // counts, as it leads to one.
  disk.host.addDirectory("/d/DIR.VOC");
  disk.host.addSymbolicLink("/d/link.voc", "b.voc");
  disk.host.addSymbolicLink("/d/broken.voc", "missing");
  disk.host.addFifo("/d/pipe.voc");
  DirectorySearch search(disk.view);
  std::vector<std::string> names;
  for (Text name = search.findFirstMatch("*.VOC"); !name.empty(); name = search.findNextMatch()) {
    names.push_back(name);
    disk.host.addFile("/d/c.voc", "");  // made during the enumeration: not listed
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A.VOC", "B.VOC", "LINK.VOC", "LONGNA~1.VOC"}));
  EXPECT_FALSE(search.searchActive());
  // The empty text that ended the loop ended the enumeration too, so one more call fails instead
  // of giving empty again.
  EXPECT_FAILURE(search.findNextMatch(), kIllegalFunctionCall);
}

TEST(DirectorySearch, MissingDirectoriesAndEmptyPatterns) {
  testing::MemoryDisk disk;
  disk.host.addFile("/d/sub/x.voc", "");
  DirectorySearch search(disk.view);
  EXPECT_EQ(search.findFirstMatch("NODIR\\*.*"), "");
  EXPECT_EQ(search.findFirstMatch("SUB\\"), "X.VOC");
  EXPECT_EQ(search.findFirstMatch("SUB"), "");  // a directory is no ordinary file
  EXPECT_EQ(search.findFirstMatch("SUB\\.."), "");
  EXPECT_EQ(search.findFirstMatch("sub/X.VOC"), "X.VOC");
}

}  // namespace
}  // namespace quentar
