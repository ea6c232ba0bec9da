// quentar-receive end to end, against the project's simulated sampler on a
// pseudo-terminal; and the round trip of the example voice file through
// QUENTAR, quentar-send and quentar-receive.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "dump_builder.h"
#include "run_program.h"
#include "sampler_program.h"
#include "temp_dir.h"

namespace quentar {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Waits for `pid` with a generous deadline, killing it past that; the exit
// status, or 128 + the signal.
int waitWithin(int pid) {
  const int raw = testing::rawStatusWithin(pid);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// Until quentar-receive's temporary file of S00000.SDS holds `bytes`.
bool temporaryGrows(const testing::TempDir& dir, std::uintmax_t bytes) {
  const auto deadline = Clock::now() + 30s;
  while (Clock::now() < deadline) {
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().filename().string().rfind(".S00000.SDS", 0) == 0 && entry.file_size() > bytes)
        return true;
    }
    ::poll(nullptr, 0, 5);
  }
  return false;
}

// The names in the directory, sorted.
std::vector<std::string> namesIn(const testing::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using Sampler = testing::SamplerProgram;

class ReceiveTest : public ::testing::Test {
 protected:
  int run(const char* executable, const std::vector<std::string>& arguments) {
    const int errors = ::open((dir / ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int pid = testing::startProgram(executable, dir.path(), arguments, errors, errors);
    ::close(errors);
    return waitWithin(pid);
  }
  int receive(const std::vector<std::string>& arguments) {
    return run(QUENTAR_RECEIVE_EXECUTABLE, arguments);
  }
  std::string errors() const { return dir.read(".err"); }

  testing::TempDir dir;
};

// QUENTAR converts the example, quentar-send sends it to the sampler,
// quentar-receive asks for it back: the same bytes.
TEST_F(ReceiveTest, TheRoundTripGivesBackWhatQuentarWrote) {
  fs::copy_file(QUENTAR_EXAMPLE_VOC, dir / "BIRD.VOC");
  ASSERT_EQ(testing::runQuentar(dir.path(), {"bird"}).status, 0);
  ASSERT_TRUE(dir.exists("BIRD.SDS"));
  const std::string script = std::string("'") + QUENTAR_SEND_EXECUTABLE + "' \"$PORT\" BIRD.SDS && '" +
                             QUENTAR_RECEIVE_EXECUTABLE + "' \"$PORT\" 0";
  EXPECT_EQ(run(QUENTAR_SAMPLER_EXECUTABLE, {"--", "sh", "-c", script}), 0) << errors();
  EXPECT_EQ(dir.read("S00000.SDS"), dir.read("BIRD.SDS"));
  EXPECT_NE(errors().find("S00000.SDS: sample 0 received, 5557 words of 16 bits at 11111 Hz, 139 packets, "
                          "0 asked again, "),
            std::string::npos)
      << errors();
}

// A named sample with two loops of its own, backed up and restored into
// another slot, comes back with its name and loops: the backup holds the
// dump as the sampler sent it and its name and loops after it.
TEST_F(ReceiveTest, ANamedSampleWithLoopsTravelsWhole) {
  const std::string extras = testing::nameBytes(0, "KICK 808") + testing::loopBytes(0, 1, 0x00, 100, 200) +
                             testing::loopBytes(0, 2, 0x01, 40, 90);
  dir.write("NAMED.SDS", testing::wholeDump(12) + extras);
  fs::create_directory(dir / "saved");
  const std::string script = std::string("'") + QUENTAR_RECEIVE_EXECUTABLE + "' \"$PORT\" 0 && '" +
                             QUENTAR_SEND_EXECUTABLE + "' --sample 5 \"$PORT\" S00000.SDS";
  EXPECT_EQ(
      run(QUENTAR_SAMPLER_EXECUTABLE, {"--slot", "0=NAMED.SDS", "--save", "saved", "--", "sh", "-c", script}),
      0)
      << errors();
  EXPECT_EQ(dir.read("S00000.SDS"), dir.read("NAMED.SDS"));
  EXPECT_NE(errors().find("0 asked again, with its name and 2 loops, "), std::string::npos) << errors();
  EXPECT_NE(
      errors().find("S00000.SDS to sample 5: 12 packets sent, acknowledged, 0 resent, its name and 2 loops "
                    "after it"),
      std::string::npos)
      << errors();
  std::string five = testing::wholeDump(12);
  five[4] = 5;
  five += testing::nameBytes(5, "KICK 808") + testing::loopBytes(5, 1, 0x00, 100, 200) +
          testing::loopBytes(5, 2, 0x01, 40, 90);
  EXPECT_EQ(dir.read("saved/S00005.SDS"), five);
}

// A look inside a bank: a line for each sample there, one for each run of
// empty slots; no packet is asked for and no file written.
TEST_F(ReceiveTest, ALookInsideTheSampler) {
  dir.write("A.SDS", testing::wholeDump(3));
  Sampler sampler(dir, {"--slot", "1=A.SDS", "--slot", "4=A.SDS", "--name", "4=Warm/Pad", "--fault",
                        "nak-empty", "--log", "log"});
  const int out = ::open((dir / ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int errors = ::open((dir / ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int pid = testing::startProgram(QUENTAR_RECEIVE_EXECUTABLE, dir.path(),
                                        {"--contents", sampler.port, "0-6"}, out, errors);
  ::close(out);
  ::close(errors);
  EXPECT_EQ(waitWithin(pid), 0) << this->errors();
  EXPECT_EQ(
      dir.read(".out"),
      "     sample  name                          words  bits     rate  loop            start          end\n"
      "          0  empty\n"
      "          1                                  120    16    11111  forward             0          120\n"
      "        2-3  empty\n"
      "          4  Warm/Pad                        120    16    11111  forward             0          120\n"
      "        5-6  empty\n");
  sampler.stop();
  EXPECT_EQ(dir.read("log").find("in ack"), std::string::npos) << dir.read("log");
  EXPECT_EQ(dir.read("log").find("out packet"), std::string::npos) << dir.read("log");
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{".err", ".out", "A.SDS", "log"}));
}

// --names: each file bears its sample's name where the sampler tells one,
// as a file name can hold it; the rule for a file that stands applies.
TEST_F(ReceiveTest, FilesNamedAfterTheirSamples) {
  dir.write("A.SDS", testing::wholeDump(2));
  dir.write("S00002 Old.SDS", "mine");
  Sampler sampler(dir, {"--slot", "0=A.SDS", "--slot", "1=A.SDS", "--slot", "2=A.SDS", "--name",
                        "0=KICK/808\x01", "--name", "2=Old"});
  EXPECT_EQ(receive({"--names", sampler.port, "0-2"}), 4) << errors();
  std::string zero = testing::wholeDump(2) + testing::nameBytes(0, "KICK/808\x01");
  std::string one = testing::wholeDump(2);
  one[4] = 1;
  EXPECT_EQ(dir.read("S00000 KICK_808_.SDS"), zero);
  EXPECT_EQ(dir.read("S00001.SDS"), one);
  EXPECT_EQ(dir.read("S00002 Old.SDS"), "mine");
  EXPECT_NE(errors().find("S00002 Old.SDS exists (--force replaces it): sample 2 not asked for"),
            std::string::npos)
      << errors();
}

// A bank with empty slots, a file that stands already, --into and --output.
TEST_F(ReceiveTest, SamplesAndTheirFiles) {
  dir.write("A.SDS", testing::wholeDump(3));
  dir.write("B.SDS", testing::wholeDump(130));
  dir.write("S00002.SDS", "older");
  fs::create_directory(dir / "bank");
  Sampler sampler(dir, {"--slot", "0=A.SDS", "--slot", "2=B.SDS", "--fault", "nak-empty"});
  ASSERT_FALSE(sampler.port.empty());
  EXPECT_EQ(receive({"--into", "bank", sampler.port, "0-1"}), 1) << errors();
  EXPECT_EQ(dir.read("bank/S00000.SDS"), testing::wholeDump(3));
  EXPECT_FALSE(dir.exists("bank/S00001.SDS"));
  EXPECT_NE(errors().find("sample 1: no answer"), std::string::npos) << errors();
  // Without --force a file that stands is refused before its request.
  EXPECT_EQ(receive({sampler.port, "2"}), 4);
  EXPECT_EQ(dir.read("S00002.SDS"), "older");
  EXPECT_EQ(errors(), "quentar-receive: S00002.SDS exists (--force replaces it): sample 2 not asked for\n");
  EXPECT_EQ(receive({"--force", sampler.port, "2"}), 0);
  std::string two = testing::wholeDump(130);
  two[4] = 2;  // the slot's number
  EXPECT_EQ(dir.read("S00002.SDS"), two);
  EXPECT_EQ(receive({"--output", "bank/kick.sds", sampler.port, "0"}), 0) << errors();
  EXPECT_EQ(dir.read("bank/kick.sds"), testing::wholeDump(3));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir / "bank"))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"S00000.SDS", "kick.sds"}));
}

TEST_F(ReceiveTest, ExitStatuses) {
  dir.write("A.SDS", testing::wholeDump(2));
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* says;
  } cases[] = {
      {{"PORT"}, 2, "quentar-receive: no sample given\n"},
      {{"0-3"}, 2, "quentar-receive: the port comes first: quentar-receive PORT SAMPLE...\n"},
      {{"0", "/dev/pts/4"}, 2, "quentar-receive: the port comes first: quentar-receive PORT SAMPLE...\n"},
      {{"PORT", "16384"}, 2, "not a sample number"},
      {{"--output", "x.sds", "PORT", "0-1"}, 2, "--output names the file of a single sample"},
      {{"A.SDS", "0"},
       3,
       "quentar-receive: A.SDS is a regular file, not a MIDI port (the port comes first: "
       "quentar-receive PORT SAMPLE...)\n"},
      {{"--into", "missing", "/dev/null", "0"}, 4, "quentar-receive: missing: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(receive(c.arguments), c.status) << c.arguments[0];
    EXPECT_NE(errors().find(c.says), std::string::npos) << errors();
  }
  EXPECT_EQ(receive({"--help"}), 0);
  EXPECT_EQ(errors().rfind("usage: quentar-receive", 0), 0u);
  EXPECT_EQ(dir.read("A.SDS"), testing::wholeDump(2));
}

// Ctrl-C or SIGTERM while a dump comes in: the sampler is told to cancel,
// nothing is left, and the program dies by the signal.
TEST_F(ReceiveTest, AStopLeavesNothingAndDiesByTheSignal) {
  dir.write("BIG.SDS", testing::wholeDump(30000));
  Sampler sampler(dir, {"--slot", "0=BIG.SDS"});
  ASSERT_FALSE(sampler.port.empty());
  for (const int signal : {SIGINT, SIGTERM, SIGUSR1, SIGALRM, SIGRTMIN + 3}) {
    const int errors = ::open((dir / ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int pid =
        testing::startProgram(QUENTAR_RECEIVE_EXECUTABLE, dir.path(), {sampler.port, "0"}, errors, errors);
    ::close(errors);
    EXPECT_TRUE(temporaryGrows(dir, 10000));
    ::kill(pid, signal);
    EXPECT_EQ(waitWithin(pid), 128 + signal);
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{".err", "BIG.SDS"}));
    EXPECT_NE(this->errors().find("sample 0: stopped, the sampler told to cancel"), std::string::npos)
        << this->errors();
  }
}

// A crash (a fault, an abort) puts the port back and removes the
// temporary file inside its handler, and the program dies by it.
TEST_F(ReceiveTest, ACrashLeavesNothingBehind) {
  dir.write("BIG.SDS", testing::wholeDump(30000));
  Sampler sampler(dir, {"--slot", "0=BIG.SDS"});
  ASSERT_FALSE(sampler.port.empty());
  // No core left behind in the test's directory.
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  for (const int signal : {SIGSEGV, SIGABRT}) {
    const int errors = ::open((dir / ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int pid =
        testing::startProgram(QUENTAR_RECEIVE_EXECUTABLE, dir.path(), {sampler.port, "0"}, errors, errors);
    ::close(errors);
    ASSERT_TRUE(temporaryGrows(dir, 10000));
    ::kill(pid, signal);
    EXPECT_EQ(waitWithin(pid), 128 + signal);
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{".err", "BIG.SDS"})) << signal;
  }
}

// A run started with hang-ups ignored (nohup, a shell's background job)
// keeps them ignored: the closed terminal does not end the backup.
TEST_F(ReceiveTest, ASignalIgnoredAtStartStaysIgnored) {
  dir.write("BIG.SDS", testing::wholeDump(30000));
  Sampler sampler(dir, {"--slot", "0=BIG.SDS"});
  ASSERT_FALSE(sampler.port.empty());
  const std::string script =
      std::string("trap '' HUP; exec '") + QUENTAR_RECEIVE_EXECUTABLE + "' " + sampler.port + " 0";
  const int errors = ::open((dir / ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int pid = testing::startProgram("/bin/sh", dir.path(), {"-c", script}, errors, errors);
  ::close(errors);
  ASSERT_TRUE(temporaryGrows(dir, 1000));
  ::kill(pid, SIGHUP);
  EXPECT_EQ(waitWithin(pid), 0) << this->errors();
  EXPECT_EQ(dir.read("S00000.SDS"), testing::wholeDump(30000));
}

// A file size limit (ulimit -f) is a full disk, not a death: the sample
// is cancelled, the temporary file removed, status 4.
TEST_F(ReceiveTest, AFileSizeLimitIsAFileThatCannotBeWritten) {
  dir.write("BIG.SDS", testing::wholeDump(300));
  Sampler sampler(dir, {"--slot", "0=BIG.SDS"});
  ASSERT_FALSE(sampler.port.empty());
  const std::string script =
      std::string("ulimit -f 20; exec '") + QUENTAR_RECEIVE_EXECUTABLE + "' " + sampler.port + " 0";
  EXPECT_EQ(run("/bin/sh", {"-c", script}), 4) << errors();
  EXPECT_NE(errors().find("S00000.SDS: cannot be written: File too large; sample 0 cancelled"),
            std::string::npos)
      << errors();
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{".err", "BIG.SDS"}));
}

}  // namespace
}  // namespace quentar
