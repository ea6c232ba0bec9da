#include "send/sender.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <memory>
#include <filesystem>
#include <functional>
#include <map>

#include "dump_builder.h"
#include "temp_dir.h"

namespace quentar::send {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes makeDump(std::size_t packets, std::uint8_t channel = 0) {
  const std::string dump = testing::wholeDump(packets, channel);
  return Bytes(dump.begin(), dump.end());
}

// A sampler on a simulated port with a simulated clock: it takes each
// message the moment its last byte has left (at the line's speed), and
// answers as the test's script says, so much later. The port tells the
// sender the speed it claims, which a fast link (USB) does not keep.
class SimulatedSampler : public midi::MidiPort, public midi::MidiClock {
 public:
  struct Answer {
    Bytes bytes;
    Clock::duration after = 1ms;
  };
  // Message 0 is the header, 1 the first packet, and so on (resent ones too).
  std::function<std::vector<Answer>(std::size_t message, const Bytes& bytes)> script =
      [](std::size_t, const Bytes&) { return std::vector<Answer>{}; };
  // Set when the sender waits for ever with nothing to come: the user's Ctrl-C.
  volatile std::sig_atomic_t* interruptWhenIdle = nullptr;
  Clock::duration lineByteTime = midi::kMidiByteTime;
  Clock::duration claimedByteTime = midi::kMidiByteTime;

  Bytes received;
  std::vector<Bytes> messages;
  std::vector<Clock::time_point> sentAt;  // when each message began to go out
  std::vector<Clock::time_point> leftAt;

  midi::PortResult write(const std::uint8_t* bytes, std::size_t size, Clock::time_point) override {
    const Clock::time_point start = std::max(now_, lastLeft_);
    const Clock::time_point left = start + lineByteTime * static_cast<int>(size);
    lastLeft_ = left;
    for (std::size_t i = 0; i < size; ++i) {
      received.push_back(bytes[i]);
      if (bytes[i] == 0xF0) {
        inMessage_ = Bytes{};
        messageStart_ = start + lineByteTime * static_cast<int>(i);
      }
      inMessage_.push_back(bytes[i]);
      if (bytes[i] == 0xF7) {
        messages.push_back(inMessage_);
        sentAt.push_back(messageStart_);
        leftAt.push_back(left);
        for (const Answer& answer : script(messages.size() - 1, inMessage_)) {
          pending_.push_back({left + answer.after, answer.bytes});
        }
      }
    }
    return {};
  }
  void offer(const std::uint8_t* bytes, std::size_t size, Clock::time_point deadline) override {
    write(bytes, size, deadline);
  }

  midi::PortResult read(std::uint8_t* into, std::size_t size, Clock::time_point deadline) override {
    auto first = pending_.end();
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (first == pending_.end() || it->first < first->first) first = it;
    }
    if (first == pending_.end() || first->first > deadline) {
      if (deadline == Clock::time_point::max()) {
        if (interruptWhenIdle) *interruptWhenIdle = SIGINT;
        return {midi::PortResult::Status::stopped, 0, 0};
      }
      now_ = std::max(now_, deadline);
      return {midi::PortResult::Status::timedOut, 0, 0};
    }
    now_ = std::max(now_, first->first);
    const std::size_t n = std::min(size, first->second.size());
    std::copy_n(first->second.begin(), n, into);
    first->second.erase(first->second.begin(), first->second.begin() + static_cast<std::ptrdiff_t>(n));
    if (first->second.empty()) pending_.erase(first);
    return {midi::PortResult::Status::done, n, 0};
  }

  Clock::duration byteTime() const override { return claimedByteTime; }
  Clock::time_point now() override { return now_; }
  void pass(Clock::duration time) { now_ += time; }

 private:
  Clock::time_point now_{};
  Clock::time_point lastLeft_{};
  Bytes inMessage_;
  Clock::time_point messageStart_{};
  std::vector<std::pair<Clock::time_point, Bytes>> pending_;
};

Bytes reply(std::uint8_t kind, std::uint8_t packet, std::uint8_t channel = 0) {
  return {0xF0, 0x7E, channel, kind, packet, 0xF7};
}
constexpr std::uint8_t kAck = 0x7F, kNak = 0x7E, kCancel = 0x7D, kWait = 0x7C;

// The message's packet number: 0 for the header.
std::uint8_t numberOf(const Bytes& message) { return message[3] == 0x02 ? message[4] : 0; }

class SenderTest : public ::testing::Test {
 protected:
  FileOutcome send(const Bytes& dump, SendOptions options = {}) {
    DumpSender sender(*sampler, *sampler, interrupted);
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
    EXPECT_FALSE(file.check(packets, error, interrupted).has_value());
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
      for (std::size_t t = 0; t < times; ++t) out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(size));
    }
    return out;
  }

  // A sampler that has seen nothing yet.
  void fresh() { sampler = std::make_unique<SimulatedSampler>(); }

  testing::TempDir dir;
  std::unique_ptr<SimulatedSampler> sampler = std::make_unique<SimulatedSampler>();
  volatile std::sig_atomic_t interrupted = 0;
};

TEST_F(SenderTest, AnAcknowledgingSamplerGetsTheFileAsItIs) {
  const Bytes dump = makeDump(300);  // past a numbering wrap at 128
  sampler->script = [](std::size_t, const Bytes& m) { return std::vector<SimulatedSampler::Answer>{{reply(kAck, numberOf(m))}}; };
  const FileOutcome outcome = send(dump);
  EXPECT_EQ(outcome.end, FileOutcome::End::sent);
  EXPECT_EQ(sampler->received, dump);
  EXPECT_TRUE(outcome.answered);
  EXPECT_EQ(outcome.packets, 300u);
  EXPECT_EQ(outcome.resends, 0u);
}

// NAK sends the message again: the header, chosen packets, the last one,
// and one past the wrap of the numbering (packet 129 is number 0 again).
TEST_F(SenderTest, ARefusedMessageIsSentAgain) {
  const struct {
    std::vector<std::size_t> refused;  // message indexes, in the order sent
  } cases[] = {{{0}}, {{3, 3}}, {{140}}, {{129}}, {{1, 0}}};
  const Bytes dump = makeDump(140);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused.size());
    fresh();
    // The messages refused, counted as they come; a refusal of message m
    // is listed once per time.
    std::map<std::size_t, int> refusals;
    for (std::size_t m : c.refused) ++refusals[m];
    std::size_t logical = 0;  // which message of the dump this is
    sampler->script = [&](std::size_t, const Bytes& m) {
      const bool refuse = refusals[logical] > 0;
      if (refuse) --refusals[logical];
      else ++logical;
      return std::vector<SimulatedSampler::Answer>{{reply(refuse ? kNak : kAck, numberOf(m))}};
    };
    const FileOutcome outcome = send(dump);
    EXPECT_EQ(outcome.end, FileOutcome::End::sent);
    EXPECT_EQ(outcome.resends, c.refused.size());
    EXPECT_EQ(sampler->received, withRepeats(dump, c.refused));
  }
}

TEST_F(SenderTest, WaitHoldsUntilTheNextReply) {
  const Bytes dump = makeDump(5);
  sampler->script = [](std::size_t message, const Bytes& m) {
    std::vector<SimulatedSampler::Answer> answers;
    if (message == 0 || message == 3) answers.push_back({reply(kWait, numberOf(m))});
    // Long after the reply times, the sampler is ready.
    answers.push_back({reply(kAck, numberOf(m)), message == 0 || message == 3 ? 30s : 1ms});
    return answers;
  };
  const FileOutcome outcome = send(dump);
  EXPECT_EQ(outcome.end, FileOutcome::End::sent);
  EXPECT_EQ(sampler->received, dump);
  EXPECT_GE(outcome.time, 60s);
}

TEST_F(SenderTest, CancelStopsTheFile) {
  const Bytes dump = makeDump(20);
  for (const std::size_t at : {std::size_t{0}, std::size_t{6}}) {
    fresh();
    sampler->script = [at](std::size_t message, const Bytes& m) {
      return std::vector<SimulatedSampler::Answer>{{reply(message == at ? kCancel : kAck, numberOf(m))}};
    };
    const FileOutcome outcome = send(dump);
    EXPECT_EQ(outcome.end, FileOutcome::End::cancelled) << at;
    EXPECT_EQ(sampler->messages.size(), at + 1) << at;
    EXPECT_EQ(outcome.packets, at == 0 ? 0u : at - 1) << at;
  }
}

// Replies sent together reach the sender in one read: each is heard.
TEST_F(SenderTest, AReplyThatFollowsAnotherInOneReadIsHeard) {
  const Bytes dump = makeDump(30);
  const struct {
    std::uint8_t second;
    FileOutcome::End end;
    std::size_t packets;
  } cases[] = {{kCancel, FileOutcome::End::cancelled, 5}, {kWait, FileOutcome::End::sent, 30}};
  for (const auto& c : cases) {
    fresh();
    sampler->script = [&](std::size_t message, const Bytes& m) {
      Bytes answer = reply(kAck, numberOf(m));
      if (message == 5) {
        const Bytes second = reply(c.second, numberOf(m));
        answer.insert(answer.end(), second.begin(), second.end());
      }
      return std::vector<SimulatedSampler::Answer>{{answer}};
    };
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
    sampler->script = [from](std::size_t message, const Bytes& m) {
      return std::vector<SimulatedSampler::Answer>{{reply(message >= from ? kNak : kAck, numberOf(m))}};
    };
    const FileOutcome outcome = send(dump);
    EXPECT_EQ(outcome.end, FileOutcome::End::gaveUp) << from;
    // The messages before, then the refused one ten times, then CANCEL.
    ASSERT_EQ(sampler->messages.size(), from + 10u + 1u) << from;
    EXPECT_EQ(sampler->messages.back(), reply(kCancel, from == 0 ? 0 : 1));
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
    fresh();
    sampler->lineByteTime = Clock::duration::zero();
    sampler->claimedByteTime = c.claimed;
    sampler->script = [](std::size_t message, const Bytes& m) {
      std::vector<SimulatedSampler::Answer> answers;
      if (message != kDropped) answers.push_back({reply(kAck, numberOf(m)), 100us});
      return answers;
    };
    EXPECT_EQ(send(dump).end, FileOutcome::End::sent);
    const Clock::duration gap = sampler->sentAt[kDropped + 1] - sampler->leftAt[kDropped];
    EXPECT_GE(gap, kPacketReplyTime);
    EXPECT_LE(gap, c.atMost);
  }
}

// A late ACK and CANCEL of the file before's last packet arrive after the
// next file's header began, and a stray reply came before it: none answers
// the header, whose packet 0 waits for the header's own reply.
TEST_F(SenderTest, ALateReplyFromTheFileBeforeIsNoReplyToTheHeader) {
  const Bytes first = makeDump(5);   // its last packet is number 4
  const Bytes second = makeDump(3);
  std::size_t lastOfFirst = 5;
  sampler->script = [&](std::size_t message, const Bytes& m) {
    std::vector<SimulatedSampler::Answer> answers;
    if (message < lastOfFirst) answers.push_back({reply(kAck, numberOf(m))});
    if (message == lastOfFirst) {
      answers.push_back({reply(kAck, 0), 25ms});  // a stray reply, before the next file
      answers.push_back({reply(kAck, 4), 40ms});  // late: the next header has begun
      answers.push_back({reply(kCancel, 4), 41ms});
    }
    if (message == lastOfFirst + 1) answers.push_back({reply(kAck, 0), 500ms});  // the header's own
    if (message > lastOfFirst + 1) answers.push_back({reply(kAck, numberOf(m))});
    return answers;
  };
  DumpSender sender(*sampler, *sampler, interrupted);
  EXPECT_EQ(send(sender, first).end, FileOutcome::End::sent);
  sampler->pass(10ms);  // the next file is checked
  const std::size_t header = sampler->messages.size();
  EXPECT_EQ(send(sender, second).end, FileOutcome::End::sent);
  EXPECT_EQ(sampler->messages.size(), header + 4);
  EXPECT_GE(sampler->sentAt[header + 1], sampler->leftAt[header] + 500ms);
}

TEST_F(SenderTest, OpenLoopHearsACancel) {
  const Bytes dump = makeDump(12);
  sampler->script = [](std::size_t message, const Bytes& m) {
    std::vector<SimulatedSampler::Answer> answers;
    if (message == 4) answers.push_back({reply(kCancel, numberOf(m))});
    return answers;
  };
  SendOptions options;
  options.openLoop = true;
  const FileOutcome outcome = send(dump, options);
  EXPECT_EQ(outcome.end, FileOutcome::End::cancelled);
  EXPECT_EQ(sampler->messages.size(), 5u);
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
    sampler->script = [&](std::size_t message, const Bytes& m) {
      if (message == 2) {
        // Rewritten where it stands, as a program that saves in place does.
        std::filesystem::resize_file(dir / "D.SDS", 0);
        dir.write("D.SDS", std::string(written.begin(), written.end()));
      }
      return std::vector<SimulatedSampler::Answer>{{reply(kAck, numberOf(m))}};
    };
    const FileOutcome outcome = send(dump);
    EXPECT_EQ(outcome.end, FileOutcome::End::fileChanged);
    EXPECT_EQ(outcome.packets, 2u);
    EXPECT_EQ(sampler->messages.back(), reply(kCancel, 2));
  }
}

// No reply: the sampler listens without answering, from the start or from
// half-way; each packet goes 20 ms after the one before has left.
TEST_F(SenderTest, SilenceGoesOnAfterTheReplyTime) {
  for (const std::size_t answersUpTo : {std::size_t{0}, std::size_t{8}}) {
    fresh();
    sampler->script = [answersUpTo](std::size_t message, const Bytes& m) {
      std::vector<SimulatedSampler::Answer> answers;
      if (message < answersUpTo) answers.push_back({reply(kAck, numberOf(m))});
      return answers;
    };
    const Bytes dump = makeDump(16);
    const FileOutcome outcome = send(dump);
    EXPECT_EQ(outcome.end, FileOutcome::End::sent);
    EXPECT_EQ(outcome.answered, answersUpTo > 0);
    EXPECT_EQ(sampler->received, dump);
    // After each message that got no answer.
    for (std::size_t m = answersUpTo + 1; m < sampler->messages.size(); ++m) {
      EXPECT_GE(sampler->sentAt[m] - sampler->leftAt[m - 1], m == 1 ? kHeaderReplyTime : kPacketReplyTime) << m;
    }
  }
}

// Replies for another channel, real-time bytes between them and broken
// replies are passed over.
TEST_F(SenderTest, WhatIsNoReplyForTheChannelIsIgnored) {
  const Bytes dump = makeDump(10);
  sampler->script = [](std::size_t, const Bytes& m) {
    Bytes noise = {0xF8, 0xFE};
    const Bytes other = reply(kNak, numberOf(m), 5);         // another channel's refusal
    const Bytes broken = {0xF0, 0x7E, 0x00, 0x7E, 0x90, 0xF7};  // a status byte inside
    const Bytes cut = {0xF0, 0x7E, 0x00, 0x7D};                 // CANCEL cut short
    noise.insert(noise.end(), other.begin(), other.end());
    noise.insert(noise.end(), broken.begin(), broken.end());
    noise.insert(noise.end(), cut.begin(), cut.end());
    Bytes ack = reply(kAck, numberOf(m));
    ack.insert(ack.begin() + 3, 0xF8);  // a clock tick inside the reply
    noise.insert(noise.end(), ack.begin(), ack.end());
    return std::vector<SimulatedSampler::Answer>{{noise}};
  };
  const FileOutcome outcome = send(dump);
  EXPECT_EQ(outcome.end, FileOutcome::End::sent);
  EXPECT_EQ(outcome.resends, 0u);
  EXPECT_EQ(sampler->received, dump);
}

TEST_F(SenderTest, ChannelAndSampleNumberAreRewritten) {
  const Bytes dump = makeDump(130);
  sampler->script = [](std::size_t, const Bytes& m) {
    return std::vector<SimulatedSampler::Answer>{{reply(kAck, numberOf(m), 9)}};
  };
  SendOptions options;
  options.rewrite.channel = 9;
  options.rewrite.sample = 300;
  const FileOutcome outcome = send(dump, options);
  EXPECT_EQ(outcome.end, FileOutcome::End::sent);
  EXPECT_TRUE(outcome.answered);
  Bytes expected = makeDump(130, 9);
  expected[4] = 300 & 0x7F;
  expected[5] = 300 >> 7;
  EXPECT_EQ(sampler->received, expected);
}

TEST_F(SenderTest, OpenLoopPacesAndNeverWaits) {
  const Bytes dump = makeDump(12);
  sampler->script = [](std::size_t, const Bytes& m) {
    return std::vector<SimulatedSampler::Answer>{{reply(kNak, numberOf(m))}};  // not heard
  };
  SendOptions options;
  options.openLoop = true;
  const FileOutcome outcome = send(dump, options);
  EXPECT_EQ(outcome.end, FileOutcome::End::sent);
  EXPECT_EQ(sampler->received, dump);
  for (std::size_t m = 2; m < sampler->messages.size(); ++m) {
    EXPECT_GE(sampler->sentAt[m] - sampler->leftAt[m - 1], kPacketReplyTime) << m;
  }
}

// Ctrl-C while the sampler holds the transfer: CANCEL for the packet in hand.
TEST_F(SenderTest, AnInterruptCancelsThePacketInHand) {
  const Bytes dump = makeDump(10);
  sampler->interruptWhenIdle = &interrupted;
  sampler->script = [](std::size_t message, const Bytes& m) {
    return std::vector<SimulatedSampler::Answer>{{reply(message == 4 ? kWait : kAck, numberOf(m))}};
  };
  const FileOutcome outcome = send(dump);
  EXPECT_EQ(outcome.end, FileOutcome::End::interrupted);
  EXPECT_EQ(sampler->messages.back(), reply(kCancel, 3));
  EXPECT_EQ(outcome.packets, 3u);
}

}  // namespace
}  // namespace quentar::send
