#include "files/file_table.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>

#include "failure_matchers.h"
#include "memory_run.h"
#include "run_program.h"
#include "temp_dir.h"

namespace quentar {
namespace {

using testing::HostCall;

// File access on a host held in memory, whose C: and current directory are /d.
class FileTableTest : public ::testing::Test, protected testing::MemoryDisk {
 protected:
  void write(const std::string& name, const std::string& bytes) { host.addFile("/d/" + name, bytes); }
  std::string read(const std::string& name) const { return host.content("/d/" + name).value_or("(none)"); }
};

// What only a real file system shows: access rights.
class RealFileTableTest : public ::testing::Test {
 protected:
  testing::TempDir root;
  PosixHostFiles host;
  DosFileSystem view{host, root.path().string(), root.path().string()};
  FileTable files{view};
};

TEST_F(FileTableTest, OpeningAMissingNameCreatesAnEmptyFile) {
  files.openBinaryFile("new.dat", 1);
  EXPECT_EQ(files.nextPosition(1), 1);
  EXPECT_EQ(read("NEW.DAT"), "");
}

// What the read-ahead holds is looked at without a read, and gone past.
TEST_F(FileTableTest, TheBytesReadAheadAreSeenWithoutARead) {
  write("TEN", "0123456789");
  files.openBinaryFile("TEN", 1);
  EXPECT_TRUE(files.held(1).empty());  // nothing read yet
  std::array<char, 1> first{};
  files.readBytes(1, first);
  const int reads = host.calls(HostCall::read);
  EXPECT_EQ(std::string(files.held(1).data(), files.held(1).size()), "123456789");
  files.advance(1, 3);
  EXPECT_EQ(files.nextPosition(1), 5);
  EXPECT_EQ(std::string(files.held(1).data(), files.held(1).size()), "456789");
  files.advance(1, 100);  // no further than what is held
  EXPECT_EQ(files.nextPosition(1), 11);
  EXPECT_TRUE(files.held(1).empty());
  files.setPosition(1, 2);
  EXPECT_EQ(std::string(files.held(1).data(), files.held(1).size()), "123456789");
  EXPECT_EQ(host.calls(HostCall::read), reads);
}

// A file opened after another is closed takes the room its read-ahead
// left, and nothing of what it held: a shorter file, one gone at its open
// and one made anew read as themselves.
TEST_F(FileTableTest, AFileOpenedAfterAnotherReadsOnlyItself) {
  write("LONG", std::string(5000, 'L'));
  write("SHORT", "ss");
  const auto firstBytes = [&](const char* name, int fileNumber) {
    files.openBinaryFile(name, fileNumber);
    std::array<char, 4> bytes{};
    files.readBytes(fileNumber, bytes);
    const std::vector<char> held(files.held(fileNumber).begin(), files.held(fileNumber).end());
    files.closeFile(fileNumber);
    return std::string(bytes.data(), bytes.size()) + "|" + std::string(held.begin(), held.end()).substr(0, 3);
  };
  EXPECT_EQ(firstBytes("LONG", 1), "LLLL|LLL");
  EXPECT_EQ(firstBytes("SHORT", 1), std::string("ss\0\0|", 5));
  EXPECT_EQ(firstBytes("LONG", 2), "LLLL|LLL");
  host.beforeCall(HostCall::open, [&] { host.removeEntry("/d/SHORT"); });
  files.openVoiceFile("SHORT", 3);
  std::array<char, 4> gone{'x', 'x', 'x', 'x'};
  files.readBytes(3, gone);
  EXPECT_EQ(std::string(gone.data(), gone.size()), std::string(4, '\0'));
  files.closeAllFiles();
  EXPECT_EQ(firstBytes("SHORT", 1), std::string("\0\0\0\0|", 5));  // made anew, empty
}

TEST_F(FileTableTest, ReadsPastTheEndDeliverZeros) {
  write("TEN", "0123456789");
  files.openBinaryFile("TEN", 1);
  std::array<char, 26> header{};
  header.fill('x');
  files.readBytes(1, header);
  EXPECT_EQ(std::string(header.data(), 26), std::string("0123456789") + std::string(16, '\0'));
  EXPECT_EQ(files.nextPosition(1), 11);
  std::array<char, 3> more{'x', 'x', 'x'};
  files.readBytes(1, more);
  EXPECT_EQ(std::string(more.data(), 3), std::string(3, '\0'));
  EXPECT_EQ(files.nextPosition(1), 11);
  std::string empty;
  files.readBytes(1, empty);
  EXPECT_EQ(files.nextPosition(1), 11);

  files.setPosition(1, 6);
  std::string text(40, ' ');
  files.readBytes(1, text);
  EXPECT_EQ(text, std::string("56789") + std::string(35, '\0'));
  files.setPosition(1, 1);
  files.readBytes(1, more);
  EXPECT_EQ(std::string(more.data(), 3), "012");
  files.setPosition(1, 100000);
  files.readBytes(1, more);
  EXPECT_EQ(std::string(more.data(), 3), std::string(3, '\0'));
  EXPECT_FAILURE(files.setPosition(1, 0), kBadRecordNumber);
  EXPECT_FAILURE(files.setPosition(1, -5), kBadRecordNumber);
  files.closeFile(1);
  EXPECT_EQ(read("TEN"), "0123456789");  // opening and reading leave it as it was
}

TEST_F(FileTableTest, WritesLandAtThePosition) {
  write("OUT", "abcdef");
  files.openBinaryFile("OUT", 2);
  files.setPosition(2, 3);
  files.writeBytes(2, std::string_view("XY"));
  EXPECT_EQ(files.nextPosition(2), 5);
  EXPECT_EQ(read("OUT"), "abXYef");  // written at once, nothing shortened
  files.setPosition(2, 9);
  files.writeBytes(2, std::string_view("Z"));
  EXPECT_EQ(read("OUT"), std::string("abXYef\0\0Z", 9));
}

TEST_F(FileTableTest, ReadAheadSeesWhatWasWritten) {
  write("RW", std::string(100, 'a'));
  files.openBinaryFile("RW", 1);
  std::array<char, 2> two{};
  files.readBytes(1, two);
  files.writeBytes(1, std::string_view("bb"));
  files.setPosition(1, 3);
  files.readBytes(1, two);
  EXPECT_EQ(std::string(two.data(), 2), "bb");
}

TEST_F(FileTableTest, NumbersAndNames) {
  EXPECT_FAILURE(files.openBinaryFile("A", 0), kBadFileNameOrNumber);
  EXPECT_FAILURE(files.openBinaryFile("A", 256), kBadFileNameOrNumber);
  EXPECT_FAILURE(files.openBinaryFile("", 1), kBadFileNameOrNumber);
  EXPECT_FAILURE(files.openBinaryFile("A;B", 1), kBadFileName);
  EXPECT_FAILURE(files.openBinaryFile("B:A", 1), kDeviceUnavailable);
  EXPECT_FAILURE(files.openBinaryFile("NODIR\\A", 1), kPathNotFound);
  files.openBinaryFile("A", 1);
  EXPECT_FAILURE(files.openBinaryFile("B", 1), kFileAlreadyOpen);
  files.openBinaryFile("A", 255);  // the same file under two numbers
  std::array<char, 1> one{};
  EXPECT_FAILURE(files.readBytes(3, one), kBadFileNameOrNumber);
  EXPECT_FAILURE(files.writeBytes(3, std::string_view("x")), kBadFileNameOrNumber);
  EXPECT_FAILURE(files.setPosition(3, 1), kBadFileNameOrNumber);
  EXPECT_FAILURE(files.nextPosition(3), kBadFileNameOrNumber);
  files.closeFile(3);  // not open: nothing happens
  files.closeAllFiles();
  EXPECT_FAILURE(files.nextPosition(1), kBadFileNameOrNumber);
}

// Access rights bind only a plain user: as root, the case runs in a child
// process that has become the user "nobody". `body` returns what failed, or "".
template <typename Body>
void runAsPlainUser(const testing::TempDir& root, Body body) {
  if (::geteuid() != 0) {
    EXPECT_EQ(body(), "");
    return;
  }
  ::chmod(root.path().c_str(), 0777);
  const testing::ProgramRun run = testing::runInChild([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(3);
    const std::string problem = body();
    if (!problem.empty()) std::printf("%s", problem.c_str());
    std::fflush(stdout);
    std::_Exit(problem.empty() ? 0 : 1);
  });
  if (run.status == 3) GTEST_SKIP() << "cannot become the user nobody";
  EXPECT_EQ(run.status, 0) << run.output;
}

std::string failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return std::to_string(failure.number());
  }
  return "none";
}

TEST_F(RealFileTableTest, ReadOnlyFileOpensForReading) {
  root.write("RO", "data");
  ::chmod((root / "RO").c_str(), 0444);
  runAsPlainUser(root, [&]() -> std::string {
    files.openBinaryFile("RO", 1);
    std::array<char, 4> four{};
    files.readBytes(1, four);
    if (std::string(four.data(), 4) != "data") return "read wrong bytes";
    const std::string write = failureOf([&] { files.writeBytes(1, std::string_view("x")); });
    return write == std::to_string(kPathFileAccessError) ? "" : "write gave " + write;
  });
}

TEST_F(RealFileTableTest, FileThatCanNeitherBeOpenedNorCreated) {
  root.write("NONE", "data");
  ::chmod((root / "NONE").c_str(), 0);
  std::filesystem::create_directory(root.path() / "locked");
  ::chmod((root / "locked").c_str(), 0555);
  runAsPlainUser(root, [&]() -> std::string {
    const std::string none = failureOf([&] { files.openBinaryFile("NONE", 1); });
    const std::string locked = failureOf([&] { files.openBinaryFile("LOCKED\\NEW", 1); });
    const std::string expected = std::to_string(kPathFileAccessError);
    return none == expected && locked == expected ? "" : "gave " + none + " and " + locked;
  });
}

// The same file access on a host held in memory, with faults on demand.
class FileTableFaultTest : public ::testing::Test, protected testing::MemoryDisk {
 protected:
  // Writes `chunks` to a new file OUT as file 2, one writeBytes each.
  void writeChunks(std::initializer_list<std::string_view> chunks) {
    files.openBinaryFile("OUT", 2);
    for (std::string_view chunk : chunks) files.writeBytes(2, chunk);
  }
};

TEST_F(FileTableFaultTest, FullDiskKeepsWhatFitted) {
  host.limitSpace(10);
  EXPECT_FAILURE(writeChunks({"abcdef", "ghijkl", "mn"}), kDiskFull);
  EXPECT_EQ(host.content("/d/OUT"), "abcdefghij");
  files.closeAllFiles();
  EXPECT_EQ(host.openHandles(), 0);
}

TEST_F(FileTableFaultTest, ShortWriteAndInterruptionsLoseNothing) {
  host.shortWrite(2);
  host.failCall(HostCall::write, EINTR, 3);
  host.failCall(HostCall::read, EINTR);
  host.failCall(HostCall::open, EINTR);
  writeChunks({"abcdef", "gh"});
  EXPECT_EQ(host.content("/d/OUT"), "abcdefgh");
  files.setPosition(2, 1);
  std::array<char, 8> back{};
  files.readBytes(2, back);
  EXPECT_EQ(std::string(back.data(), 8), "abcdefgh");
  host.failCall(HostCall::close, EINTR);
  files.closeFile(2);  // the file is closed all the same
  EXPECT_EQ(host.openHandles(), 0);
}

TEST_F(FileTableFaultTest, ErrorsBecomeTheirFailures) {
  const struct {
    HostCall call;
    int error;
    int failure;
    int times = 1;  // calls in a row that fail
  } cases[] = {
      {HostCall::write, ENOSPC, kDiskFull},
      {HostCall::write, EDQUOT, kDiskFull},
      {HostCall::write, EIO, kDeviceIoError},
      {HostCall::write, EROFS, kPermissionDenied},
      {HostCall::write, EACCES, kPathFileAccessError},
      {HostCall::close, EIO, kDeviceIoError},
      {HostCall::close, ENOSPC, kDiskFull},
      {HostCall::close, EDQUOT, kDiskFull},
      {HostCall::read, EIO, kDeviceIoError},
      {HostCall::open, EACCES, kPathFileAccessError, 3},
      {HostCall::open, EMFILE, kTooManyFiles},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.call)) + " " + std::strerror(c.error));
    host.addFile("/d/OUT", "old");
    for (int nth = 1; nth <= c.times; ++nth) host.failCall(c.call, c.error, nth);
    std::array<char, 1> one{};
    EXPECT_FAILURE(
        {
          files.openBinaryFile("OUT", 2);
          files.readBytes(2, one);
          files.writeBytes(2, std::string_view("x"));
          files.closeFile(2);
        },
        c.failure);
    files.closeAllFiles();
    EXPECT_EQ(host.openHandles(), 0);
  }
}

TEST_F(FileTableFaultTest, ACreatedFileIsSeenByTheNextOpen) {
  files.openBinaryFile("new.sds", 2);
  files.writeBytes(2, std::string_view("data"));
  files.closeFile(2);
  const int lists = host.calls(HostCall::list);
  files.openBinaryFile("NEW.SDS", 1);
  std::array<char, 4> four{};
  files.readBytes(1, four);
  EXPECT_EQ(std::string(four.data(), 4), "data");
  EXPECT_EQ(host.calls(HostCall::list), lists);  // the kept view was enough
}

// A file made where the file system has no room for another entry.
// A new dump, under its aliased voice file's host name or under its DOS
// name, is made without a status of that name first: the exclusive
// create tells whether it is taken. The one status left is the directory's,
// once the dump is made.
TEST_F(FileTableFaultTest, ANewFileIsMadeWithoutAskingForItsName) {
  host.addFile("/d/sound number one.voc", "voice");
  host.addFile("/d/Lower.voc", "voice");
  for (const auto& [voice, dump, made] :
       {std::tuple{"SOUNDN~1.VOC", "SOUNDN~1.SDS", "/d/sound number one.sds"},
        std::tuple{"LOWER.VOC", "LOWER.SDS", "/d/LOWER.SDS"}}) {
    files.openVoiceFile(voice, 1);
    const int before = host.calls(HostCall::status);
    files.openReplacing(dump, 2, 1);
    EXPECT_EQ(host.calls(HostCall::status) - before, 1) << dump;
    files.writeBytes(2, std::string_view("new"));
    files.closeAllFiles();
    EXPECT_EQ(host.content(made), "new") << made;
  }
}

// The dump of an aliased voice file is named from its host name, which no
// view holds: it is opened first where the last such dump was there, made
// first otherwise, and either way it ends as the new dump.
TEST_F(FileTableFaultTest, ADumpNoViewKnowsIsTriedAsTheLastOneWas) {
  for (const char* voice : {"sound one", "sound two", "sound three", "sound four"}) {
    host.addFile(std::string("/d/") + voice + ".voc", "voice");
  }
  host.addFile("/d/sound one.sds", "old one");
  host.addFile("/d/sound two.sds", "old two");
  host.addFile("/d/sound four.sds", "old four");
  const struct {
    const char* voice;
    const char* dump;
    const char* made;
    int opens;
  } cases[] = {
      {"SOUNDO~1.VOC", "SOUNDO~1.SDS", "/d/sound one.sds", 2},  // made first: there already
      {"SOUNDT~1.VOC", "SOUNDT~1.SDS", "/d/sound two.sds", 1},  // opened first: there
      {"SOUNDT~2.VOC", "SOUNDT~2.SDS", "/d/sound three.sds", 2},  // opened first: not there
      {"SOUNDF~1.VOC", "SOUNDF~1.SDS", "/d/sound four.sds", 2},  // made first: there already
  };
  for (const auto& c : cases) {
    files.openVoiceFile(c.voice, 1);
    const int before = host.calls(HostCall::open);
    files.openReplacing(c.dump, 2, 1);
    EXPECT_EQ(host.calls(HostCall::open) - before, c.opens) << c.dump;
    files.writeBytes(2, std::string_view("new"));
    files.closeAllFiles();
    EXPECT_EQ(host.content(c.made), "new") << c.made;
  }
}

// A voice file of the current directory and its dump are opened without
// the current directory's DOS names: only it is listed, however many
// entries its parents hold. A report still gives their whole names.
TEST(FileTableNames, FilesOfTheCurrentDirectoryNeedNoNamesOfIt) {
  testing::MemoryHostFiles host;
  for (int i = 0; i < 200; ++i) host.addFile("/p/sound number " + std::to_string(i) + ".voc", "");
  host.addFile("/p/My Sounds/here/bird.voc", "voice");
  DosFileSystem view(host, "/", "/p/My Sounds/here");
  FileTable files(view);
  files.openVoiceFile("BIRD.VOC", 1);
  files.openReplacing("BIRD.SDS", 2, 1);
  files.writeBytes(2, std::string_view("dump"));
  EXPECT_EQ(host.calls(testing::HostCall::list), 1);
  EXPECT_EQ(host.content("/p/My Sounds/here/BIRD.SDS"), "dump");
  EXPECT_EQ(files.dosPathOf(1), "C:\\P\\MYSOUN~1\\HERE\\BIRD.VOC");
  host.failCall(HostCall::write, ENOSPC);
  EXPECT_FAILURE(files.writeBytes(2, std::string_view("more")), kDiskFull);
  ASSERT_TRUE(files.lastFailure());
  EXPECT_EQ(files.lastFailure()->dosPath, "C:\\P\\MYSOUN~1\\HERE\\BIRD.SDS");
  files.closeAllFiles();
  // Where the current directory cannot be named by then, the file's own
  // name stands.
  DosFileSystem gone(host, "/", "/p/My Sounds/here");
  FileTable others(gone);
  others.openVoiceFile("BIRD.VOC", 1);
  host.failCall(HostCall::status, ENOENT);
  EXPECT_EQ(others.dosPathOf(1), "BIRD.VOC");
  others.closeAllFiles();
}

// Where another program takes the name meanwhile, its file is left alone:
// a new file of a host base whose name is taken is made under its DOS name.
TEST_F(FileTableFaultTest, ANewFileWhoseHostNameIsTakenTakesItsDosName) {
  host.addFile("/d/My Song.voc", "voice");
  host.beforeCall(HostCall::open, [&] { host.addFile("/d/My Song.txt", "theirs"); });
  files.openBinaryFile("MYSONG~1.TXT", 1);
  files.writeBytes(1, std::string_view("ours"));
  files.closeAllFiles();
  EXPECT_EQ(host.content("/d/My Song.txt"), "theirs");
  EXPECT_EQ(host.content("/d/MYSONG~1.TXT"), "ours");
}

TEST_F(FileTableFaultTest, NoRoomForANewFileIsTooManyFiles) {
  for (const int error : {ENOSPC, EDQUOT}) {
    host.failCall(HostCall::open, error, 1);  // the creation: a name not there is made at once
    EXPECT_FAILURE(files.openBinaryFile("NEW.SDS", 2), kTooManyFiles);
    EXPECT_EQ(host.openHandles(), 0);
  }
}

// The safe replacement: what the name led to when it was opened decides,
// and nothing reached through a link is ever written.
TEST_F(FileTableFaultTest, ReplacementNeverWritesThroughALink) {
  const struct {
    const char* what;
    std::function<void(testing::MemoryHostFiles&)> make;
  } cases[] = {
      {"a symbolic link", [](auto& h) { h.addSymbolicLink("/d/OUT.SDS", "TARGET"); }},
      {"a hard link", [](auto& h) { h.addHardLink("/d/OUT.SDS", "/d/TARGET"); }},
      {"a dangling link", [](auto& h) { h.addSymbolicLink("/d/OUT.SDS", "NOWHERE"); }},
      {"a link to a file nobody may write",
       [](auto& h) {
         h.makeReadOnly("/d/TARGET");
         h.addSymbolicLink("/d/OUT.SDS", "TARGET");
       }},
      {"a FIFO", [](auto& h) { h.addFifo("/d/OUT.SDS"); }},
      {"a socket", [](auto& h) { h.addSocket("/d/OUT.SDS"); }},
      // A second link to another file when opened, a plain file renamed
      // over it before the handle is looked at: that other file has one
      // link left by then, and the name no longer holds it.
      {"a hard link swapped for a plain file during the open",
       [](auto& h) {
         h.addHardLink("/d/OUT.SDS", "/d/TARGET");
         h.beforeCall(
             HostCall::statusOfHandle,
             [&h] {
               h.addFile("/d/NEW", "new");
               h.rename("/d/NEW", "/d/OUT.SDS");
             },
             3);  // after the voice file's open and the identity of the file read
       }},
      // A plain file when the name is looked up, a link renamed over it
      // before the open: the open sees the link.
      {"a link swapped in before the open",
       [](auto& h) {
         h.addFile("/d/OUT.SDS", "plain");
         h.beforeCall(
             HostCall::open,
             [&h] {
               h.addSymbolicLink("/d/LINK", "TARGET");
               h.rename("/d/LINK", "/d/OUT.SDS");
             },
             2);  // the voice file's open is the first
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.addFile("/d/VOICE", "voice");
    host.addFile("/d/TARGET", "target");
    c.make(host);
    files.openBinaryFile("VOICE", 1);
    files.openReplacing("OUT.SDS", 2, 1);
    files.writeBytes(2, std::string_view("dump"));
    files.closeAllFiles();
    EXPECT_EQ(host.content("/d/TARGET"), "target");
    EXPECT_EQ(host.content("/d/OUT.SDS"), "dump");
    HostStatus status;
    ASSERT_EQ(host.statusOf("/d/OUT.SDS", status, false), 0);
    EXPECT_EQ(status.kind, HostStatus::Kind::regular);
    EXPECT_EQ(status.links, 1u);
    host.removeEntry("/d/OUT.SDS");
    host.removeEntry("/d/TARGET");
    EXPECT_EQ(host.openHandles(), 0);
  }
}

TEST_F(FileTableFaultTest, TheFileBeingReadIsNeverReplaced) {
  host.addFile("/d/VOICE", "voice");
  host.addHardLink("/d/OUT.SDS", "/d/VOICE");
  files.openBinaryFile("VOICE", 1);
  EXPECT_FAILURE(files.openReplacing("OUT.SDS", 2, 1), kFileAlreadyOpen);
  EXPECT_EQ(host.content("/d/OUT.SDS"), "voice");
}

// A voice file is only read: opened read-only, never made; one gone since
// the search reads as empty, one that became a socket is no file.
TEST_F(FileTableFaultTest, AVoiceFileIsOnlyRead) {
  host.addFile("/d/VOICE", "voice");
  files.openVoiceFile("VOICE", 1);
  EXPECT_EQ(host.lastOpenFlags() & O_ACCMODE, O_RDONLY);
  EXPECT_FAILURE(files.writeBytes(1, std::string_view("x")), kPathFileAccessError);
  files.closeAllFiles();
  files.openVoiceFile("GONE", 1);
  std::array<char, 4> bytes{'x', 'x', 'x', 'x'};
  files.readBytes(1, bytes);
  EXPECT_EQ(bytes, (std::array<char, 4>{}));
  files.closeAllFiles();
  EXPECT_FALSE(host.exists("/d/GONE"));
  host.addSocket("/d/SOCK");
  EXPECT_FAILURE(files.openVoiceFile("SOCK", 1), kPathFileAccessError);
  EXPECT_EQ(host.content("/d/VOICE"), "voice");
  EXPECT_EQ(host.openHandles(), 0);
}

// A found name that has become a FIFO is opened without waiting for a
// writer, and refused as no file.
TEST_F(FileTableFaultTest, AVoiceFileThatIsNoFileIsRefusedAtOnce) {
  host.addFifo("/d/PIPE.VOC");
  EXPECT_FAILURE(files.openBinaryFile("PIPE.VOC", 1), kPathFileAccessError);
  host.makeReadOnly("/d/PIPE.VOC");  // only a read-only open is left, which would wait
  EXPECT_FAILURE(files.openBinaryFile("PIPE.VOC", 1), kPathFileAccessError);
  EXPECT_EQ(host.openHandles(), 0);
}

}  // namespace
}  // namespace quentar

namespace quentar {
namespace {

// An older file of one link is written over in place, never emptied first,
// and cut at the end of the bytes written however the writing ends: at its
// close, at a failure's close of every file, and by the dump cut that a
// signal's handler calls meanwhile. What lies past the bytes written never
// reads back as the file's.
class OverwriteTest : public ::testing::Test, protected testing::MemoryDisk {
 protected:
  void SetUp() override {
    host.addFile("/d/VOICE", "voice");
    host.addFile("/d/OUT.SDS", std::string(40, 'o'));
  }
  std::string dump() const { return host.content("/d/OUT.SDS").value_or("(none)"); }

  DumpCut cut{host};
  FileTable table{view, &cut};
};

TEST_F(OverwriteTest, WrittenOverInPlaceAndCutAtTheBytesWritten) {
  table.openBinaryFile("VOICE", 1);
  table.openReplacing("OUT.SDS", 2, 1);
  EXPECT_EQ(host.calls(HostCall::truncate), 0);
  EXPECT_EQ(table.sizeAtOpen(2), 0);
  table.writeBytes(2, std::string_view("new start"));
  EXPECT_EQ(dump(), "new start" + std::string(31, 'o'));
  table.setPosition(2, 1);
  std::array<char, 12> back{};
  table.readBytes(2, back);
  EXPECT_EQ(std::string(back.data(), back.size()), std::string("new start\0\0\0", 12));
  // What a signal's handler does now.
  cut.cut();
  EXPECT_EQ(dump(), "new start");
  table.setPosition(2, 10);
  table.writeBytes(2, std::string_view(" and more"));
  table.closeFile(2);
  EXPECT_EQ(dump(), "new start and more");
  // Let go of at the close: a later signal cuts nothing.
  const int cuts = host.calls(HostCall::truncate);
  cut.cut();
  EXPECT_EQ(host.calls(HostCall::truncate), cuts);
}

// The handlers that call the cut are set once, as the first file is held:
// a run that makes only new files, or reads only, sets none.
TEST_F(OverwriteTest, TheCutIsArmedBeforeTheFirstFileWrittenOver) {
  int armed = 0;
  cut.armWith({[](void* count) { ++*static_cast<int*>(count); }, &armed});
  table.openBinaryFile("VOICE", 1);
  table.openReplacing("NEW.SDS", 2, 1);
  table.writeBytes(2, std::string_view("new"));
  table.closeFile(2);
  EXPECT_EQ(armed, 0);
  for (int round = 0; round < 2; ++round) {
    table.openReplacing("OUT.SDS", 2, 1);
    EXPECT_EQ(armed, 1);
    table.writeBytes(2, std::string_view("over"));
    table.closeFile(2);
  }
  EXPECT_EQ(dump(), "over");
}

// The dump's lookup takes the current directory's status from its voice
// file's, a moment before: one status of the directory a file, and one of
// the dump's name (that it still holds the file opened).
TEST_F(OverwriteTest, AVoiceFileAndItsDumpAskTheDirectoryOnce) {
  table.openVoiceFile("VOICE", 1);
  table.closeFile(1);
  const int before = host.calls(HostCall::status);
  table.openVoiceFile("VOICE", 1);
  table.openReplacing("OUT.SDS", 2, 1);
  EXPECT_EQ(host.calls(HostCall::status) - before, 2);
  table.writeBytes(2, std::string(40, 'n'));
  table.closeAllFiles();
  EXPECT_EQ(dump(), std::string(40, 'n'));
  EXPECT_EQ(host.calls(HostCall::truncate), 0);  // all of it written over: nothing to cut
}

TEST_F(OverwriteTest, AFailureLeavesTheBytesWrittenAlone) {
  const struct {
    const char* what;
    std::function<void(testing::MemoryHostFiles&)> fault;
    std::string left;
  } cases[] = {
      {"the third write fails", [](auto& h) { h.failCall(HostCall::write, EIO, 3); }, "onetwo"},
      {"the first write fails", [](auto& h) { h.failCall(HostCall::write, EIO, 1); }, ""},
      {"the third write takes part",
       [](auto& h) {
         h.shortWrite(2, 3);
         h.failCall(HostCall::write, ENOSPC, 4);
       },
       "onetwoth"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.addFile("/d/OUT.SDS", std::string(40, 'o'));
    table.openBinaryFile("VOICE", 1);
    table.openReplacing("OUT.SDS", 2, 1);
    c.fault(host);
    bool failed = false;
    try {
      for (std::string_view chunk : {"one", "two", "three"}) table.writeBytes(2, chunk);
    } catch (const Failure&) {
      failed = true;
    }
    EXPECT_TRUE(failed);
    table.closeAllFiles();
    EXPECT_EQ(dump(), c.left);
    EXPECT_EQ(host.openHandles(), 0);
  }
}

TEST_F(OverwriteTest, ACutThatFailsAtTheCloseFailsIt) {
  table.openBinaryFile("VOICE", 1);
  table.openReplacing("OUT.SDS", 2, 1);
  table.writeBytes(2, std::string_view("new"));
  host.failCall(HostCall::truncate, EINTR);
  host.failCall(HostCall::truncate, EIO, 2);
  EXPECT_FAILURE(table.closeFile(2), kDeviceIoError);
  table.closeAllFiles();
  EXPECT_EQ(host.openHandles(), 0);
}

}  // namespace
}  // namespace quentar
