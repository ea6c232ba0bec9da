/*
 * Holds the texts of progressText and summaryText to the letter, then runs TerminalProgress on a
 * real pseudo-terminal. Elapsed times are passed in as arguments, so 2000 seconds of transfer take
 * no real time.
 */
#include "send/progress_line.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>

namespace quentar::send {
namespace {

using namespace std::chrono_literals;

TEST(SendProgress, LinesAndSummaries) {
  // The time left scales the elapsed time by what remains: 4 s for 100 packets gives 4 * 300 / 100
  // = 12 s for the other 300. With nothing sent there is no rate, and 0:00 is expected.
  EXPECT_EQ(progressText("BIRD.SDS", 100, 400, 2, 4s), "BIRD.SDS  100/400 packets  25%  0:12 left  2 resent");
  EXPECT_EQ(progressText("A.SDS", 0, 1, 0, 0s), "A.SDS  0/1 packet  0%  0:00 left  0 resent");
  FileOutcome outcome;
  outcome.packets = outcome.total = 139;
  outcome.answered = outcome.headerSent = true;
  outcome.time = 5700ms;
  const auto with = [&](FileOutcome::End end, std::size_t packets, std::size_t total) {
    FileOutcome o = outcome;
    o.end = end;
    o.packets = packets;
    o.total = total;
    return summaryText("BIRD.SDS", o, false);
  };
  const struct {
    std::string text;
    const char* expected;
  } cases[] = {
      {with(FileOutcome::End::sent, 139, 139), "BIRD.SDS: 139 packets sent, acknowledged, 0 resent, 5.7 s"},
      {with(FileOutcome::End::sent, 1, 1), "BIRD.SDS: 1 packet sent, acknowledged, 0 resent, 5.7 s"},
      {with(FileOutcome::End::cancelled, 12, 139),
       "BIRD.SDS: cancelled by the sampler after 12 of 139 packets, 0 resent, 5.7 s"},
      {with(FileOutcome::End::gaveUp, 12, 139),
       "BIRD.SDS: gave up on packet 12 after ten refusals, the sampler told to cancel, 12 of 139 packets sent, "
       "0 resent, 5.7 s"},
      {with(FileOutcome::End::fileChanged, 12, 139),
       "BIRD.SDS: changed while it was sent: it ends after packet 11, the sampler told to cancel"},
      {with(FileOutcome::End::interrupted, 0, 1),
       "BIRD.SDS: stopped after 0 of 1 packet, the sampler told to cancel, 0 resent, 5.7 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
  // With no reply heard, the summary reads as open loop even though the openLoop argument is
  // false.
  outcome.answered = false;
  EXPECT_EQ(summaryText("BIRD.SDS", outcome, false), "BIRD.SDS: 139 packets sent, open loop, 0 resent, 5.7 s");
}

// The real progress on a pseudo-terminal: drawn at the first packet, then
// at most every 100 ms, and at the last, however long the transfer.
TEST(SendProgress, MovesOnATerminal) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  TerminalProgress progress(slave, "A.SDS");
  // Packets 2 and 4 come 50 ms after a drawn line and packet 6 comes 10 ms after one, so they are
  // skipped. Packet 7 is only 20 ms after packet 5 but is drawn as the last.
  const std::pair<std::size_t, Clock::duration> updates[] = {
      {1, 0ms}, {2, 50ms}, {3, 100ms}, {4, 150ms}, {5, 2000s}, {6, 2000s + 10ms}, {7, 2000s + 20ms}};
  for (const auto& [sent, at] : updates) progress.update(sent, 7, 0, at);
  std::string shown;
  const auto deadline = Clock::now() + 10s;
  // Each line starts with a carriage return, so four are awaited; the deadline keeps a missing
  // line from hanging the test.
  while (std::count(shown.begin(), shown.end(), '\r') < 4 && Clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 100) != 1) continue;
    char buffer[1024];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  // 2000 s for 5 packets leaves 800 s for 2, shown as 13:20; 3/7 is cut to 42%, not rounded to
  // 43%.
  EXPECT_EQ(shown,
            "\rA.SDS  1/7 packets  14%  0:00 left  0 resent\x1b[K"
            "\rA.SDS  3/7 packets  42%  0:00 left  0 resent\x1b[K"
            "\rA.SDS  5/7 packets  71%  13:20 left  0 resent\x1b[K"
            "\rA.SDS  7/7 packets  100%  0:00 left  0 resent\x1b[K");
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace quentar::send
