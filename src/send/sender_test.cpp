#include "send/sender.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include "dump_builder.h"
#include "sds_messages/extensions.h"
#include "simulated_line.h"
#include "temp_dir.h"

namespace quentar::send {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes makeDump(std::size_t packets, std::uint8_t channel = 0) {
  const std::string dump = testing::wholeDump(packets, channel);
  return Bytes(dump.begin(), dump.end());
}

using testing::SimulatedLine;
using Extra = sampler::ReplyFaults::Extra;
using sds_messages::Reply;

Bytes reply(Reply kind, std::uint8_t packet, std::uint8_t channel = 0) {
  return {0xF0, 0x7E, channel, static_cast<std::uint8_t>(kind), packet, 0xF7};
}

class SenderTest : public ::testing::Test {
 protected:
  FileOutcome send(const Bytes& dump, SendOptions options = {}) {
    DumpSender sender(*line, *line, line->interrupted);
    return send(sender, dump, options);
  }
  // With one sender for several files.
  FileOutcome send(DumpSender& sender, const Bytes& dump, SendOptions options = {}) {
    dir.write("D.SDS", std::string(dump.begin(), dump.end()));
    // Made an hour ago: a write during the test shows in its times however
    // coarse the file system's clock.
    const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, (dir / "D.SDS").c_str(), anHourAgo, 0);
    std::string problem;
    PosixDumpSource source;
    DumpFile file(source, dir / "D.SDS", problem);
    EXPECT_EQ(problem, "");
    std::size_t packets = 0;
    int error = 0;
    EXPECT_FALSE(file.check(packets, error, line->interrupted).has_value());
    return sender.send(file, packets, options, nullptr);
  }

  // The dump as the sampler should receive it, with the messages of
  // `again` (0 the header, k packet k - 1) sent once more each time listed.
  static Bytes withRepeats(const Bytes& dump, const std::vector<std::size_t>& again) {
    Bytes out;
    const std::size_t messages = 1 + (dump.size() - 21) / 127;
    for (std::size_t m = 0; m < messages; ++m) {
      const std::size_t from = m == 0 ? 0 : 21 + (m - 1) * 127;
      const std::size_t size = m == 0 ? 21 : 127;
      const std::size_t times = 1 + static_cast<std::size_t>(std::count(again.begin(), again.end(), m));
      const auto begin = dump.begin() + static_cast<std::ptrdiff_t>(from);
      for (std::size_t t = 0; t < times; ++t)
        out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(size));
    }
    return out;
  }

  // A sampler that has seen nothing yet.
  void fresh(std::uint8_t channel = 0, Clock::duration byteTime = midi::kMidiByteTime) {
    line = std::make_unique<SimulatedLine>(channel, byteTime);
  }
  sampler::ReplyFaults& replies() { return line->model.faults.replies; }
  // What the sampler keeps in the slot.
  std::optional<Bytes> slot(std::uint16_t sample = 0) const {
    const auto there = line->model.slots.find(sample);
    return there == line->model.slots.end() ? std::nullopt : std::optional<Bytes>(there->second);
  }

  testing::TempDir dir;
  std::unique_ptr<SimulatedLine> line = std::make_unique<SimulatedLine>();
};

TEST_F(SenderTest, AnAcknowledgingSamplerGetsTheFileAsItIs) {
  const Bytes dump = makeDump(300);  // past a numbering wrap at 128
  const FileOutcome outcome = send(dump);
  EXPECT_EQ(outcome.end, FileOutcome::End::sent);
  EXPECT_EQ(line->written, dump);
  EXPECT_EQ(slot(), dump);
  EXPECT_TRUE(outcome.answered);
  EXPECT_EQ(outcome.packets, 300u);
  EXPECT_EQ(outcome.resends, 0u);
}

// NAK sends the message again: the header, chosen packets, the last one,
// and one past the wrap of the numbering (packet 129 is number 0 again).
TEST_F(SenderTest, ARefusedMessageIsSentAgain) {
  const struct {
    std::vector<std::size_t> refused;  // messages of the dump, once for each refusal
  } cases[] = {{{0}}, {{3, 3}}, {{140}}, {{129}}, {{1, 0}}};
  const Bytes dump = makeDump(140);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused.size());
    fresh();
    for (std::size_t m : c.refused) ++replies().nak[m];
    const FileOutcome outcome = send(dump);
    EXPECT_EQ(outcome.end, FileOutcome::End::sent);
    EXPECT_EQ(outcome.resends, c.refused.size());
    EXPECT_EQ(line->written, withRepeats(dump, c.refused));
    EXPECT_EQ(slot(), dump);
  }
}

TEST_F(SenderTest, WaitHoldsUntilTheNextReply) {
  const Bytes dump = makeDump(5);
  // Long after the reply times, the sampler is ready.
  replies().wait = {{0, 30s}, {3, 30s}};
  const FileOutcome outcome = send(dump);
  EXPECT_EQ(outcome.end, FileOutcome::End::sent);
  EXPECT_EQ(line->written, dump);
  EXPECT_GE(outcome.time, 60s);
}

TEST_F(SenderTest, CancelStopsTheFile) {
  const Bytes dump = makeDump(20);
  for (const std::size_t at : {std::size_t{0}, std::size_t{6}}) {
    fresh();
    replies().cancelAt = at;
    const FileOutcome outcome = send(dump);
    EXPECT_EQ(outcome.end, FileOutcome::End::cancelled) << at;
    EXPECT_EQ(line->messages.size(), at + 1) << at;
    EXPECT_EQ(outcome.packets, at == 0 ? 0u : at - 1) << at;
    EXPECT_FALSE(slot()) << at;
  }
}

// Replies sent together reach the sender in one read: each is heard.
TEST_F(SenderTest, AReplyThatFollowsAnotherInOneReadIsHeard) {
  const Bytes dump = makeDump(30);
  const struct {
    Reply second;
    FileOutcome::End end;
    std::size_t packets;
  } cases[] = {{Reply::cancel, FileOutcome::End::cancelled, 5}, {Reply::wait, FileOutcome::End::sent, 30}};
  for (const auto& c : cases) {
    fresh();
    // Packet 4's ACK, and in the same write the second reply for it.
    replies().extra.emplace(5, Extra{Clock::duration::zero(), c.second, 4});
    const FileOutcome outcome = send(dump);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.packets, c.packets);
  }
}

// Ten refusals of one message: the sender gives up and tells the sampler.
TEST_F(SenderTest, TenRefusalsOfOneMessageGiveUpWithCancel) {
  const Bytes dump = makeDump(4);
  for (const std::size_t from : {std::size_t{0}, std::size_t{2}}) {
    fresh();
    replies().nak[from] = 1000;
    const FileOutcome outcome = send(dump);
    EXPECT_EQ(outcome.end, FileOutcome::End::gaveUp) << from;
    // The messages before, then the refused one ten times, then CANCEL.
    ASSERT_EQ(line->messages.size(), from + 10u + 1u) << from;
    EXPECT_EQ(line->messages.back(), reply(Reply::cancel, from == 0 ? 0 : 1));
    EXPECT_EQ(outcome.headerSent, from > 0);
    EXPECT_EQ(outcome.packets, from == 0 ? 0u : 1u);
    EXPECT_EQ(outcome.resends, 9u);
  }
}

// On a link faster than its claimed speed (USB MIDI, a pseudo-terminal), a
// thousand quick ACKs must not push the estimate of when a packet left
// ahead of the clock: one missing reply then costs 20 ms after the packet
// left and, at most, one message's time on a MIDI cable that the link may
// feed, whatever speed the port claims.
TEST_F(SenderTest, OneLostReplyCostsItsReplyTimeWhateverCameBefore) {
  const struct {
    Clock::duration claimed;
    Clock::duration atMost;
  } cases[] = {{midi::kMidiByteTime, kPacketReplyTime + midi::kMessageWireTime + 1ms},
               {Clock::duration::zero(), kPacketReplyTime + midi::kMessageWireTime + 1ms}};
  constexpr std::size_t kDropped = 1001;  // the message whose reply is lost
  const Bytes dump = makeDump(1010);
  for (const auto& c : cases) {
    fresh(0, Clock::duration::zero());
    line->claimedByteTime = c.claimed;
    replies().after = 100us;
    replies().lost = {kDropped};
    EXPECT_EQ(send(dump).end, FileOutcome::End::sent);
    const Clock::duration gap = line->sentAt[kDropped + 1] - line->leftAt[kDropped];
    EXPECT_GE(gap, kPacketReplyTime);
    EXPECT_LE(gap, c.atMost);
  }
}

// A late ACK and CANCEL of the file before's last packet arrive after the
// next file's header began, and a stray reply came before it: none answers
// the header, whose packet 0 waits for the header's own reply.
TEST_F(SenderTest, ALateReplyFromTheFileBeforeIsNoReplyToTheHeader) {
  const Bytes first = makeDump(5);  // its last packet, message 5, is number 4
  const Bytes second = makeDump(3);
  replies().lost = {0, 5};
  replies().extra = {{0, Extra{500ms, Reply::ack, 0}},  // each header's own, late
                     {5, Extra{25ms, Reply::ack, 0}},  // a stray reply, before the next file
                     {5, Extra{40ms, Reply::ack, 4}},  // late: the next header has begun
                     {5, Extra{41ms, Reply::cancel, 4}}};
  DumpSender sender(*line, *line, line->interrupted);
  EXPECT_EQ(send(sender, first).end, FileOutcome::End::sent);
  line->pass(10ms);  // the next file is checked
  const std::size_t header = line->messages.size();
  EXPECT_EQ(send(sender, second).end, FileOutcome::End::sent);
  EXPECT_EQ(line->messages.size(), header + 4);
  EXPECT_GE(line->sentAt[header + 1], line->leftAt[header] + 500ms);
}

TEST_F(SenderTest, OpenLoopHearsACancel) {
  const Bytes dump = makeDump(12);
  replies().silentFrom = 0;
  replies().cancelAt = 4;
  SendOptions options;
  options.openLoop = true;
  const FileOutcome outcome = send(dump, options);
  EXPECT_EQ(outcome.end, FileOutcome::End::cancelled);
  EXPECT_EQ(line->messages.size(), 5u);
}

// A file written to after its check (cut short, a packet changed, or the
// whole rewritten in place with another sound of the same size, as a new
// conversion does) ends before the next packet, and the sampler is told.
TEST_F(SenderTest, AFileThatChangesWhileSentEndsWithCancel) {
  const Bytes dump = makeDump(8);
  Bytes other = makeDump(8);
  for (std::size_t at = 21 + 5; at + 2 < other.size(); at += 127) other[at] ^= 1, other[at + 120] ^= 1;
  const auto cut = [&] { return Bytes(dump.begin(), dump.begin() + 21 + 127 * 5 + 60); };
  const auto onePacket = [&] {
    Bytes changed = dump;
    changed[21 + 127 * 3 + 30] ^= 1;
    return changed;
  };
  for (const Bytes& written : {cut(), onePacket(), other}) {
    fresh();
    line->onMessage = [&](std::size_t message) {
      if (message != 2) return;
      // Rewritten where it stands, as a program that saves in place does.
      std::filesystem::resize_file(dir / "D.SDS", 0);
      dir.write("D.SDS", std::string(written.begin(), written.end()));
    };
    const FileOutcome outcome = send(dump);
    EXPECT_EQ(outcome.end, FileOutcome::End::fileChanged);
    EXPECT_EQ(outcome.packets, 2u);
    EXPECT_EQ(line->messages.back(), reply(Reply::cancel, 2));
  }
}

// No reply: the sampler listens without answering, from the start or from
// half-way; each packet goes 20 ms after the one before has left.
TEST_F(SenderTest, SilenceGoesOnAfterTheReplyTime) {
  for (const std::size_t answersUpTo : {std::size_t{0}, std::size_t{8}}) {
    fresh();
    replies().silentFrom = answersUpTo;
    const Bytes dump = makeDump(16);
    const FileOutcome outcome = send(dump);
    EXPECT_EQ(outcome.end, FileOutcome::End::sent);
    EXPECT_EQ(outcome.answered, answersUpTo > 0);
    EXPECT_EQ(line->written, dump);
    EXPECT_EQ(slot(), dump);
    // After each message that got no answer.
    for (std::size_t m = answersUpTo + 1; m < line->messages.size(); ++m) {
      EXPECT_GE(line->sentAt[m] - line->leftAt[m - 1], m == 1 ? kHeaderReplyTime : kPacketReplyTime) << m;
    }
  }
}

// Replies for another channel, real-time bytes inside and between them,
// broken replies and another maker's messages are passed over.
TEST_F(SenderTest, WhatIsNoReplyForTheChannelIsIgnored) {
  const Bytes dump = makeDump(10);
  line->model.faults.noise = true;
  const FileOutcome outcome = send(dump);
  EXPECT_EQ(outcome.end, FileOutcome::End::sent);
  EXPECT_TRUE(outcome.answered);
  EXPECT_EQ(outcome.resends, 0u);
  EXPECT_EQ(line->written, dump);
}

TEST_F(SenderTest, ChannelAndSampleNumberAreRewritten) {
  const Bytes dump = makeDump(130);
  fresh(9);
  SendOptions options;
  options.rewrite.channel = 9;
  options.rewrite.sample = 300;
  const FileOutcome outcome = send(dump, options);
  EXPECT_EQ(outcome.end, FileOutcome::End::sent);
  EXPECT_TRUE(outcome.answered);
  Bytes expected = makeDump(130, 9);
  expected[4] = 300 & 0x7F;
  expected[5] = 300 >> 7;
  EXPECT_EQ(line->written, expected);
  EXPECT_EQ(slot(300), expected);
}

TEST_F(SenderTest, OpenLoopPacesAndNeverWaits) {
  const Bytes dump = makeDump(12);
  // WAIT for every message, never followed by an ACK: not heard.
  for (std::size_t m = 0; m <= 12; ++m) replies().wait[m] = std::nullopt;
  SendOptions options;
  options.openLoop = true;
  const FileOutcome outcome = send(dump, options);
  EXPECT_EQ(outcome.end, FileOutcome::End::sent);
  EXPECT_EQ(line->written, dump);
  for (std::size_t m = 2; m < line->messages.size(); ++m) {
    EXPECT_GE(line->sentAt[m] - line->leftAt[m - 1], kPacketReplyTime) << m;
  }
}

// Ctrl-C while the sampler holds the transfer: CANCEL for the packet in hand.
TEST_F(SenderTest, AnInterruptCancelsThePacketInHand) {
  const Bytes dump = makeDump(10);
  line->interruptWhenIdle = true;
  replies().wait[4] = std::nullopt;
  const FileOutcome outcome = send(dump);
  EXPECT_EQ(outcome.end, FileOutcome::End::interrupted);
  EXPECT_EQ(line->messages.back(), reply(Reply::cancel, 3));
  EXPECT_EQ(outcome.packets, 3u);
}

// A file's name and loops follow its dump, readdressed to the sample and
// channel it goes to; --name stands in for the file's name; --dump-only
// sends the dump alone.
TEST_F(SenderTest, ANameAndLoopsFollowTheDump) {
  const std::string name = testing::nameBytes(0, "KICK 808", "en");
  const std::string loops = testing::loopBytes(0, 1, 0, 10, 20) + testing::loopBytes(0, 2, 1, 40, 100);
  const std::string file = testing::wholeDump(3) + name + loops;
  const Bytes bytes(file.begin(), file.end());
  const auto asBytes = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
  const struct {
    std::optional<std::string> rename;
    bool dumpOnly;
    std::optional<std::string> named;  // the name the sampler keeps
    std::size_t loops;
  } cases[] = {{std::nullopt, false, "KICK 808", 2},
               {"Snare", false, "Snare", 2},
               {std::nullopt, true, std::nullopt, 0}};
  for (const auto& c : cases) {
    fresh(9);
    SendOptions options;
    options.rewrite.channel = 9;
    options.rewrite.sample = 300;
    options.name = c.rename;
    options.dumpOnly = c.dumpOnly;
    const FileOutcome outcome = send(bytes, options);
    EXPECT_EQ(outcome.end, FileOutcome::End::sent);
    EXPECT_EQ(outcome.named, c.named.has_value());
    EXPECT_EQ(outcome.loops, c.loops);
    ASSERT_TRUE(slot(300));
    EXPECT_EQ(line->model.names.count(300), c.named ? 1u : 0u);
    if (c.named) {
      const auto kept = sds_messages::parseName(line->model.names[300], 9);
      ASSERT_TRUE(kept);
      EXPECT_EQ(kept->name, *c.named);
      EXPECT_EQ(kept->sample, 300);
    }
    if (c.loops) {
      ASSERT_EQ(line->model.loops[300].size(), 2u);
      EXPECT_EQ(line->model.loops[300][2], asBytes(testing::loopBytes(300, 2, 1, 40, 100, 9)));
    }
  }
}

// No handshake after the dump: a NAK or CANCEL that answers a name or a
// loop fails nothing, and the next file is sent whole.
TEST_F(SenderTest, WhatAnswersANameOrLoopIsNoReply) {
  const std::string file =
      testing::wholeDump(4) + testing::nameBytes(0, "PAD") + testing::loopBytes(0, 1, 0, 1, 9);
  const Bytes bytes(file.begin(), file.end());
  for (const Reply answer : {Reply::nak, Reply::cancel}) {
    fresh();
    line->model.faults.extensionReply = answer;
    DumpSender sender(*line, *line, line->interrupted);
    EXPECT_EQ(send(sender, bytes).end, FileOutcome::End::sent);
    SendOptions second;
    second.rewrite.sample = 1;
    const FileOutcome next = send(sender, bytes, second);
    EXPECT_EQ(next.end, FileOutcome::End::sent);
    EXPECT_EQ(next.resends, 0u);
    EXPECT_TRUE(slot(1));
  }
}

// --rest: the next packet waits so long after each acknowledgement.
TEST_F(SenderTest, ARestFollowsEachAcknowledgement) {
  const Bytes dump = makeDump(6);
  for (const auto rest : {Clock::duration::zero(), Clock::duration(35ms)}) {
    fresh();
    SendOptions options;
    options.rest = rest;
    EXPECT_EQ(send(dump, options).end, FileOutcome::End::sent);
    for (std::size_t m = 1; m < line->messages.size(); ++m) {
      const Clock::duration gap = line->sentAt[m] - line->leftAt[m - 1];
      if (rest > Clock::duration::zero()) {
        EXPECT_GE(gap, rest) << m;
      } else {
        EXPECT_LT(gap, 10ms) << m;
      }
    }
  }
}

}  // namespace
}  // namespace quentar::send
