/*
 * Checks the progress text by itself and then as it reaches a terminal. The second test writes
 * through ErrorOutput into the slave end of a pseudo-terminal and reads the bytes back from the
 * master, with made-up elapsed times so that the throttle does not depend on the machine's speed.
 */
#include "midi/transfer_progress.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>

namespace quentar::midi {
namespace {

using namespace std::chrono_literals;

TEST(TransferProgress, Lines) {
  EXPECT_EQ(progressText("BIRD.SDS", 100, 400, 2, 4s), "BIRD.SDS  100/400 packets  25%  0:12 left  2 resent");
  EXPECT_EQ(progressText("A.SDS", 0, 1, 0, 0s, "asked again"),
            "A.SDS  0/1 packet  0%  0:00 left  0 asked again");
}

// The real progress on a pseudo-terminal: drawn at the first packet, then
// at most every 100 ms, and at the last, however long the transfer.
TEST(TransferProgress, MovesOnATerminal) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ErrorOutput out(slave, -1);
  TerminalProgress progress(out, "A.SDS");
  // Packet 2 comes 50 ms after the first drawing and is skipped; 3 comes at exactly 100 ms and is
  // drawn. 4 and 6 are again too early, while 7 is drawn only because it is the last.
  const std::pair<std::size_t, Clock::duration> updates[] = {
      {1, 0ms}, {2, 50ms}, {3, 100ms}, {4, 150ms}, {5, 2000s}, {6, 2000s + 10ms}, {7, 2000s + 20ms}};
  progress.asking(3);
  for (const auto& [sent, at] : updates) progress.update(sent, 7, 0, at);
  std::string shown;
  const auto deadline = Clock::now() + 10s;
  // Each drawing starts with one carriage return: one for asking and four for the updates. The
  // deadline keeps a missing line from hanging the test.
  while (std::count(shown.begin(), shown.end(), '\r') < 5 && Clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 100) != 1) continue;
    char buffer[1024];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  // At packet 5, 2000 s over five packets is 400 s each, so the two left take 800 s, shown as
  // 13:20.
  EXPECT_EQ(shown,
            "\rA.SDS  asking for sample 3...\x1b[K"
            "\rA.SDS  1/7 packets  14%  0:00 left  0 resent\x1b[K"
            "\rA.SDS  3/7 packets  42%  0:00 left  0 resent\x1b[K"
            "\rA.SDS  5/7 packets  71%  13:20 left  0 resent\x1b[K"
            "\rA.SDS  7/7 packets  100%  0:00 left  0 resent\x1b[K");
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace quentar::midi
