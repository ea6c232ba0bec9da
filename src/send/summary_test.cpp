/*
 * Checks the summary line word for word for a file named BIRD.SDS. One base outcome is copied and
 * changed for each case, so a case shows only what differs from an acknowledged transfer of 139
 * packets. The texts are built while the table is filled and compared afterwards in one loop.
 */
#include "send/summary.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace quentar::send {
namespace {

using namespace std::chrono_literals;

TEST(SendSummary, HowEachFileEnded) {
  FileOutcome outcome;
  // The base leaves the end unset, so the cases copied straight from it rely on the default being
  // a sent file.
  outcome.packets = outcome.total = 139;
  outcome.answered = outcome.headerSent = true;
  outcome.time = 5700ms;
  outcome.sample = 5;
  // Works on a copy, so one case cannot leak into the next. It reads the base at the time of the
  // call.
  const auto with = [&](FileOutcome::End end, std::size_t packets, std::size_t total) {
    FileOutcome o = outcome;
    o.end = end;
    o.packets = packets;
    o.total = total;
    return summaryText("BIRD.SDS", o, false);
  };
  FileOutcome named = outcome;
  named.named = true;
  named.loops = 2;
  FileOutcome looped = outcome;
  looped.loops = 1;
  // Holds finished strings: changing the base after this point does not touch them.
  const struct {
    std::string text;
    const char* expected;
  } cases[] = {
      {summaryText("BIRD.SDS", named, false),
       "BIRD.SDS to sample 5: 139 packets sent, acknowledged, 0 resent, its name and 2 loops after it, 5.7 "
       "s"},
      {summaryText("BIRD.SDS", looped, false),
       "BIRD.SDS to sample 5: 139 packets sent, acknowledged, 0 resent, 1 loop after it, 5.7 s"},
      {with(FileOutcome::End::sent, 139, 139),
       "BIRD.SDS to sample 5: 139 packets sent, acknowledged, 0 resent, 5.7 s"},
      {with(FileOutcome::End::sent, 1, 1),
       "BIRD.SDS to sample 5: 1 packet sent, acknowledged, 0 resent, 5.7 s"},
      {with(FileOutcome::End::cancelled, 12, 139),
       "BIRD.SDS to sample 5: cancelled by the sampler after 12 of 139 packets, 0 resent, 5.7 s"},
      {with(FileOutcome::End::gaveUp, 12, 139),
       "BIRD.SDS to sample 5: gave up on packet 12 after ten refusals, the sampler told to cancel, 12 of 139 "
       "packets sent, "
       "0 resent, 5.7 s"},
      {with(FileOutcome::End::fileChanged, 12, 139),
       "BIRD.SDS to sample 5: changed while it was sent: it ends after packet 11, the sampler told to "
       "cancel"},
      {[&] {
         // Built by hand because the helper above has no place for an error number. The expected
         // words are the C library's own text for EIO.
         FileOutcome o = outcome;
         o.end = FileOutcome::End::fileFailed;
         o.packets = 12;
         o.error = EIO;
         return summaryText("BIRD.SDS", o, false);
       }(),
       "BIRD.SDS to sample 5: cannot be read after 12 of 139 packets: Input/output error, the sampler told "
       "to cancel"},
      {with(FileOutcome::End::interrupted, 0, 1),
       "BIRD.SDS to sample 5: stopped after 0 of 1 packet, the sampler told to cancel, 0 resent, 5.7 s"},
  };
  // The string is compared by content, and a mismatch does not keep the remaining cases from
  // running.
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
  // Changed only after the table is done, to show that a missing answer alone turns "acknowledged"
  // into "open loop".
  outcome.answered = false;
  EXPECT_EQ(summaryText("BIRD.SDS", outcome, false),
            "BIRD.SDS to sample 5: 139 packets sent, open loop, 0 resent, 5.7 s");
}

}  // namespace
}  // namespace quentar::send
