#include "midi/error_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "midi/midi_port.h"

namespace quentar::midi {
namespace {

using namespace std::chrono_literals;

// A terminal whose output is stopped (Ctrl-S) holds a write up only until
// the user stops the run, or at most the bound; the descriptor shared with
// the shell keeps blocking.
TEST(ErrorOutput, AStoppedTerminalNeverHoldsTheEnd) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int wake[2];
  ASSERT_EQ(::pipe(wake), 0);
  ASSERT_EQ(::tcflow(slave, TCOOFF), 0);
  const int flags = ::fcntl(slave, F_GETFL);
  const std::string page(64 * 1024, 'x');
  for (const bool stopped : {true, false}) {
    ErrorOutput out(slave, wake[0]);
    EXPECT_TRUE(out.terminal());
    if (stopped) {
      ASSERT_EQ(::write(wake[1], "x", 1), 1);
    }
    const auto start = Clock::now();
    out.write(page);
    const auto took = Clock::now() - start;
    EXPECT_LT(took, stopped ? 1s : kWriteBound + 2s);
    if (!stopped) {
      EXPECT_GE(took, kWriteBound - 100ms);
    }
    if (stopped) {
      char byte;
      ASSERT_EQ(::read(wake[0], &byte, 1), 1);
    }
  }
  EXPECT_EQ(::fcntl(slave, F_GETFL), flags);
  ::close(wake[0]);
  ::close(wake[1]);
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace quentar::midi
