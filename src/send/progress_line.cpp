/*
 * Words what the user sees of a transfer: a status line redrawn while packets go out, and a
 * closing sentence for each way a file can end. The text functions only build strings from the
 * figures given; TerminalProgress::update does the writing and keeps the time of its last drawing
 * to limit how often it draws.
 */
#include "send/progress_line.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace quentar::send {
namespace {

std::string minutesAndSeconds(double seconds) {
  // Rounded to the nearest second before splitting, so 59.6 gives 1:00 and not 0:60.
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

std::string progressText(const std::string& name, std::size_t sent, std::size_t total, std::size_t resends,
                         Clock::duration elapsed) {
  // A dump without packets counts as done, which also avoids dividing by zero.
  const double done = total == 0 ? 1.0 : static_cast<double>(sent) / static_cast<double>(total);
  // Mean time per packet so far times the packets to go: 50 of 200 in 10 s leaves 0.2 * 150 = 30
  // s. `sent` must not exceed `total`, as the unsigned difference would wrap.
  const double left = sent == 0 ? 0.0 : secondsOf(elapsed) / static_cast<double>(sent) * static_cast<double>(total - sent);
  return name + "  " + std::to_string(sent) + "/" + counted(total, "packet") + "  " +
         std::to_string(static_cast<int>(done * 100.0)) + "%  " + minutesAndSeconds(left) + " left  " +
         std::to_string(resends) + " resent";
}

std::string summaryText(const std::string& name, const FileOutcome& outcome, bool openLoop) {
  char time[32];
  std::snprintf(time, sizeof time, "%.1f s", secondsOf(outcome.time));
  const std::string counts = std::to_string(outcome.packets) + " of " + counted(outcome.total, "packet");
  const std::string resent = std::to_string(outcome.resends) + " resent";
  const std::string told = outcome.headerSent ? ", the sampler told to cancel" : "";
  // Packets are numbered from 0, so after 3 of them the last is packet 2.
  const std::string last = outcome.packets == 0 ? "the dump header" : "packet " + std::to_string(outcome.packets - 1);
  switch (outcome.end) {
    case FileOutcome::End::sent:
      return name + ": " + counted(outcome.packets, "packet") + " sent, " +
             (openLoop || !outcome.answered ? "open loop" : "acknowledged") + ", " + resent + ", " + time;
    case FileOutcome::End::cancelled:
      return name + ": cancelled by the sampler after " + counts + ", " + resent + ", " + time;
    // The count of packets sent is also the number of the one given up on.
    case FileOutcome::End::gaveUp:
      return name + ": gave up on " +
             (outcome.headerSent ? "packet " + std::to_string(outcome.packets) : std::string("the dump header")) +
             " after ten refusals, the sampler told to cancel, " + counts + " sent, " + resent + ", " + time;
    case FileOutcome::End::interrupted:
      return name + ": stopped after " + counts + ", the sampler told to cancel, " + resent + ", " + time;
    case FileOutcome::End::portFailed:
      return name + ": the port failed after " + counts + ": " + outcome.portProblem;
    case FileOutcome::End::fileFailed:
      return name + ": cannot be read after " + counts + ": " + std::strerror(outcome.error) + told;
    case FileOutcome::End::fileChanged:
      if (!outcome.headerSent) return name + ": changed after it was checked: nothing sent";
      return name + ": changed while it was sent: it ends after " + last + told;
  }
  return name;
}

void TerminalProgress::update(std::size_t sent, std::size_t total, std::size_t resends, Clock::duration elapsed) {
  // Updates within 100 ms of the last drawing are dropped, except the final count, so the line
  // does not stop short of 100%.
  if (sent != total && shownAt_ && elapsed - *shownAt_ < std::chrono::milliseconds(100)) return;
  shownAt_ = elapsed;
  // Drawn over the line before, the rest of it cleared.
  const std::string line = "\r" + progressText(name_, sent, total, resends, elapsed) + "\x1b[K";
  // A failed write is ignored: the display must not stop the transfer.
  [[maybe_unused]] const ssize_t written = ::write(fd_, line.data(), line.size());
}

}  // namespace quentar::send
