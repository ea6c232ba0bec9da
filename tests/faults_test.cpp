// Faults from outside the program: a full disk, an output that cannot be
// written, a voice file that changes between the search and the open, and a
// standard output that is closed or broken.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "console/redirected_output.h"
#include "driver/run.h"
#include "expected_output.h"
#include "failure/failure.h"
#include "memory_host_files.h"
#include "run_program.h"
#include "string_sink.h"
#include "temp_dir.h"
#include "voc_builder.h"

namespace quentar {
namespace {

using testing::RunOptions;
using testing::runQuentar;
using testing::VocBuilder;

std::string voiceFile(std::size_t samples) {
  std::string data;
  for (std::size_t i = 0; i < samples; ++i) data += static_cast<char>(i * 7);
  return VocBuilder().header().voice(131, 0, data).terminator().bytes();
}

// The whole stream of voiceFile(38000): 950 packets.
std::string fullStream(testing::TempDir& scratch) {
  scratch.write("REF.VOC", voiceFile(38000));
  EXPECT_EQ(runQuentar(scratch.path(), {"ref"}).status, 0);
  return scratch.read("REF.SDS");
}

TEST(Faults, FullDiskKeepsWhatFitted) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  testing::TempDir dir;
  const std::string disk = dir / "disk";
  std::filesystem::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  dir.write("disk/A.VOC", voiceFile(38000));  // 38 KB of 64: the stream does not fit
  const auto run = runQuentar(disk, {"a"});
  const std::string written = dir.read("disk/A.SDS");
  ::umount(disk.c_str());

  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.output.find("\r\nDisk full in module QUENTAR  at address "), std::string::npos) << run.output;
  testing::TempDir scratch;
  const std::string stream = fullStream(scratch);
  EXPECT_GT(written.size(), 21u);
  EXPECT_LT(written.size(), stream.size());
  EXPECT_EQ(written, stream.substr(0, written.size()));
}

TEST(Faults, OutputThatCannotBeWritten) {
  testing::TempDir dir;
  dir.write("A.VOC", voiceFile(100));
  dir.write("RO/B.VOC", voiceFile(100));
  dir.write("B.SDS", "old");
  ::chmod((dir / "RO").c_str(), 0555);  // no new file in there
  ::chmod((dir / "B.SDS").c_str(), 0444);
  ::chmod(dir.path().c_str(), 0777);
  RunOptions asUser;
  asUser.asPlainUser = true;
  const auto inReadOnlyDirectory = runQuentar(dir.path(), {"ro\\b"}, asUser);
  if (inReadOnlyDirectory.status == 123) GTEST_SKIP() << "cannot become the user nobody";
  EXPECT_EQ(inReadOnlyDirectory.status, 255);
  EXPECT_NE(inReadOnlyDirectory.output.find("Path/File access error in module QUENTAR"), std::string::npos)
      << inReadOnlyDirectory.output;

  dir.write("B.VOC", voiceFile(100));
  const auto readOnlyFile = runQuentar(dir.path(), {"b"}, asUser);
  EXPECT_EQ(readOnlyFile.status, 255);
  EXPECT_NE(readOnlyFile.output.find("Path/File access error in module QUENTAR"), std::string::npos)
      << readOnlyFile.output;
  EXPECT_EQ(dir.read("B.SDS"), "old");
}

// Keys that change the voice file when the driver polls, which is after the
// search has found it and before it is opened.
class ChangingKeys : public KeySource {
 public:
  ChangingKeys(std::function<void()> change) : change_(std::move(change)) {}
  std::optional<std::string> poll() override {
    if (change_) std::exchange(change_, nullptr)();
    return std::string("k");
  }

 private:
  std::function<void()> change_;
};

// A run on a host held in memory (C: and the current directory are /d),
// with `change` made between the search and the open; what it printed.
std::string runInMemory(testing::MemoryHostFiles& host, const std::string& spec,
                        std::function<void()> change) {
  StringSink sink;
  RedirectedOutput output(sink);
  ChangingKeys keys(std::move(change));
  Console console(output, keys);
  DosFileSystem view(host, "/d", "/d");
  WiredRun run(console, view);
  run.run(spec);
  return sink.bytes();
}

TEST(Faults, VoiceFileRemovedOrTruncatedAfterTheSearch) {
  testing::MemoryHostFiles host;
  host.addFile("/d/A.VOC", voiceFile(100));
  const std::string removed = runInMemory(host, "A", [&] { host.removeEntry("/d/A.VOC"); });
  // A name that is gone reads as an empty file, and is never made anew.
  EXPECT_EQ(removed, testing::banner() + testing::framed(32, "A.VOC", testing::bogus()));
  EXPECT_FALSE(host.exists("/d/A.VOC"));

  host.addFile("/d/B.VOC", voiceFile(100));
  const std::string truncated =
      runInMemory(host, "B", [&] { host.addFile("/d/B.VOC", voiceFile(100).substr(0, 27)); });
  // Its type byte is all that is left: the length and the fields read as zeros.
  EXPECT_NE(truncated.find(" 1  Voice Data                  0   0.0  3,906   Raw 8-bit \r\n"
                           "    ---> Converting...Done.\r\n"),
            std::string::npos)
      << truncated;
  EXPECT_NE(truncated.find(" 2  Terminator"), std::string::npos) << truncated;
}

TEST(Faults, ClosedOrBrokenStandardOutput) {
  for (auto mode : {RunOptions::Output::closed, RunOptions::Output::brokenPipe}) {
    testing::TempDir dir;
    const std::string voice = voiceFile(38000);
    dir.write("A.VOC", voice);
    RunOptions options;
    options.output = mode;
    const auto run = runQuentar(dir.path(), {"a"}, options);
    // The run goes on without its report and converts as usual.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("A.VOC"), voice);
    testing::TempDir scratch;
    EXPECT_EQ(dir.read("A.SDS"), fullStream(scratch));
  }
}

// A report that cannot be written: said once on standard error, every
// conversion still made, and the run's status tells.
// The first `size` bytes of a file, or fewer.
std::string startOf(const std::string& path, std::size_t size) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(size, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

// A signal that ends a run while it writes over an older, longer dump
// leaves the new dump's start cut at the bytes written: never the new
// start over the older dump's tail.
TEST(Faults, ASignalMidConversionCutsAnOlderDumpAtTheBytesWritten) {
  testing::TempDir scratch;
  scratch.write("REF.VOC", voiceFile(1300000));
  ASSERT_EQ(runQuentar(scratch.path(), {"ref"}).status, 0);
  const std::string stream = scratch.read("REF.SDS");
  testing::TempDir dir;
  dir.write("BIG.VOC", voiceFile(1300000));
  dir.write("BIG.SDS", std::string(stream.size() + 5000, 'o'));
  // The report goes into a small pipe that nobody reads: once it is full,
  // the run waits there, in the middle of the conversion.
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_GT(::fcntl(out[0], F_SETPIPE_SZ, 4096), 0);
  dir.write(".keys", "kk");
  const int input = ::open((dir / ".keys").c_str(), O_RDONLY);
  const int pid = testing::startQuentar(dir.path(), {"big"}, input, out[1]);
  ::close(input);
  ::close(out[1]);
  // Waiting means: in a write to its standard output, the dump begun.
  const std::string call = "/proc/" + std::to_string(pid) + "/syscall";
  const std::string writing = std::to_string(SYS_write) + " 0x1 ";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool waits = false;
  while (!(waits = startOf(call, writing.size()) == writing &&
                   startOf(dir / "BIG.SDS", 21) == stream.substr(0, 21)) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(waits) << startOf(call, 80);
  ::kill(pid, SIGTERM);
  const int status = testing::rawStatusWithin(pid);
  ::close(out[0]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  const std::string left = dir.read("BIG.SDS");
  EXPECT_GT(left.size(), 21u);
  EXPECT_LT(left.size(), stream.size());
  EXPECT_TRUE(left == stream.substr(0, left.size())) << "the older dump's bytes are left after the new ones";
}

TEST(Faults, AReportThatCannotBeWrittenIsToldAndFailsTheRun) {
  testing::TempDir dir;
  dir.write("A.VOC", voiceFile(38000));
  dir.write("B.VOC", voiceFile(100));
  RunOptions options;
  options.output = RunOptions::Output::full;
  options.separateErrors = true;
  const auto run = runQuentar(dir.path(), {"*"}, options);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.errors, "quentar: standard output: the report is incomplete: No space left on device\n");
  EXPECT_TRUE(dir.exists("A.SDS"));
  EXPECT_TRUE(dir.exists("B.SDS"));
}

TEST(Faults, OutputNameThatIsADirectory) {
  testing::TempDir dir;
  dir.write("BIRD.VOC", voiceFile(100));
  std::filesystem::create_directory(dir.path() / "BIRD.SDS");
  const auto run = runQuentar(dir.path(), {"bird"});
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.output.find("Path/File access error in module QUENTAR"), std::string::npos) << run.output;

  // A found voice file that has become a directory by the time it is opened.
  testing::MemoryHostFiles host;
  host.addFile("/d/C.VOC", voiceFile(100));
  const std::string output = [&] {
    try {
      return runInMemory(host, "C", [&] {
        host.removeEntry("/d/C.VOC");
        host.addDirectory("/d/C.VOC");
      });
    } catch (const Failure& failure) {
      return std::string(failure.what());
    }
  }();
  EXPECT_EQ(output, "Path/File access error");
}

TEST(Faults, OutputNamesThatAreLinksAreReplacedNotWrittenThrough) {
  testing::TempDir dir;
  const std::string other = voiceFile(40);
  dir.write("B.VOC", other);
  dir.write("KEEP.DAT", "kept");
  dir.write("A.VOC", voiceFile(100));
  dir.write("C.VOC", voiceFile(100));
  std::filesystem::create_symlink("B.VOC", dir.path() / "A.SDS");
  std::filesystem::create_hard_link(dir.path() / "KEEP.DAT", dir.path() / "C.SDS");
  const auto run = runQuentar(dir.path(), {"?"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(dir.read("B.VOC"), other);
  EXPECT_EQ(dir.read("KEEP.DAT"), "kept");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "A.SDS"));
  EXPECT_EQ(std::filesystem::hard_link_count(dir.path() / "C.SDS"), 1u);
  testing::TempDir scratch;
  scratch.write("A.VOC", voiceFile(100));
  ASSERT_EQ(runQuentar(scratch.path(), {"a"}).status, 0);
  EXPECT_EQ(dir.read("A.SDS"), scratch.read("A.SDS"));
  EXPECT_EQ(dir.read("C.SDS"), scratch.read("A.SDS"));
}

// With standard error apart from standard output, a failure adds one line
// there in the usual form; standard output stays as it is.
TEST(Faults, AFailureIsToldOnStandardErrorToo) {
  testing::TempDir dir;
  dir.write("BIRD.VOC", voiceFile(100));
  std::filesystem::create_directory(dir.path() / "BIRD.SDS");
  RunOptions apart;
  apart.separateErrors = true;
  const auto told = runQuentar(dir.path(), {"bird"}, apart);
  const auto alone = runQuentar(dir.path(), {"bird"});
  EXPECT_EQ(told.status, 255);
  EXPECT_EQ(told.output, alone.output);  // the report itself, unchanged
  EXPECT_NE(told.output.find("Path/File access error in module QUENTAR"), std::string::npos);
  EXPECT_EQ(told.errors.substr(0, 12), "quentar: C:\\") << told.errors;
  const std::string end = "\\BIRD.SDS (" + (dir / "BIRD.SDS") + "): Is a directory\n";
  ASSERT_GE(told.errors.size(), end.size());
  EXPECT_EQ(told.errors.substr(told.errors.size() - end.size()), end) << told.errors;
  EXPECT_EQ(alone.errors, "");

  // A failure that no system call gave: its message.
  const auto rejected = runQuentar(dir.path(), {"a;b"}, apart);
  EXPECT_EQ(rejected.status, 255);
  EXPECT_EQ(rejected.errors, "quentar: Bad file name\n");
}

// Where the dump is not the sound, a line on standard error says so; the
// report on standard output stays as it is.
TEST(Faults, AWarningWhereTheDumpIsNotTheSound) {
  using testing::VocBuilder;
  const std::string samples(400, '\x80');
  // An extended block: time constant 65536 - 256,000,000 / (2 x 22,050), stereo.
  const std::string stereo("\x53\xE9\x00\x01", 4);
  const struct {
    const char* what;
    std::string voice;
    const char* says;  // "" for no warning
  } cases[] = {
      {"the dump is the sound", VocBuilder().header().voice(166, 0, samples).terminator().bytes(), ""},
      // Past the end, every dump sample from beyond the file is counted:
      // the block's own and the two after it.
      {"a block past the end of the file",
       VocBuilder().header().blockWithLength(1, 1002, std::string("\xA6\x00", 2) + samples).bytes(),
       "the converted block runs past the end of the file: its last 602 samples are 00h (full negative)"},
      {"a block of 1,000 with 400 samples there",
       VocBuilder().header().blockWithLength(1, 1000, std::string("\xA6\x00", 2) + samples).bytes(),
       "the converted block runs past the end of the file: its last 600 samples are 00h (full negative)"},
      {"a block of 3 with none there",
       VocBuilder().header().blockWithLength(1, 3, std::string("\xA6\x00", 2)).bytes(),
       "the converted block runs past the end of the file: its last 3 samples are 00h (full negative)"},
      {"a block whole, the file ending after it", VocBuilder().header().voice(166, 0, samples).bytes(), ""},
      // No dump at all.
      {"only packed voice blocks",
       VocBuilder()
           .header()
           .voice(166, 1, samples)
           .voice(166, 3, "ab")
           .voice(166, 1, "cd")
           .terminator()
           .bytes(),
       "no dump: its voice blocks are all packed (4-bit, 2 bit), which is not converted"},
      {"sound in a type-9 block",
       VocBuilder().header().block(9, std::string(12, '\x01') + samples).terminator().bytes(),
       "no dump: its sound is in a type-9 block (the later format of voice data), which is not converted"},
      {"no voice block", VocBuilder().header().silence(10, 166).terminator().bytes(),
       "no dump: it has no voice block"},
      {"continuation blocks",
       VocBuilder()
           .header()
           .voice(166, 0, samples)
           .continuation(std::string(100, 'a'))
           .continuation("bc")
           .terminator()
           .bytes(),
       "the sound goes on in continuation blocks that are not converted: the dump holds 400 of 502 samples"},
      {"an extended block",
       VocBuilder().header().block(8, stereo).voice(166, 0, samples).terminator().bytes(),
       "an extended block says stereo at 22050 Hz: the dump is interleaved stereo at 11111 Hz"},
      {"later voice blocks",
       VocBuilder()
           .header()
           .voice(166, 0, samples)
           .silence(10, 166)
           .voice(166, 0, samples)
           .voice(166, 1, "ab")
           .terminator()
           .bytes(),
       "2 later voice blocks are not converted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    dir.write("A.VOC", c.voice);
    RunOptions apart;
    apart.separateErrors = true;
    const auto told = runQuentar(dir.path(), {"a"}, apart);
    const auto alone = runQuentar(dir.path(), {"a"});
    EXPECT_EQ(told.status, 0);
    EXPECT_EQ(told.output, alone.output);
    if (*c.says) {
      const std::string end = "\\A.VOC (" + (dir / "A.VOC") + "): " + c.says + "\n";
      ASSERT_GE(told.errors.size(), end.size()) << told.errors;
      EXPECT_EQ(told.errors.substr(told.errors.size() - end.size()), end) << told.errors;
      EXPECT_EQ(told.errors.rfind("quentar: C:\\", 0), 0u) << told.errors;
    } else {
      EXPECT_EQ(told.errors, "");
    }
  }
}

}  // namespace
}  // namespace quentar
