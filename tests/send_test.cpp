// quentar-send end to end: a pseudo-terminal pair stands in for the MIDI
// port, the test on its other side for the sampler.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "dump_builder.h"
#include "run_program.h"
#include "temp_dir.h"

namespace quentar {
namespace {

using Clock = std::chrono::steady_clock;

std::string dumpOf(std::size_t packets) { return testing::sampleDump(packets); }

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
  }
  void TearDown() override {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
  }

  void start(const std::vector<std::string>& arguments) {
    const int errors = ::open((dir / ".err").c_str(), O_WRONLY | O_TRUNC);
    pid_ = testing::startSend(dir.path(), arguments, errors, errors);
    ::close(errors);
  }

  // Reads the next whole message the sender wrote, within 30 seconds.
  std::string nextMessage() {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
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
    const char number = message[3] == '\x02' ? message[4] : '\0';
    const std::string reply = std::string("\xF0\x7E\x00", 3) + kind + number + '\xF7';
    ASSERT_EQ(::write(master_, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  }

  int finish() {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    int raw = 0;
    while (::waitpid(pid_, &raw, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "still running";
        ::kill(pid_, SIGKILL);
      }
      char buffer[4096];
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 20) == 1 && ::read(master_, buffer, sizeof buffer) > 0) {
      }
    }
    pid_ = -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }

  testing::TempDir dir;
  std::string port_;
  std::string received;
  int master_ = -1;
  int slave_ = -1;
  int pid_ = -1;
  std::string pending_;
};

TEST_F(SendTest, AnAcknowledgingSamplerReceivesTheFile) {
  const std::string dump = dumpOf(200);
  dir.write("BIRD.SDS", dump);
  start({port_, "BIRD.SDS"});
  for (std::size_t m = 0; m <= 200; ++m) {
    const std::string message = nextMessage();
    ASSERT_FALSE(message.empty()) << m;
    answer('\x7F', message);
  }
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(received, dump);
  EXPECT_EQ(dir.read(".err").rfind("BIRD.SDS: 200 packets sent, acknowledged, 0 resent, ", 0), 0u) << dir.read(".err");
}

TEST_F(SendTest, ARefusedFileSendsNothing) {
  std::string dump = dumpOf(3);
  dump[21 + 127 + 125] ^= 1;  // a wrong checksum in the second packet
  dir.write("BAD.SDS", dump);
  start({port_, "BAD.SDS"});
  EXPECT_EQ(finish(), 4);
  EXPECT_EQ(received, "");
  EXPECT_EQ(dir.read(".err"), "quentar-send: BAD.SDS: not a sample dump: a wrong checksum at byte 273\n");
}

// Ctrl-C while the sampler holds the transfer: CANCEL, then status 130.
TEST_F(SendTest, AnInterruptCancelsAndEnds) {
  dir.write("BIRD.SDS", dumpOf(10));
  start({port_, "BIRD.SDS"});
  const std::string header = nextMessage();
  ASSERT_FALSE(header.empty());
  answer('\x7C', header);  // WAIT
  ::kill(pid_, SIGINT);
  EXPECT_EQ(nextMessage(), std::string("\xF0\x7E\x00\x7D\x00\xF7", 6));
  EXPECT_EQ(finish(), 130);
}

TEST_F(SendTest, ExitStatuses) {
  dir.write("BIRD.SDS", dumpOf(4));
  start({"--channel", "300", port_, "BIRD.SDS"});
  EXPECT_EQ(finish(), 2);
  start({"/nonexistent/midi", "BIRD.SDS"});
  EXPECT_EQ(finish(), 3);
  EXPECT_EQ(dir.read(".err"), "quentar-send: /nonexistent/midi: No such file or directory\n");
  start({port_, "MISSING.SDS", "BIRD.SDS"});  // the next file is still sent
  for (int m = 0; m < 5; ++m) answer('\x7F', nextMessage());
  EXPECT_EQ(finish(), 4);
  // The sampler cancels: status 1.
  start({port_, "BIRD.SDS"});
  answer('\x7D', nextMessage());
  EXPECT_EQ(finish(), 1);
  EXPECT_NE(dir.read(".err").find("cancelled by the sampler after 0 of 4 packets"), std::string::npos) << dir.read(".err");
}

}  // namespace
}  // namespace quentar
