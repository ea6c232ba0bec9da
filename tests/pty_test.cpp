// The program on a pseudo-terminal of the test's own: signals during the
// start, sizes no screen has, break keys at the key prompt, terminals that
// cannot address their cursor, and a terminal that only gives the keys.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "run_program.h"
#include "temp_dir.h"
#include "voc_builder.h"

namespace quentar {
namespace {

using testing::VocBuilder;
using Clock = std::chrono::steady_clock;

// True while the child runs; it is left to be waited for.
bool running(int pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override { open(80, 25); }
  void TearDown() override {
    // A run that a failed test left behind ends with it.
    for (int pid : started_) {
      if (running(pid)) {
        ::kill(pid, SIGKILL);
        testing::waitForExit(pid);
      }
    }
    started_.clear();
    closeTerminal();
  }
  void closeTerminal() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
  }

  void open(unsigned short columns, unsigned short rows) {
    closeTerminal();
    winsize size{rows, columns, 0, 0};
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
  }

  termios modes() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now;
  }

  // Reads what the program wrote to the terminal until `text` appears or
  // `seconds` pass; answers cursor queries when `answer` is set.
  bool readUntil(const std::string& text, double seconds = 10, bool answer = false) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    std::size_t from = 0;  // what was searched already
    while (Clock::now() < deadline) {
      if (shown.find(text, from) != std::string::npos) return true;
      from = shown.size() > text.size() ? shown.size() - text.size() : 0;
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 20) != 1) continue;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      const std::size_t fresh = shown.size() > 3 ? shown.size() - 3 : 0;
      shown.append(buffer, static_cast<std::size_t>(n));
      if (answer && shown.find("\x1b[6n", std::max(fresh, answered_)) != std::string::npos) {
        answered_ = shown.size();
        type("\x1b[1;1R");
      }
    }
    return shown.find(text) != std::string::npos;
  }

  // Reads everything until the program ends, for 60 seconds at most
  // (then it is killed); its exit status.
  int finish(int pid, bool answer = true) {
    for (int i = 0; i < 1200 && running(pid); ++i) readUntil("\x01\x02 never shown", 0.05, answer);
    readUntil("\x01\x02 never shown", 0.05);
    if (running(pid)) {
      ADD_FAILURE() << "still running";
      ::kill(pid, SIGKILL);
    }
    return testing::waitForExit(pid);
  }

  void type(std::string_view keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  int start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            bool ownProcessGroup = false) {
    shown.clear();
    answered_ = 0;
    return started(
        testing::startQuentar(dir.path(), arguments, slave_, slave_, environment, ownProcessGroup));
  }
  int started(int pid) {
    started_.push_back(pid);
    return pid;
  }

  // True once `pid` has stopped; what it writes meanwhile is read, so that
  // it never waits for the terminal to take it.
  bool waitUntilStopped(int pid) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid) {
        return true;
      }
      readUntil("\x01\x02 never shown", 0.01);
    }
    return false;
  }

  testing::TempDir dir;
  std::string shown;
  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  std::size_t answered_ = 0;
  std::vector<int> started_;
};

TEST_F(PtyTest, SignalWhileWaitingForTheCursorReportPutsTheModesBack) {
  dir.write("A.VOC", "");
  for (int signal : {SIGTERM, SIGHUP}) {
    const int pid = start({"a"}, {"TERM=xterm"});
    ASSERT_TRUE(readUntil("\x1b[6n"));  // never answered: the program waits
    ::kill(pid, signal);
    EXPECT_EQ(finish(pid, false), 128 + signal);
    EXPECT_TRUE(sameModes(modes(), before_)) << signal;
    ::tcflush(slave_, TCIOFLUSH);  // nothing of this run reaches the next
  }
}

TEST_F(PtyTest, AWindowLargerThanAnyScreenIsUsedInPart) {
  open(65535, 65535);
  dir.write("A.VOC", "");
  const int pid = start({"a"}, {"TERM=xterm"});
  ASSERT_TRUE(readUntil("------A.VOC------", 10, true));
  EXPECT_EQ(finish(pid), 0);
  EXPECT_TRUE(sameModes(modes(), before_));
}

TEST_F(PtyTest, BreakKeysAnswerTheKeyPrompt) {
  for (const char* key : {"\x03", "\x1c"}) {
    const int pid = start({"a;b"}, {"TERM=xterm"});
    ASSERT_TRUE(readUntil("Hit any key to return to system", 10, true));
    // Typed again until the program takes it: keys typed before the prompt
    // waits for them are dropped.
    for (int i = 0; i < 300 && running(pid); ++i) {
      type(key);
      readUntil("\x01\x02 never shown", 0.1);
    }
    EXPECT_EQ(finish(pid), 255);
    EXPECT_TRUE(sameModes(modes(), before_));
    // Standard error is the same terminal: the screen holds the report alone.
    EXPECT_EQ(shown.find("quentar:"), std::string::npos);
  }
}

TEST_F(PtyTest, TerminalThatCannotAddressItsCursorGetsPlainLines) {
  dir.write("A.VOC", VocBuilder().header().voice(166, 0, std::string(400, '\x80')).terminator().bytes());
  for (const char* term : {"TERM=dumb", "TERM=", "TERM"}) {
    const int pid = start({"a"}, {term});
    EXPECT_EQ(finish(pid), 0) << term;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << term;  // no query, no scrolling area
    // The terminal turns each line end's 0Ah into CR LF.
    EXPECT_NE(shown.find("------A.VOC------\r\r\n"), std::string::npos) << term << shown;
    EXPECT_NE(shown.find("    ---> Converting... 9 % 18 % 27 %"), std::string::npos) << term;
    EXPECT_TRUE(sameModes(modes(), before_)) << term;
  }
}

TEST_F(PtyTest, OutputElsewhereLeavesTheTerminalsModesAlone) {
  const std::string big =
      VocBuilder().header().voice(131, 0, std::string(1310678, '\x7f')).terminator().bytes();
  for (char name : {'A', 'B', 'C', 'D'}) dir.write(std::string(1, name) + ".VOC", big);
  dir.write(".out", "");
  const int out = ::open((dir / ".out").c_str(), O_WRONLY | O_TRUNC);
  // An Escape without Enter: a line-mode terminal keeps it to itself.
  type("\x1b");
  const int pid = started(testing::startQuentar(dir.path(), {"*"}, slave_, out));
  bool changed = false;
  while (running(pid) && !changed) changed = !sameModes(modes(), before_);
  EXPECT_EQ(finish(pid), 0);
  EXPECT_FALSE(changed);
  ::close(out);
  EXPECT_NE(dir.read(".out").find("------D.VOC------"), std::string::npos);

  // With Enter the line arrives, one byte per poll: its Escape stops the run.
  type("\r");
  const int secondOut = ::open((dir / ".out").c_str(), O_WRONLY | O_TRUNC);
  const int again = started(testing::startQuentar(dir.path(), {"*"}, slave_, secondOut));
  ::close(secondOut);
  EXPECT_EQ(finish(again), 0);
  const std::string second = dir.read(".out");
  EXPECT_NE(second.find("------A.VOC------"), std::string::npos);
  EXPECT_EQ(second.find("------B.VOC------"), std::string::npos);
}

TEST_F(PtyTest, StopInTheMiddleOfAListingThenContinue) {
  VocBuilder many;
  many.header();
  for (int i = 0; i < 100000; ++i) many.marker(static_cast<std::int16_t>(i));
  dir.write("A.VOC", many.terminator().bytes());
  const int pid = start({"a"}, {"TERM=xterm"}, true);
  ASSERT_TRUE(readUntil("Marker=2000", 30, true));  // well into the listing
  ::kill(pid, SIGTSTP);
  ASSERT_TRUE(waitUntilStopped(pid));
  readUntil("\x01\x02 never shown", 0.2);
  // The restore ends any sequence under way, puts the cursor at the start of
  // a line below the listing's last row (the scrolling area's bottom row,
  // not the row of the last flush before the listing), and lets the whole
  // screen scroll.
  const std::size_t restore = shown.rfind("\x18\x1b[");
  ASSERT_NE(restore, std::string::npos);
  EXPECT_EQ(shown.substr(restore + 1, 5), "\x1b[24;") << shown.substr(restore);
  EXPECT_NE(shown.find("\x1b"
                       "7\x1b[r\x1b"
                       "8",
                       restore),
            std::string::npos)
      << shown.substr(restore);
  EXPECT_TRUE(sameModes(modes(), before_));

  const std::size_t continued = shown.size();
  ::kill(pid, SIGCONT);
  EXPECT_EQ(finish(pid), 0);
  const std::string after = shown.substr(continued);
  // Drawn again, the scrolling area cleared row by row: the bottom row keeps
  // what the terminal shows.
  EXPECT_NE(after.find("\x1b[1;24r"), std::string::npos);
  EXPECT_EQ(after.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(after.find("\x1b[24;1H\x1b[2K"), std::string::npos);
  EXPECT_EQ(after.find("\x1b[25;1H\x1b[2K"), std::string::npos);
  EXPECT_TRUE(sameModes(modes(), before_));
}

// A stopped run told to end (kill %1 sends SIGTERM, then SIGCONT; a closed
// terminal SIGHUP, then SIGCONT): it ends by the signal, and draws nothing
// on the terminal on its way out.
TEST_F(PtyTest, AStoppedRunToldToEndEndsWithoutDrawing) {
  VocBuilder many;
  many.header();
  for (int i = 0; i < 100000; ++i) many.marker(static_cast<std::int16_t>(i));
  dir.write("A.VOC", many.terminator().bytes());
  for (const int signal : {SIGTERM, SIGHUP}) {
    const int pid = start({"a"}, {"TERM=xterm"}, true);
    ASSERT_TRUE(readUntil("Marker=2000", 30, true));
    ::kill(pid, SIGTSTP);
    ASSERT_TRUE(waitUntilStopped(pid));
    readUntil("\x01\x02 never shown", 0.2);
    const std::size_t stopped = shown.size();
    ::kill(pid, signal);
    ::kill(pid, SIGCONT);
    EXPECT_EQ(finish(pid), 128 + signal);
    EXPECT_EQ(shown.substr(stopped), "") << signal;
    EXPECT_TRUE(sameModes(modes(), before_));
  }
}

// Output to a pager, the terminal in the character mode the pager left: an
// arrow key is one key for one file, not an Escape.
TEST_F(PtyTest, ACursorKeyBehindAPagerIsNoEscape) {
  for (char name : {'A', 'B', 'C'})
    dir.write(std::string(1, name) + ".VOC", VocBuilder().header().terminator().bytes());
  termios character = before_;
  character.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  character.c_cc[VMIN] = 1;
  ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &character), 0);
  type("\x1b[A");
  const int out = ::open((dir / ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int pid = started(testing::startQuentar(dir.path(), {"*"}, slave_, out));
  ::close(out);
  EXPECT_EQ(finish(pid), 0);
  EXPECT_NE(dir.read(".out").find("------C.VOC------"), std::string::npos) << dir.read(".out");
}

// SIGTERM while the terminal takes no output (Ctrl-S): the run ends all the
// same, with the modes put back.
TEST_F(PtyTest, ASignalEndsARunWhoseTerminalStoppedItsOutput) {
  VocBuilder many;
  many.header();
  for (int i = 0; i < 100000; ++i) many.marker(static_cast<std::int16_t>(i));
  dir.write("A.VOC", many.terminator().bytes());
  const int pid = start({"a"}, {"TERM=xterm"});
  ASSERT_TRUE(readUntil("Marker=100", 30, true));
  type("\x13");  // Ctrl-S: the terminal stops taking output
  // Whatever it wrote meanwhile is read; then nothing more comes.
  readUntil("\x01\x02 never shown", 0.3);
  ::kill(pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (running(pid) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(running(pid)) << "still running";
  type("\x11");  // Ctrl-Q
  EXPECT_EQ(finish(pid), 128 + SIGTERM);
  EXPECT_TRUE(sameModes(modes(), before_));
}

// A crash ends the run with the terminal put back, then the signal's own end.
TEST_F(PtyTest, ACrashPutsTheTerminalBack) {
  VocBuilder many;
  many.header();
  for (int i = 0; i < 100000; ++i) many.marker(static_cast<std::int16_t>(i));
  dir.write("A.VOC", many.terminator().bytes());
  // Every signal whose default ends the process, crashes and others alike.
  for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU}) {
    const int pid = start({"a"}, {"TERM=xterm"});
    ASSERT_TRUE(readUntil("Marker=100", 30, true));
    ::kill(pid, signal);
    EXPECT_EQ(finish(pid), 128 + signal);
    EXPECT_TRUE(sameModes(modes(), before_)) << signal;
    EXPECT_NE(shown.find("\x1b"
                         "7\x1b[r\x1b"
                         "8",
                         shown.rfind('\x18')),
              std::string::npos)
        << signal;
  }
}

// The key prompt waits for a key, even on a terminal set non-blocking.
TEST_F(PtyTest, TheKeyPromptWaitsOnANonBlockingTerminal) {
  const int flags = ::fcntl(slave_, F_GETFL);
  ASSERT_EQ(::fcntl(slave_, F_SETFL, flags | O_NONBLOCK), 0);  // shared with the run's descriptors
  const int pid = start({"a;b"}, {"TERM=xterm"});
  ASSERT_TRUE(readUntil("Hit any key to return to system", 30, true));
  readUntil("\x01\x02 never shown", 0.5);
  EXPECT_TRUE(running(pid)) << "ended without a key";
  type("k");
  EXPECT_EQ(finish(pid), 255);
  EXPECT_TRUE(sameModes(modes(), before_));
  ::fcntl(slave_, F_SETFL, flags);
}

}  // namespace
}  // namespace quentar
