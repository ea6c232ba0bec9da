// End-to-end runs of the built program over file specifications.

#include <gtest/gtest.h>

#include <filesystem>

#include "expected_output.h"
#include "failure_matchers.h"
#include "run_program.h"
#include "temp_dir.h"
#include "voc_builder.h"

namespace quentar {
namespace {

using testing::banner;
using testing::bogus;
using testing::framed;
using testing::lines;
using testing::runQuentar;

std::string usage(std::string_view commandText) {
  return lines({"No files matching " + std::string(commandText), "",
                "QUENTAR - a utility to convert .VOC files to Sample Dump Standard MIDIEx data.",
                "Free software, written and kept by the QUENTAR developers.",
                "Vers: 1.0, Last Updated:02-Mar-93", "Usage: QUENTAR filespec", "",
                "filespec may contain wildcard characters, .VOC extension is assumed.",
                "Data is written to filename.SDS. Only 8-bit RAW blocks can be converted!",
                "(and this version does only the 1st voice block)"});
}

// `output` is `prefix` followed by the report of a failure with `message`.
bool isReport(const std::string& output, std::string_view prefix, std::string_view message) {
  return output.compare(0, prefix.size(), prefix) == 0 &&
         testing::isFailureReport(std::string_view(output).substr(std::min(prefix.size(), output.size())),
                                  message);
}

class RunTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

TEST_F(RunTest, NothingMatchingShowsTheUsageScreen) {
  dir.write("ANY.TXT", "");
  const struct {
    std::vector<std::string> arguments;
    const char* commandText;
  } cases[] = {
      {{}, ""},
      {{"nope  "}, "NOPE  "},  // trailing blanks kept
      {{"x*"}, "X*"},
      {{"a", "?"}, "A ?"},
  };
  for (const auto& c : cases) {
    const auto run = runQuentar(dir.path(), c.arguments);
    EXPECT_EQ(run.status, 0) << c.commandText;
    EXPECT_EQ(run.output, banner() + usage(c.commandText)) << c.commandText;
  }
}

TEST_F(RunTest, RejectedSpecsFailBeforeTheBanner) {
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"a+b"}, "Bad file name"},
      {{"x;y"}, "Bad file name"},
      {{"VERYLONGNAME"}, "Bad file name"},  // cut to VERYLONG.NAM, nothing matches it
      {{"nope.voc"}, "Bad file name"},  // NOPE.VOC.VOC is tried next
      {{"abcdefgh"}, "Bad file name"},  // ABCDEFGH*.VOC has two extensions
      {{}, "Bad file name"},  // in an empty directory: "\\*.VOC" is tried
      {{"b:"}, "Device unavailable"},
  };
  for (const auto& c : cases) {
    const auto run = runQuentar(dir.path(), c.arguments);
    EXPECT_EQ(run.status, 255) << c.message;
    EXPECT_TRUE(isReport(run.output, "", c.message)) << run.output;
    // The location names the code, not where the image was loaded this time.
    EXPECT_EQ(runQuentar(dir.path(), c.arguments).output, run.output);
  }
}

TEST_F(RunTest, SpecResolvesToFooVoc) {
  dir.write("FOO.VOC", "");
  const auto run = runQuentar(dir.path(), {"  foo"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, banner() + framed(30, "FOO.VOC", bogus()));
}

TEST_F(RunTest, DirectorySpecPutsThePrefixInEveryTitle) {
  dir.write("SOUNDS/b.voc", "");
  dir.write("SOUNDS/A.VOC", "");
  dir.write("SOUNDS/C.TXT", "");
  const auto run = runQuentar(dir.path(), {"sounds"}, "xy");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            banner() + framed(28, "SOUNDS\\A.VOC", bogus()) + framed(28, "SOUNDS\\B.VOC", bogus()));
}

TEST_F(RunTest, SlashPrefixOpensTheFilesItFound) {
  dir.write("SUB/BIRD.VOC", "not a voice file at all, but long enough");
  const auto run = runQuentar(dir.path(), {"sub/bird"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, banner() + framed(28, "SUB/BIRD.VOC", bogus()));
  EXPECT_FALSE(dir.exists("BIRD.VOC"));  // nothing made in the current directory
}

TEST_F(RunTest, ParentDirectoryPatternOpensTheParentsFiles) {
  dir.write("A.VOC", "the parent's own, not a voice file");
  dir.write("SUB/A.VOC", "");
  const struct {
    const char* spec;
    const char* title;
    std::size_t indent;
  } cases[] = {{"..", "..\\A.VOC", 30},
               {"c:..", "C:..\\A.VOC", 29},
               {"sub\\..\\sub\\..", "SUB\\..\\SUB\\..\\A.VOC", 24}};  // 24.5 rounds to even
  for (const auto& c : cases) {
    const auto run = runQuentar(dir.path() / "SUB", {c.spec});
    EXPECT_EQ(run.status, 0) << c.spec;
    EXPECT_EQ(run.output, banner() + framed(c.indent, c.title, bogus())) << c.spec;
    EXPECT_EQ(dir.read("SUB/A.VOC"), "");  // the current directory's file stays unread
  }
}

TEST_F(RunTest, EscapeStopsAfterTheFirstFile) {
  dir.write("A.VOC", "");
  dir.write("B.VOC", "");
  const auto run = runQuentar(dir.path(), {"*"}, "\x1b");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, banner() + framed(32, "A.VOC", bogus()));
  // Escape typed after another key stops one file later.
  dir.write("C.VOC", "");
  EXPECT_EQ(runQuentar(dir.path(), {"*"}, "x\x1b").output,
            banner() + framed(32, "A.VOC", bogus()) + framed(32, "B.VOC", bogus()));
}

TEST_F(RunTest, EndOfRedirectedInputEndsTheRunAtAPoll) {
  dir.write("A.VOC", "");
  dir.write("B.VOC", "");
  EXPECT_EQ(runQuentar(dir.path(), {"*"}, "").output, banner());
  EXPECT_EQ(runQuentar(dir.path(), {"*"}, "").status, 0);
  EXPECT_EQ(runQuentar(dir.path(), {"*"}, std::nullopt).output, banner());
  EXPECT_EQ(runQuentar(dir.path(), {"*"}, "k").output, banner() + framed(32, "A.VOC", bogus()));
}

TEST_F(RunTest, TitleOf82CharactersIsAnIllegalFunctionCall) {
  // fullPath of 70 characters: a 63-character prefix and A.VOC... made of
  // directories of 8-character names.
  std::string prefix;
  while (prefix.size() < 63) prefix += "DIRNAME" + std::to_string(prefix.size() / 9) + "\\";
  prefix.resize(63);
  ASSERT_EQ(prefix.back(), '\\');
  std::string hostPath = prefix;
  for (char& c : hostPath) c = c == '\\' ? '/' : c;
  dir.write(hostPath + "ABCDEFG.VOC", "");
  const auto run = runQuentar(dir.path(), {prefix + "ABCDEFG.VOC"});
  EXPECT_EQ(run.status, 255);
  EXPECT_TRUE(isReport(run.output, banner() + "\r\n", "Illegal function call")) << run.output;
}

TEST_F(RunTest, LongLowerCaseHostDirectory) {
  testing::TempDir longDir("a rather long directory name-XXXXXX");
  longDir.write("bird.voc", "");
  const auto run = runQuentar(longDir.path(), {"bird"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, banner() + framed(30, "BIRD.VOC", bogus()));
}

// Host names as a Unix shell passes them: where the text does not resolve
// (or is no DOS name) and every argument names a host file or directory,
// those are the run's files, in the order given, under their DOS names.
TEST_F(RunTest, HostNamesAsUnixUsersTypeThem) {
  const std::string voice = testing::VocBuilder().header().voice(166, 0, "abcd").terminator().bytes();
  dir.write("My Old Sound.voc", voice);
  dir.write("b.voc", voice);
  dir.write("sub/x.voc", voice);
  dir.write("sub/y.voc", voice);
  // The names in the files' title lines ("  ------B.VOC------").
  const auto titles = [](const std::string& output) {
    std::vector<std::string> found;
    std::size_t from = 0;
    for (std::size_t end; (end = output.find("\r\n", from)) != std::string::npos; from = end + 2) {
      const std::string line = output.substr(from, end - from);
      const auto start = line.find_first_not_of(' ');
      if (start == std::string::npos || line.compare(start, 6, "------") != 0 || line.size() < start + 13)
        continue;
      if (line.find_first_not_of('-', start) == std::string::npos) continue;
      found.push_back(line.substr(start + 6, line.size() - start - 12));
    }
    return found;
  };
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> titles;
  } cases[] = {
      {{"My Old Sound.voc"}, {"MYOLDS~1.VOC"}},
      {{"b.voc", "My Old Sound.voc"}, {"B.VOC", "MYOLDS~1.VOC"}},
      {{"My Old Sound.voc", "b.voc"}, {"MYOLDS~1.VOC", "B.VOC"}},
      {{"./sub/y.voc", "./b.voc"}, {"SUB\\Y.VOC", "B.VOC"}},
      {{"sub", "b.voc"}, {"SUB\\X.VOC", "SUB\\Y.VOC", "B.VOC"}},
      {{dir / "b.voc"}, {"B.VOC"}},
      // The text as typed resolves: it stands.
      {{"b"}, {"B.VOC"}},
      {{"sub"}, {"SUB\\X.VOC", "SUB\\Y.VOC"}},
  };
  for (const auto& c : cases) {
    const auto run = runQuentar(dir.path(), c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments[0];
    EXPECT_EQ(titles(run.output), c.titles) << c.arguments[0] << run.output;
  }
  // A name that is no host entry: the run as ever, the usage screen or the
  // failure of a text that is no DOS name.
  EXPECT_EQ(runQuentar(dir.path(), {"nothere"}).output, banner() + usage("NOTHERE"));
  EXPECT_TRUE(isReport(runQuentar(dir.path(), {"b.voc", "nothere.voc"}).output, "", "Bad file name"));
}

}  // namespace
}  // namespace quentar
