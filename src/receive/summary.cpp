/*
 * Turns the outcome of one sample into a single line of text for the user. summaryText chooses the
 * wording by how the sample ended and calls causeText only for an incomplete dump, where the
 * reason needs a phrase of its own. Nothing is stored or printed here: the text depends on the
 * arguments alone.
 */
#include "receive/summary.h"

#include <cmath>
#include <cstring>

#include "midi/transfer_progress.h"

namespace quentar::receive {

using midi::counted;
using Cause = SampleOutcome::Cause;

namespace {

// Packets are numbered from 0, so the count received is also the number of the packet awaited:
// after 150 packets, 0 to 149, it is packet 150 that never came.
std::string causeText(const SampleOutcome& outcome) {
  const std::string k = std::to_string(outcome.packets);
  const std::string times = std::string(" ") + midi::kMostRefusalsText + " times";
  switch (outcome.cause) {
    case Cause::neverCame:
      return "packet " + k + " never came";
    case Cause::lost:
      return "packet " + k + " was lost";
    case Cause::refused:
      return "packet " + k + " refused" + times;
    // The repeated packet is the last one stored, so at least one must have been received; the
    // unsigned subtraction would wrap at 0.
    case Cause::repeated:
      return "the sampler sent packet " + std::to_string(outcome.packets - 1) + " again" + times;
    case Cause::cancelled:
      return "cancelled by the sampler";
    default:
      return outcome.why;
  }
}

}  // namespace

std::string summaryText(const std::string& name, std::uint16_t sample, const SampleOutcome& outcome) {
  const std::string which = "sample " + std::to_string(sample);
  const HeaderFields& f = outcome.fields;
  switch (outcome.end) {
    // The period is in nanoseconds, so 22676 gives 44099 Hz after rounding; a period of 0 shows as
    // 0 Hz instead of dividing by it.
    case SampleOutcome::End::received: {
      const long rate = f.period == 0 ? 0 : std::lround(1e9 / f.period);
      // Its name and loops, where they came after it.
      std::string kept = outcome.named ? "its name" : "";
      if (outcome.loops) kept += (kept.empty() ? "" : " and ") + counted(outcome.loops, "loop");
      // The trailing comma lets the phrase drop out whole when neither name nor loops came.
      if (!kept.empty()) kept = "with " + kept + ", ";
      return name + ": " + which + " received, " + counted(f.length, "word") + " of " +
             std::to_string(f.bits) + " bits at " + std::to_string(rate) + " Hz, " +
             counted(outcome.packets, "packet") + ", " + std::to_string(outcome.askedAgain) +
             " asked again, " + kept + midi::secondsText(outcome.time);
    }
    case SampleOutcome::End::noAnswer:
      return which + ": no answer";
    case SampleOutcome::End::refused:
      return which + ": no answer (the sampler refused the request: an empty slot)";
    case SampleOutcome::End::badHeader:
      return which + ": not received: " +
             (outcome.cause == Cause::otherSample
                  ? "the sampler sent sample " + std::to_string(f.sample) + " instead"
                  : "its header is refused (" + outcome.why + ")") +
             "; the sampler told to cancel";
    // With 150 of 300 packets this reads "after packet 149 of 300"; with none, the header was the
    // last thing received.
    case SampleOutcome::End::incomplete: {
      std::string text = which + ": incomplete after " +
                         (outcome.packets == 0 ? std::string("the header")
                                               : "packet " + std::to_string(outcome.packets - 1)) +
                         " of " + std::to_string(outcome.total) + ": " + causeText(outcome);
      if (outcome.kept) text += "; kept as " + name + " with " + counted(outcome.keptWords, "word");
      return text;
    }
    case SampleOutcome::End::fileFailed:
      return name + ": cannot be written: " + std::strerror(outcome.error) + "; " + which +
             " cancelled, nothing of it kept";
    case SampleOutcome::End::portFailed: {
      std::string text = which + ": the port failed: " + outcome.why;
      if (outcome.kept) text += "; what came kept as " + name + " with " + counted(outcome.keptWords, "word");
      return text;
    }
    case SampleOutcome::End::interrupted:
      return which + ": stopped, the sampler told to cancel, nothing of it kept";
  }
  // Reached only if `end` holds no listed value, as each case returns.
  return which;
}

}  // namespace quentar::receive
