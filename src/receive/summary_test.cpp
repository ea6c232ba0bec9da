/*
 * Checks summaryText against whole expected lines, for one sample number and one file path, across
 * the ways a dump can end. A small builder fills an outcome with the shape of one dump, and
 * variants add what a single case needs, such as a kept file, a name or loops. The table then
 * pairs each outcome with its exact text, so a change of wording or punctuation fails here.
 */
#include "receive/summary.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace quentar::receive {
namespace {

using namespace std::chrono_literals;
using End = SampleOutcome::End;
using Cause = SampleOutcome::Cause;

TEST(ReceiveSummary, HowEachSampleEnded) {
  const auto with = [](End end, Cause cause, std::size_t packets, std::string why = "") {
    SampleOutcome o;
    o.end = end;
    o.cause = cause;
    o.packets = packets;
    // 5557 words of 16 bits take three 7-bit bytes each, so a packet of 120 data bytes holds 40
    // and the dump needs 139.
    o.total = 139;
    o.why = std::move(why);
    o.time = 1200ms;
    o.fields.length = 5557;
    o.fields.bits = 16;
    // The period is in nanoseconds: 1,000,000,000 / 90000 is 11111.1, told as 11111 Hz.
    o.fields.period = 90000;
    return o;
  };
  SampleOutcome kept = with(End::incomplete, Cause::cancelled, 100);
  kept.kept = true;
  // 100 packets of 40 words each; packets count from 0, so the last one told is 99.
  kept.keptWords = 4000;
  SampleOutcome unplugged = with(End::portFailed, Cause::hungUp, 100, "the port hung up");
  unplugged.kept = true;
  unplugged.keptWords = 4000;
  SampleOutcome other = with(End::badHeader, Cause::otherSample, 0);
  other.fields.sample = 9;
  SampleOutcome named = with(End::received, Cause::none, 139);
  named.named = true;
  // Two loops here and one in the next outcome cover both plural and singular, with and without a
  // name.
  named.loops = 2;
  SampleOutcome looped = with(End::received, Cause::none, 139);
  looped.loops = 1;
  SampleOutcome full = with(End::fileFailed, Cause::none, 12);
  full.error = ENOSPC;
  // The packet count is also the number of the next packet due: after 7 packets the last is 6 and
  // packet 7 is missing. With none there is no last packet, so the text says "after the header".
  const struct {
    SampleOutcome outcome;
    const char* text;
  } cases[] = {
      {with(End::received, Cause::none, 139),
       "bank/S00005.SDS: sample 5 received, 5557 words of 16 bits at 11111 Hz, 139 packets, 0 asked again, "
       "1.2 s"},
      {named,
       "bank/S00005.SDS: sample 5 received, 5557 words of 16 bits at 11111 Hz, 139 packets, 0 asked again, "
       "with its name and 2 loops, 1.2 s"},
      {looped,
       "bank/S00005.SDS: sample 5 received, 5557 words of 16 bits at 11111 Hz, 139 packets, 0 asked again, "
       "with 1 loop, 1.2 s"},
      {with(End::noAnswer, Cause::none, 0), "sample 5: no answer"},
      {with(End::refused, Cause::none, 0),
       "sample 5: no answer (the sampler refused the request: an empty slot)"},
      {with(End::badHeader, Cause::malformed, 0, "a word of 40 bits"),
       "sample 5: not received: its header is refused (a word of 40 bits); the sampler told to cancel"},
      {other, "sample 5: not received: the sampler sent sample 9 instead; the sampler told to cancel"},
      {with(End::incomplete, Cause::neverCame, 0),
       "sample 5: incomplete after the header of 139: packet 0 never came"},
      {with(End::incomplete, Cause::lost, 7),
       "sample 5: incomplete after packet 6 of 139: packet 7 was lost"},
      {with(End::incomplete, Cause::refused, 12),
       "sample 5: incomplete after packet 11 of 139: packet 12 refused ten times"},
      {with(End::incomplete, Cause::repeated, 12),
       "sample 5: incomplete after packet 11 of 139: the sampler sent packet 11 again ten times"},
      {kept,
       "sample 5: incomplete after packet 99 of 139: cancelled by the sampler; kept as bank/S00005.SDS with "
       "4000 words"},
      {unplugged,
       "sample 5: the port failed: the port hung up; what came kept as bank/S00005.SDS with 4000 words"},
      {full,
       "bank/S00005.SDS: cannot be written: No space left on device; sample 5 cancelled, nothing of it kept"},
      {with(End::interrupted, Cause::none, 3),
       "sample 5: stopped, the sampler told to cancel, nothing of it kept"},
  };
  for (const auto& c : cases) EXPECT_EQ(summaryText("bank/S00005.SDS", 5, c.outcome), c.text);
}

}  // namespace
}  // namespace quentar::receive
