/*
 * Builds the text of a transfer's progress and draws it in place on a terminal. progressText works
 * out the share done and the time left from the counts and the elapsed time alone;
 * TerminalProgress adds the carriage return and the clearing code, and remembers when it last drew
 * so that it can skip updates that come too soon.
 */
#include "midi/transfer_progress.h"

#include <cstdio>

namespace quentar::midi {
namespace {

std::string minutesAndSeconds(double seconds) {
  // Rounds to the nearest second before the split, so 59.6 becomes 1:00 and not 0:60.
  const auto whole = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

double secondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

std::string counted(std::size_t n, const std::string& one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

std::string secondsText(Clock::duration time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", secondsOf(time));
  return text;
}

std::string progressText(const std::string& name, std::size_t done, std::size_t total, std::size_t again,
                         Clock::duration elapsed, const std::string& againWord) {
  // An empty transfer counts as complete, which also avoids dividing by zero.
  const double part = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  // The mean time per packet so far, times the packets to come: 100 of 400 in 4 s leaves 300 at
  // 0.04 s, or 12 s.
  const double left =
      done == 0 ? 0.0 : secondsOf(elapsed) / static_cast<double>(done) * static_cast<double>(total - done);
  return name + "  " + std::to_string(done) + "/" + counted(total, "packet") + "  " +
         std::to_string(static_cast<int>(part * 100.0)) + "%  " + minutesAndSeconds(left) + " left  " +
         std::to_string(again) + " " + againWord;
}

void TerminalProgress::update(std::size_t done, std::size_t total, std::size_t again,
                              Clock::duration elapsed) {
  // The first update finds shownAt_ empty and is drawn; the last is drawn however soon it comes.
  // asking() leaves shownAt_ alone, so it never delays an update.
  if (done != total && shownAt_ && elapsed - *shownAt_ < std::chrono::milliseconds(100)) return;
  shownAt_ = elapsed;
  // Drawn over the line before, the rest of it cleared.
  const std::string line = "\r" + progressText(name_, done, total, again, elapsed, againWord_) + "\x1b[K";
  out_.write(line, false);
}

void TerminalProgress::asking(std::uint16_t sample) {
  const std::string line = "\r" + name_ + "  asking for sample " + std::to_string(sample) + "...\x1b[K";
  out_.write(line, false);
}

}  // namespace quentar::midi
