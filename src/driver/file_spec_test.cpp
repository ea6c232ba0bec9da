/*
 * Checks the prefix cut from a pattern and which form of a specification wins. The resolutions
 * share one search over one in-memory disk, and each restarts it.
 */
#include "driver/file_spec.h"

#include <gtest/gtest.h>

#include "failure_matchers.h"
#include "memory_run.h"

namespace quentar {
namespace {

TEST(DirectoryPrefix, EndsAtTheLastSeparatorOrColon) {
  EXPECT_EQ(directoryPrefix("C:\\SOUND\\A*.VOC"), "C:\\SOUND\\");
  EXPECT_EQ(directoryPrefix("C:A*.VOC"), "C:");
  EXPECT_EQ(directoryPrefix("A*.VOC"), "");
  EXPECT_EQ(directoryPrefix("SUB/A*.VOC"), "SUB/");
  EXPECT_EQ(directoryPrefix(".."), "..\\");
  EXPECT_EQ(directoryPrefix("C:.."), "C:..\\");
  EXPECT_EQ(directoryPrefix("SUB\\.."), "SUB\\..\\");
  EXPECT_EQ(directoryPrefix("SUB\\."), "SUB\\");
  // Two dots inside a name are no parent directory; the last component must be exactly ".." to
  // count as one.
  EXPECT_EQ(directoryPrefix("A..B"), "");
}

TEST(ResolveFileSpec, Attempts) {
  testing::MemoryDisk disk;
  for (const char* name : {"FOO.VOC", "BAR1.VOC", "SOUNDS/A.VOC", "VERYLONG.NAM"}) {
    disk.host.addFile(std::string("/d/") + name, "");
  }
  DirectorySearch search(disk.view);
  EXPECT_EQ(resolveFileSpec("FOO", "VOC", search).pattern, "FOO.VOC");
  // BAR and BAR.VOC find nothing, so the third form wins through BAR1.VOC.
  EXPECT_EQ(resolveFileSpec("BAR", "VOC", search).pattern, "BAR*.VOC");
  // SOUNDS is a directory and no match itself; only the fourth form looks inside it and finds
  // A.VOC.
  EXPECT_EQ(resolveFileSpec("SOUNDS", "VOC", search).pattern, "SOUNDS\\*.VOC");
  EXPECT_EQ(resolveFileSpec("SOUNDS\\", "VOC", search).pattern, "SOUNDS\\");
  EXPECT_EQ(resolveFileSpec("C:", "VOC", search).pattern, "C:");
  EXPECT_EQ(resolveFileSpec("", "VOC", search).pattern, "");
  // This finds VERYLONG.NAM: eight characters fill the name, the next three the extension, and the
  // last E is dropped.
  EXPECT_EQ(resolveFileSpec("VERYLONGNAME", "VOC", search).pattern, "VERYLONGNAME");
  EXPECT_EQ(resolveFileSpec("NONE", "VOC", search).pattern, "");
  // The search that resolved goes on after its first match.
  const Resolution all = resolveFileSpec("*", "VOC", search);
  // A bare * finds none of these files, which all have extensions, so the second form wins.
  EXPECT_EQ(all.pattern, "*.VOC");
  EXPECT_EQ(all.firstMatch, "BAR1.VOC");
  EXPECT_EQ(search.findNextMatch(), "FOO.VOC");
  EXPECT_EQ(search.findNextMatch(), "");
  // A spec ending in "\" with nothing in its directory goes on to "\.VOC".
  disk.host.addDirectory("/d/EMPTY");
  EXPECT_FAILURE(resolveFileSpec("EMPTY\\", "VOC", search), kBadFileName);
  EXPECT_FAILURE(resolveFileSpec("NODIR\\", "VOC", search), kBadFileName);
}

}  // namespace
}  // namespace quentar
