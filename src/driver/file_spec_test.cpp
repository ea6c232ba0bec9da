#include "driver/file_spec.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "failure_matchers.h"
#include "dos/host_files.h"
#include "temp_dir.h"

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
  EXPECT_EQ(directoryPrefix("A..B"), "");
}

TEST(ResolveFileSpec, Attempts) {
  testing::TempDir root;
  root.write("FOO.VOC", "");
  root.write("BAR1.VOC", "");
  root.write("SOUNDS/A.VOC", "");
  root.write("VERYLONG.NAM", "");
  PosixHostFiles host;
  DosFileSystem view(host, root.path().string(), root.path().string());
  DirectorySearch search(view);
  EXPECT_EQ(resolveFileSpec("FOO", "VOC", search), "FOO.VOC");
  EXPECT_EQ(resolveFileSpec("BAR", "VOC", search), "BAR*.VOC");
  EXPECT_EQ(resolveFileSpec("SOUNDS", "VOC", search), "SOUNDS\\*.VOC");
  EXPECT_EQ(resolveFileSpec("SOUNDS\\", "VOC", search), "SOUNDS\\");
  EXPECT_EQ(resolveFileSpec("C:", "VOC", search), "C:");
  EXPECT_EQ(resolveFileSpec("", "VOC", search), "");
  EXPECT_EQ(resolveFileSpec("VERYLONGNAME", "VOC", search), "VERYLONGNAME");
  EXPECT_EQ(resolveFileSpec("NONE", "VOC", search), "");
  // A spec ending in "\" with nothing in its directory goes on to "\.VOC".
  std::filesystem::create_directory(root.path() / "EMPTY");
  EXPECT_FAILURE(resolveFileSpec("EMPTY\\", "VOC", search), kBadFileName);
  EXPECT_FAILURE(resolveFileSpec("NODIR\\", "VOC", search), kBadFileName);
}

}  // namespace
}  // namespace quentar
