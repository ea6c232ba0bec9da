/*
 * Turns one file's outcome into a single line of text. The shared pieces (name and sample number,
 * time, counts, resends) are built first, then a switch on how the transfer ended picks and orders
 * them. A port or file failure leaves out the time and the resends and gives the cause instead.
 */
#include "send/summary.h"

#include <cstring>

#include "midi/transfer_progress.h"

namespace quentar::send {

using midi::counted;

std::string summaryText(const std::string& file, const FileOutcome& outcome, bool openLoop) {
  const std::string name = file + " to sample " + std::to_string(outcome.sample);
  const std::string time = midi::secondsText(outcome.time);
  const std::string counts = std::to_string(outcome.packets) + " of " + counted(outcome.total, "packet");
  const std::string resent = std::to_string(outcome.resends) + " resent";
  // Empty while no header has gone out, so the line does not claim a cancel for a dump that never
  // began.
  const std::string told = outcome.headerSent ? ", the sampler told to cancel" : "";
  // Packets are numbered from 0: after 12 of them the last is packet 11. With none sent there is
  // no such number, and the header is named instead.
  const std::string last =
      outcome.packets == 0 ? "the dump header" : "packet " + std::to_string(outcome.packets - 1);
  switch (outcome.end) {
    case FileOutcome::End::sent: {
      // Its name and loops, where they went after it.
      std::string after = outcome.named ? "its name" : "";
      // The "and" joins only when a name came first: "its name and 2 loops", but "1 loop" alone.
      if (outcome.loops) after += (after.empty() ? "" : " and ") + counted(outcome.loops, "loop");
      if (!after.empty()) after = ", " + after + " after it";
      // A file that got no answer reads as open loop even when openLoop is false.
      return name + ": " + counted(outcome.packets, "packet") + " sent, " +
             (openLoop || !outcome.answered ? "open loop" : "acknowledged") + ", " + resent + after + ", " +
             time;
    }
    case FileOutcome::End::cancelled:
      return name + ": cancelled by the sampler after " + counts + ", " + resent + ", " + time;
    case FileOutcome::End::gaveUp:
      // The count of packets sent is also the number of the next one: with 0 to 11 through, the
      // refused one is packet 12.
      return name + ": gave up on " +
             (outcome.headerSent ? "packet " + std::to_string(outcome.packets)
                                 : std::string("the dump header")) +
             " after " + midi::kMostRefusalsText + " refusals, the sampler told to cancel, " + counts +
             " sent, " + resent + ", " + time;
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

}  // namespace quentar::send
