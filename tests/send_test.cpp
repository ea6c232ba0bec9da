// quentar-send end to end, against the project's simulated sampler on its
// pseudo-terminal; where the test is of the port itself (a stall, a
// hang-up, a speed, the program's own terminal, what goes into the stream)
// the test holds a pseudo-terminal pair of its own and answers on its
// other side.

#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "dump_builder.h"
#include "run_program.h"
#include "sampler_program.h"
#include "temp_dir.h"

// <pty.h> brings <termios.h>, which cannot stand beside the kernel's own
// structures that the speed is read with.
extern "C" int openpty(int* master, int* slave, char* name, const void* termp, const void* winp);

namespace quentar {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string dumpOf(std::size_t packets) { return testing::wholeDump(packets); }

struct Ended {
  bool bySignal = false;
  int number = -1;  // the exit status or the signal
  bool operator==(const Ended&) const = default;
};
Ended exited(int status) { return {false, status}; }
Ended killedBy(int signal) { return {true, signal}; }
std::ostream& operator<<(std::ostream& out, const Ended& e) {
  return out << (e.bySignal ? "signal " : "status ") << e.number;
}

class SendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    char name[256];
    ASSERT_EQ(::ttyname_r(slave_, name, sizeof name), 0);
    port_ = name;
    dir.write(".err", "");
    // SIGQUIT's default leaves no core behind in the test's directory.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  }
  void TearDown() override {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }

  void start(const std::vector<std::string>& arguments, bool errorsClosed = false) {
    const int errors = ::open((dir / ".err").c_str(), O_WRONLY | O_TRUNC);
    pid_ = testing::startSend(dir.path(), arguments, errors, errorsClosed ? -1 : errors);
    ::close(errors);
  }

  // Reads the next whole message the sender wrote, within 30 seconds.
  std::string nextMessage() {
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline) {
      const auto start = pending_.find('\xF0');
      const auto end = start == std::string::npos ? std::string::npos : pending_.find('\xF7', start);
      if (end != std::string::npos) {
        std::string message = pending_.substr(start, end + 1 - start);
        pending_.erase(0, end + 1);
        return message;
      }
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 50) != 1) continue;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      pending_.append(buffer, static_cast<std::size_t>(n));
      received += std::string(buffer, static_cast<std::size_t>(n));
    }
    return "";
  }

  void answer(char kind, const std::string& message) {
    const char number = message.size() > 4 && message[3] == '\x02' ? message[4] : '\0';
    const std::string reply = std::string("\xF0\x7E\x00", 3) + kind + number + '\xF7';
    ASSERT_EQ(::write(master_, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  }

  // Waits for the end of the run, draining the port unless `drain` is off.
  Ended finish(bool drain = true, Clock::duration within = 30s) {
    const auto deadline = Clock::now() + within;
    int raw = 0;
    while (::waitpid(pid_, &raw, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "still running";
        ::kill(pid_, SIGKILL);
      }
      char buffer[4096];
      pollfd ready{master_, POLLIN, 0};
      if (!drain || master_ < 0) {
        ::poll(nullptr, 0, 5);
      } else if (::poll(&ready, 1, 20) == 1) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) received += std::string(buffer, static_cast<std::size_t>(n));
      }
    }
    pid_ = -1;
    return WIFEXITED(raw) ? exited(WEXITSTATUS(raw)) : killedBy(WTERMSIG(raw));
  }

  // The port's modes and speed: the test's own port, or the simulated
  // sampler's.
  termios2 modes() const { return modesOf(slave_); }
  static termios2 modes(const std::string& port) {
    const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << port;
    const termios2 t = modesOf(fd);
    ::close(fd);
    return t;
  }
  static termios2 modesOf(int fd) {
    termios2 t{};
    EXPECT_EQ(::ioctl(fd, TCGETS2, &t), 0);
    return t;
  }
  // A directory for what the simulated sampler saves.
  void makeSaved() { std::filesystem::create_directories(dir / "saved"); }

  testing::TempDir dir;
  std::string port_;
  std::string received;
  int master_ = -1;
  int slave_ = -1;
  int pid_ = -1;
  std::string pending_;
};

// Every mode, every control character and both speeds.
bool sameModes(const termios2& a, const termios2& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && a.c_line == b.c_line &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) && a.c_ispeed == b.c_ispeed &&
         a.c_ospeed == b.c_ospeed;
}

TEST_F(SendTest, AnAcknowledgingSamplerReceivesTheFile) {
  const std::string dump = dumpOf(200);
  dir.write("BIRD.SDS", dump);
  makeSaved();
  testing::SamplerProgram sampler(dir, {"--save", "saved"});
  const termios2 before = modes(sampler.port);
  start({sampler.port, "BIRD.SDS"});
  EXPECT_EQ(finish(false), exited(0));
  EXPECT_EQ(dir.read(".err").rfind("BIRD.SDS to sample 0: 200 packets sent, acknowledged, 0 resent, ", 0), 0u)
      << dir.read(".err");
  EXPECT_TRUE(sameModes(modes(sampler.port), before));
  sampler.stop();
  EXPECT_EQ(dir.read("saved/S00000.SDS"), dump);
}

TEST_F(SendTest, ARefusedFileSendsNothing) {
  std::string dump = dumpOf(3);
  dump[21 + 127 + 125] ^= 1;  // a wrong checksum in the second packet
  dir.write("BAD.SDS", dump);
  start({port_, "BAD.SDS"});
  EXPECT_EQ(finish(), exited(4));
  EXPECT_EQ(received, "");
  EXPECT_EQ(dir.read(".err"), "quentar-send: BAD.SDS: not a sample dump: a wrong checksum at byte 273\n");
}

// Only a MIDI port is a port: a dump, a voice file, a FIFO or /dev/null
// in its place is refused before a byte is written, and keeps its bytes.
TEST_F(SendTest, WhatIsNoMidiPortIsRefused) {
  dir.write("A.SDS", dumpOf(2));
  dir.write("BIRD.SDS", dumpOf(4));
  ASSERT_EQ(::mkfifo((dir / "PIPE").c_str(), 0600), 0);
  const struct {
    std::string port;
    std::string message;
  } cases[] = {
      {"A.SDS",
       "quentar-send: A.SDS is a regular file, not a MIDI port (the port comes first: quentar-send PORT "
       "FILE.SDS...)\n"},
      {"PIPE", "quentar-send: PIPE is a FIFO, not a MIDI port\n"},
      {"/dev/null", "quentar-send: /dev/null is a mem device (null), not a MIDI port\n"},
      {"/dev/zero", "quentar-send: /dev/zero is a mem device (zero), not a MIDI port\n"},
      {"/dev/ptmx",
       "quentar-send: /dev/ptmx is the pseudo-terminal multiplexer, not a MIDI port (name a "
       "pseudo-terminal's slave: /dev/pts/N)\n"},
      {"/dev/tty", "quentar-send: /dev/tty is the terminal this program runs in; name the MIDI port\n"},
      {"hw:4294967296,0",
       "quentar-send: hw:4294967296,0: an ALSA port is hw:CARD,DEVICE, each a number from 0 to "
       "255\n"},
      {".", "quentar-send: . is a directory, not a MIDI port\n"},
      {"hw:0,0,1",
       "quentar-send: hw:0,0,1: subdevice 1 cannot be chosen here; the device's first free subdevice "
       "is used with hw:0,0\n"},
  };
  // A device's kind comes from /sys; a machine without it refuses them all
  // with the advice to mount it (the fixture trees test that).
  const bool sysTells = std::filesystem::is_directory("/sys/dev/char");
  for (const auto& c : cases) {
    start({c.port, "BIRD.SDS"});
    EXPECT_EQ(finish(), exited(3)) << c.port;
    if (sysTells || c.message.find(" device (") == std::string::npos) {
      EXPECT_EQ(dir.read(".err"), c.message);
    }
  }
  EXPECT_EQ(dir.read("A.SDS"), dumpOf(2));
  EXPECT_EQ(received, "");
}

// Ctrl-C, SIGTERM, SIGHUP and Ctrl-\ while the sampler holds the transfer:
// CANCEL, the port's modes back, and death by the same signal.
TEST_F(SendTest, AStopSignalCancelsAndDiesByIt) {
  dir.write("BIRD.SDS", dumpOf(10));
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    const std::string log = "log" + std::to_string(signal);
    testing::SamplerProgram sampler(dir, {"--fault", "wait=0", "--log", log});
    const termios2 before = modes(sampler.port);
    start({sampler.port, "BIRD.SDS"});
    ASSERT_TRUE(sampler.logged(log, "out wait 0"));
    ::kill(pid_, signal);
    EXPECT_EQ(finish(false), killedBy(signal));
    EXPECT_TRUE(sampler.logged(log, "in cancel 0")) << signal;
    EXPECT_TRUE(sameModes(modes(sampler.port), before)) << signal;
    EXPECT_NE(dir.read(".err").find("stopped after 0 of 10 packets, the sampler told to cancel"),
              std::string::npos);
  }
}

// A port whose other side stops reading: its waits still end at a stop,
// within a second, with the modes back.
TEST_F(SendTest, AStalledPortStillHearsAStop) {
  dir.write("BIG.SDS", dumpOf(2000));
  const termios2 before = modes();
  for (const int signal : {SIGINT, SIGTERM}) {
    start({"--open-loop", port_, "BIG.SDS"});
    // Nothing is read: the pseudo-terminal's buffer fills and the writes wait.
    const auto began = Clock::now();
    while (Clock::now() - began < 30s) {
      int queued = 0;
      if (::ioctl(master_, FIONREAD, &queued) == 0 && queued >= 2000) break;
      ::poll(nullptr, 0, 10);
    }
    ::poll(nullptr, 0, 100);
    const auto stopped = Clock::now();
    ::kill(pid_, signal);
    EXPECT_EQ(finish(false), killedBy(signal));
    EXPECT_LT(Clock::now() - stopped, 1s);
    EXPECT_TRUE(sameModes(modes(), before));
    ::ioctl(master_, TCFLSH, TCIOFLUSH);
  }
}

// A sampler that never answers listens without a handshake: the dump goes
// out whole, 2 s after the header and 20 ms after each packet.
TEST_F(SendTest, ASilentSamplerGetsTheFileInOpenLoop) {
  dir.write("BIRD.SDS", dumpOf(3));
  makeSaved();
  testing::SamplerProgram sampler(dir, {"--fault", "silent", "--save", "saved"});
  start({sampler.port, "BIRD.SDS"});
  EXPECT_EQ(finish(false), exited(0));
  EXPECT_NE(dir.read(".err").find("BIRD.SDS to sample 0: 3 packets sent, open loop, 0 resent"),
            std::string::npos)
      << dir.read(".err");
  sampler.stop();
  EXPECT_EQ(dir.read("saved/S00000.SDS"), dumpOf(3));
}

// The other side goes away: the transfer ends as a port failure.
TEST_F(SendTest, APortThatHangsUpEndsTheRun) {
  dir.write("BIRD.SDS", dumpOf(10));
  start({port_, "BIRD.SDS"});
  answer('\x7F', nextMessage());
  answer('\x7F', nextMessage());
  ::close(master_);
  master_ = -1;
  EXPECT_EQ(finish(false), exited(3));
  EXPECT_NE(dir.read(".err").find("the port failed after "), std::string::npos) << dir.read(".err");
  EXPECT_NE(dir.read(".err").find("the port hung up"), std::string::npos) << dir.read(".err");
}

// A speed asked for is in force during the transfer and the old one back
// after; without one, a pseudo-terminal keeps its own.
TEST_F(SendTest, TheSpeedAskedForIsSetAndPutBack) {
  dir.write("BIRD.SDS", dumpOf(3));
  const termios2 before = modes();
  ASSERT_NE(before.c_ospeed, 31250u);
  for (const unsigned baud : {31250u, 38400u, 0u}) {
    std::vector<std::string> arguments = {port_, "BIRD.SDS"};
    if (baud) arguments.insert(arguments.begin(), {"--baud", std::to_string(baud)});
    start(arguments);
    answer('\x7F', nextMessage());
    EXPECT_EQ(modes().c_ospeed, baud ? baud : before.c_ospeed);
    for (int m = 0; m < 3; ++m) answer('\x7F', nextMessage());
    EXPECT_EQ(finish(), exited(0));
    EXPECT_TRUE(sameModes(modes(), before)) << baud;
  }
}

// The terminal the program runs in is never taken for the port, whether it
// is its controlling terminal alone or its standard error too: refused
// before its modes are touched.
TEST_F(SendTest, TheProgramsOwnTerminalIsNoPort) {
  dir.write("BIRD.SDS", dumpOf(3));
  const termios2 before = modes();
  for (const bool errorsThere : {false, true}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A session of its own whose controlling terminal is the port.
      ::setsid();
      if (::ioctl(slave_, TIOCSCTTY, 0) != 0) ::_exit(99);
      const int errors = errorsThere ? slave_ : ::open((dir / ".err").c_str(), O_WRONLY | O_TRUNC);
      const int none = ::open("/dev/null", O_RDWR);
      ::dup2(none, 0);
      ::dup2(none, 1);
      ::dup2(errors, 2);
      ::chdir(dir.path().c_str());
      ::execl(QUENTAR_SEND_EXECUTABLE, "quentar-send", port_.c_str(), "BIRD.SDS",
              static_cast<char*>(nullptr));
      ::_exit(98);
    }
    pid_ = child;
    EXPECT_EQ(finish(!errorsThere), exited(3)) << errorsThere;
    EXPECT_TRUE(sameModes(modes(), before));
    if (!errorsThere) {
      EXPECT_EQ(dir.read(".err"),
                "quentar-send: " + port_ + " is the terminal this program runs in; name the MIDI port\n");
    }
  }
  EXPECT_EQ(received.find('\xF0'), std::string::npos);
}

// Standard error on a terminal whose output is stopped (Ctrl-S): the
// transfer goes on without its progress, and a stop still ends the run.
TEST_F(SendTest, AStoppedTerminalHoldsUpNeitherTheTransferNorAStop) {
  dir.write("BIRD.SDS", dumpOf(20));
  int errMaster = -1;
  int errSlave = -1;
  ASSERT_EQ(::openpty(&errMaster, &errSlave, nullptr, nullptr, nullptr), 0);
  ::fcntl(errMaster, F_SETFD, FD_CLOEXEC);
  ::fcntl(errSlave, F_SETFD, FD_CLOEXEC);
  ASSERT_EQ(::ioctl(errSlave, TCXONC, TCOOFF), 0);
  pid_ = testing::startSend(dir.path(), {port_, "BIRD.SDS"}, errSlave, errSlave);
  // Every packet answered at once: none waits for the stopped terminal.
  const auto start = Clock::now();
  for (int m = 0; m < 11; ++m) {
    const std::string message = nextMessage();
    ASSERT_FALSE(message.empty()) << m;
    answer('\x7F', message);
  }
  EXPECT_LT(Clock::now() - start, 10s);
  // Then WAIT, and SIGTERM: the end comes, whatever the terminal holds.
  answer('\x7C', nextMessage());
  ::kill(pid_, SIGTERM);
  EXPECT_EQ(finish(true, 10s), killedBy(SIGTERM));
  ::close(errMaster);
  ::close(errSlave);
}

// ACK and CANCEL in one write reach the sender together: the CANCEL ends
// the file, and the summary says so.
TEST_F(SendTest, ACancelThatFollowsAnAckInOneWriteIsHeard) {
  dir.write("BIRD.SDS", dumpOf(30));
  testing::SamplerProgram sampler(dir, {"--fault", "ack-cancel=4"});  // packet 3's reply
  start({sampler.port, "BIRD.SDS"});
  EXPECT_EQ(finish(false), exited(1));
  EXPECT_NE(dir.read(".err").find("cancelled by the sampler after 4 of 30 packets"), std::string::npos)
      << dir.read(".err");
}

// Three of QUENTAR's dumps all say sample 0: refused before a byte goes
// out unless --sample numbers them, each summary naming its sample.
TEST_F(SendTest, ABankIsNumberedInTurn) {
  for (const char* name : {"BIRD.SDS", "KICK.SDS", "SINE.SDS"}) dir.write(name, dumpOf(2));
  makeSaved();
  testing::SamplerProgram sampler(dir, {"--save", "saved"});
  start({sampler.port, "BIRD.SDS", "KICK.SDS", "SINE.SDS"});
  EXPECT_EQ(finish(false), exited(2));
  EXPECT_NE(dir.read(".err").find("BIRD.SDS and KICK.SDS would both go to sample 0"), std::string::npos);
  start({"--sample", "5", sampler.port, "BIRD.SDS", "KICK.SDS", "SINE.SDS"});
  EXPECT_EQ(finish(false), exited(0));
  const std::string told = dir.read(".err");
  for (const char* line : {"BIRD.SDS to sample 5: 2 packets sent", "KICK.SDS to sample 6: 2 packets sent",
                           "SINE.SDS to sample 7: 2 packets sent"}) {
    EXPECT_NE(told.find(line), std::string::npos) << told;
  }
  sampler.stop();
  // Nothing of the refused run reached it; each dump is in its slot.
  EXPECT_FALSE(dir.exists("saved/S00000.SDS"));
  for (const int sample : {5, 6, 7}) {
    std::string expected = dumpOf(2);
    expected[4] = static_cast<char>(sample);
    EXPECT_EQ(dir.read("saved/S0000" + std::to_string(sample) + ".SDS"), expected) << sample;
  }
}

TEST_F(SendTest, ExitStatuses) {
  dir.write("BIRD.SDS", dumpOf(4));
  start({"--channel", "300", port_, "BIRD.SDS"});
  EXPECT_EQ(finish(), exited(2));
  start({"/nonexistent/midi", "BIRD.SDS"});
  EXPECT_EQ(finish(), exited(3));
  EXPECT_EQ(dir.read(".err"), "quentar-send: /nonexistent/midi: No such file or directory\n");
  {
    makeSaved();
    testing::SamplerProgram sampler(dir, {"--save", "saved"});
    start({sampler.port, "MISSING.SDS", "BIRD.SDS"});  // the next file is still sent
    EXPECT_EQ(finish(false), exited(4));
    sampler.stop();
    EXPECT_EQ(dir.read("saved/S00000.SDS"), dumpOf(4));
  }
  // The sampler cancels: status 1.
  testing::SamplerProgram cancelling(dir, {"--fault", "answer-cancel=0"});
  start({cancelling.port, "BIRD.SDS"});
  EXPECT_EQ(finish(false), exited(1));
  EXPECT_NE(dir.read(".err").find("cancelled by the sampler after 0 of 4 packets"), std::string::npos)
      << dir.read(".err");
  start({"--help"});
  EXPECT_EQ(finish(), exited(0));
  EXPECT_EQ(dir.read(".err").rfind("usage: quentar-send", 0), 0u);  // standard output, here the same file
  // No descriptors left for the pipe that hears Ctrl-C: the run ends at its
  // start, the port untouched. (Under the sanitizers, their runtime needs
  // descriptors of its own at such a limit: the plain build tells.)
#if defined(__SANITIZE_ADDRESS__)
  return;
#endif
  const termios2 before = modes();
  const std::size_t sentBefore = received.size();
  const std::string script =
      std::string("ulimit -n 4; exec '") + QUENTAR_SEND_EXECUTABLE + "' " + port_ + " BIRD.SDS";
  const int errors = ::open((dir / ".err").c_str(), O_WRONLY | O_TRUNC);
  pid_ = testing::startProgram("/bin/sh", dir.path(), {"-c", script}, errors, errors);
  ::close(errors);
  EXPECT_EQ(finish(), exited(5));
  EXPECT_EQ(dir.read(".err").rfind("quentar-send: cannot make the pipe that hears Ctrl-C", 0), 0u)
      << dir.read(".err");
  EXPECT_TRUE(sameModes(modes(), before));
  EXPECT_EQ(received.size(), sentBefore);
}

// With standard error closed, no message goes into the MIDI stream.
TEST_F(SendTest, AClosedStandardErrorIsNoPort) {
  dir.write("BIRD.SDS", dumpOf(2));
  start({port_, "MISSING.SDS", "BIRD.SDS"}, true);
  for (int m = 0; m < 3; ++m) answer('\x7F', nextMessage());
  EXPECT_EQ(finish(), exited(4));
  EXPECT_EQ(received, dumpOf(2));
}

}  // namespace
}  // namespace quentar
