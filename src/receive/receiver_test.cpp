#include "receive/receiver.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "dump_builder.h"
#include "sampler/sampler_model.h"
#include "sds_messages/extensions.h"
#include "simulated_line.h"

namespace quentar::receive {
namespace {

using namespace std::chrono_literals;
using sampler::Bytes;
using sampler::Faults;
using End = SampleOutcome::End;

Bytes makeDump(std::size_t packets) {
  const std::string dump = testing::wholeDump(packets);
  return Bytes(dump.begin(), dump.end());
}

using testing::SimulatedLine;

// The dump as the file would get it, and what became of it.
class MemorySink : public DumpSink {
 public:
  std::optional<std::size_t> fullAfter;  // packets the disk takes
  Bytes bytes;
  std::vector<Bytes> messages;  // after the packets
  bool begun = false, completed = false, kept = false, abandoned = false;

  int begin(const Header& header) override {
    begun = true;
    bytes.assign(header.begin(), header.end());
    return 0;
  }
  int append(const Packet& packet) override {
    if (fullAfter && (bytes.size() - 21) / 127 >= *fullAfter) return ENOSPC;
    bytes.insert(bytes.end(), packet.begin(), packet.end());
    return 0;
  }
  int appendMessage(std::span<const std::uint8_t> message) override {
    messages.emplace_back(message.begin(), message.end());
    return 0;
  }
  int complete() override {
    completed = true;
    return 0;
  }
  int keepPartial(const Header& header) override {
    std::copy(header.begin(), header.end(), bytes.begin());
    kept = true;
    return 0;
  }
  void abandon() override {
    abandoned = true;
    bytes.clear();
  }
};

Bytes cancelFor(std::uint8_t number) { return {0xF0, 0x7E, 0x00, 0x7D, number, 0xF7}; }

bool endsWith(const Bytes& bytes, const Bytes& tail) {
  return bytes.size() >= tail.size() &&
         std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.size()));
}

struct Case {
  const char* what;
  Faults faults;
  End end;
  std::size_t askedAgain = 0;
};

Faults with(void (*set)(Faults&)) {
  Faults f;
  set(f);
  return f;
}

// Every dump that completes is received byte for byte; every one that does
// not leaves nothing, and the sampler is told to cancel.
TEST(Receiver, ReceivesWhatTheSamplerHoldsAndNothingElse) {
  const Bytes dump = makeDump(300);  // numbers wrap at 128
  const Case cases[] = {
      {"plain", {}, End::received},
      {"wrong checksums, sent again", with([](Faults& f) {
         f.corrupt = {0, 3, 200, 299};
       }),
       End::received, 4},
      {"a lost ACK: a repeated packet", with([](Faults& f) {
         f.repeat = {5, 127};
       }),
       End::received},
      {"open loop", with([](Faults& f) { f.openLoop = true; }), End::received},
      {"real time and other messages mixed in", with([](Faults& f) { f.noise = true; }), End::received},
      {"the last packet missing", with([](Faults& f) { f.stopAt = 299; }), End::incomplete},
      {"the sampler stops half-way", with([](Faults& f) { f.stopAt = 150; }), End::incomplete},
      {"a CANCEL half-way", with([](Faults& f) { f.cancelAt = 150; }), End::incomplete},
      {"a packet lost in open loop", with([](Faults& f) {
         f.openLoop = true;
         f.lose = {7};
       }),
       End::incomplete},
      {"a packet refused ten times", with([](Faults& f) { f.corruptAlways = {9}; }), End::incomplete, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedLine line;
    line.model.slots[0] = dump;
    line.model.faults = c.faults;
    MemorySink sink;
    DumpReceiver receiver(line, line, line.interrupted);
    const SampleOutcome outcome = receiver.receive(0, {}, sink, nullptr);
    EXPECT_EQ(outcome.end, c.end) << outcome.why;
    EXPECT_EQ(outcome.askedAgain, c.askedAgain);
    EXPECT_EQ(outcome.total, 300u);
    if (c.end == End::received) {
      EXPECT_TRUE(sink.completed);
      EXPECT_EQ(sink.bytes, dump);
      EXPECT_EQ(outcome.packets, 300u);
    } else {
      EXPECT_TRUE(sink.abandoned);
      EXPECT_FALSE(sink.completed);
      if (!c.faults.cancelAt) {
        EXPECT_TRUE(endsWith(line.written, cancelFor(static_cast<std::uint8_t>(outcome.packets % 128))));
      }
    }
  }
}

TEST(Receiver, AnEmptySlotIsNoAnswer) {
  const struct {
    Faults::EmptySlot reply;
    End end;
  } cases[] = {{Faults::EmptySlot::silence, End::noAnswer},
               {Faults::EmptySlot::nak, End::refused},
               {Faults::EmptySlot::cancel, End::refused}};
  for (const auto& c : cases) {
    SimulatedLine line;
    line.model.faults.emptySlot = c.reply;
    MemorySink sink;
    DumpReceiver receiver(line, line, line.interrupted);
    ReceiveOptions options;
    options.timeout = 3s;
    const SampleOutcome outcome = receiver.receive(12, options, sink, nullptr);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_FALSE(sink.begun);
    // The Dump Request: F0 7E 00 03 ss ss F7, least significant first.
    EXPECT_EQ(Bytes(line.written.begin(), line.written.begin() + 7), (Bytes{0xF0, 0x7E, 0, 3, 12, 0, 0xF7}));
    if (c.end == End::noAnswer) {
      EXPECT_GE(outcome.time, 3s);
    }
  }
}

// A header that cannot be received is refused with CANCEL; nothing begun.
TEST(Receiver, AHeaderIsChecked) {
  const auto changed = [](std::size_t at, std::uint8_t value) {
    Bytes dump = makeDump(3);
    dump[at] = value;
    return dump;
  };
  const struct {
    Bytes dump;
    const char* why;
    std::optional<std::uint16_t> headerSample = std::nullopt;  // what the header says instead of the slot
  } cases[] = {
      {makeDump(3), "", 7},
      {changed(6, 30), "a word of 30 bits"},
      {changed(6, 7), "a word of 7 bits"},
      {[] {
         Bytes d = makeDump(3);
         d[7] = d[8] = d[9] = 0;
         return d;
       }(),
       "a sample period of 0"},
      {changed(18, 1), "loop points 0 to 16504 outside the sample of 120 words"},
      {changed(19, 5), "a loop of type 5"},
  };
  for (const auto& c : cases) {
    SimulatedLine line;
    line.model.slots[0] = c.dump;
    line.model.faults.headerSample = c.headerSample;
    MemorySink sink;
    DumpReceiver receiver(line, line, line.interrupted);
    const SampleOutcome outcome = receiver.receive(0, {}, sink, nullptr);
    EXPECT_EQ(outcome.end, End::badHeader);
    EXPECT_EQ(outcome.why, c.why);
    EXPECT_EQ(outcome.cause, *c.why ? SampleOutcome::Cause::malformed : SampleOutcome::Cause::otherSample);
    EXPECT_FALSE(sink.begun);
    EXPECT_TRUE(endsWith(line.written, cancelFor(0)));
  }
}

// --keep-partial: what came is kept, its header cut to the words received.
TEST(Receiver, AnIncompleteDumpKeptHasItsHeaderCut) {
  const Bytes dump = makeDump(300);
  SimulatedLine line;
  line.model.slots[0] = dump;
  line.model.faults.stopAt = 100;
  MemorySink sink;
  DumpReceiver receiver(line, line, line.interrupted);
  ReceiveOptions options;
  options.keepPartial = true;
  const SampleOutcome outcome = receiver.receive(0, options, sink, nullptr);
  EXPECT_EQ(outcome.end, End::incomplete);
  EXPECT_TRUE(outcome.kept);
  EXPECT_EQ(outcome.keptWords, 4000u);  // 100 packets of 40 words
  ASSERT_EQ(sink.bytes.size(), 21u + 100u * 127u);
  // Length and loop end 4000 (20 1F 00), the loop start 0; the rest as received.
  Bytes expected(dump.begin(), dump.begin() + 21 + 100 * 127);
  expected[10] = expected[16] = 0x20;
  expected[11] = expected[17] = 0x1F;
  expected[12] = expected[18] = 0x00;
  EXPECT_EQ(sink.bytes, expected);
  EXPECT_EQ(
      cutHeader(Header{0xF0, 0x7E, 0, 1, 0, 0, 16, 1, 0, 0, 100, 0, 0, 90, 0, 0, 100, 0, 0, 0, 0xF7}, 2)[13],
      80);
}

// Every early end the sampler or the port causes keeps what came where
// --keep-partial asks for it, and nothing otherwise; a sampler that repeats
// a packet for ever is given up on as one that sends it wrong.
TEST(Receiver, WhatTheSamplerOrThePortCutShortIsKeptWhereAsked) {
  using Cause = SampleOutcome::Cause;
  const struct {
    const char* what;
    void (*set)(Faults&, std::optional<Clock::time_point>& hangUp);
    End end;
    Cause cause;
    std::size_t packets;
    bool told;  // the sampler told to cancel
  } cases[] = {
      {"silence", [](Faults& f, auto&) { f.stopAt = 20; }, End::incomplete, Cause::neverCame, 20, true},
      {"CANCEL", [](Faults& f, auto&) { f.cancelAt = 20; }, End::incomplete, Cause::cancelled, 20, false},
      {"refusals", [](Faults& f, auto&) { f.corruptAlways = {20}; }, End::incomplete, Cause::refused, 20,
       true},
      {"repeats for ever", [](Faults& f, auto&) { f.repeatAlways = {19}; }, End::incomplete, Cause::repeated,
       20, true},
      {"a hang-up", [](Faults&, auto& at) { at = Clock::time_point{} + 20 * 50ms; }, End::portFailed,
       Cause::hungUp, 0, false},
  };
  for (const auto& c : cases) {
    for (const bool keep : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (keep ? ", kept" : ""));
      SimulatedLine line;
      line.model.slots[0] = makeDump(50);
      c.set(line.model.faults, line.hangUpAt);
      MemorySink sink;
      DumpReceiver receiver(line, line, line.interrupted);
      ReceiveOptions options;
      options.keepPartial = keep;
      const SampleOutcome outcome = receiver.receive(0, options, sink, nullptr);
      EXPECT_EQ(outcome.end, c.end);
      EXPECT_EQ(outcome.cause, c.cause);
      if (c.packets) {
        EXPECT_EQ(outcome.packets, c.packets);
      }
      EXPECT_EQ(outcome.kept, keep);
      EXPECT_EQ(sink.kept, keep);
      EXPECT_EQ(sink.abandoned, !keep);
      EXPECT_FALSE(sink.completed && !keep);
      EXPECT_EQ(endsWith(line.written, cancelFor(static_cast<std::uint8_t>(outcome.packets))), c.told);
    }
  }
}

TEST(Receiver, ADiskThatFillsOrAStopCancelsAndKeepsNothing) {
  for (const bool full : {true, false}) {
    SimulatedLine line;
    line.model.slots[0] = makeDump(50);
    MemorySink sink;
    if (full)
      sink.fullAfter = 10;
    else
      line.interruptAt = Clock::time_point{} + 200ms;
    DumpReceiver receiver(line, line, line.interrupted);
    ReceiveOptions options;
    options.keepPartial = true;  // never for these
    const SampleOutcome outcome = receiver.receive(0, options, sink, nullptr);
    EXPECT_EQ(outcome.end, full ? End::fileFailed : End::interrupted);
    EXPECT_FALSE(sink.kept);
    EXPECT_TRUE(sink.abandoned);
    EXPECT_TRUE(endsWith(line.written, cancelFor(static_cast<std::uint8_t>(outcome.packets))));
    EXPECT_FALSE(line.model.sending());
  }
}

Bytes asBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// After the dump, its name and loops, kept after the last packet as they
// came; the header's own sustain loop told again is left out; the dump's
// bytes stay as received. A sampler without the extensions costs each
// sample two short waits at most.
TEST(Receiver, ANameAndLoopsAreKeptAfterTheDump) {
  const Bytes dump = makeDump(20);  // its header loops forward over the whole
  const Bytes name = asBytes(testing::nameBytes(0, "KICK 808", "en"));
  const Bytes loop1 = asBytes(testing::loopBytes(0, 1, 0x00, 100, 200));
  const Bytes loop2 = asBytes(testing::loopBytes(0, 2, 0x01, 300, 700));
  Clock::duration plain{};
  for (const bool extensions : {true, false}) {
    SCOPED_TRACE(extensions);
    SimulatedLine line;
    ASSERT_TRUE(line.model.load(0, [&] {
      Bytes file = dump;
      for (const Bytes& m : {name, loop1, loop2}) file.insert(file.end(), m.begin(), m.end());
      return file;
    }()));
    line.model.faults.noExtensions = !extensions;
    MemorySink sink;
    DumpReceiver receiver(line, line, line.interrupted);
    const SampleOutcome outcome = receiver.receive(0, {}, sink, nullptr);
    EXPECT_EQ(outcome.end, End::received);
    EXPECT_EQ(sink.bytes, dump);
    const std::vector<Bytes> expected =
        extensions ? std::vector<Bytes>{name, loop1, loop2} : std::vector<Bytes>{};
    EXPECT_EQ(sink.messages, expected);
    if (extensions)
      plain = outcome.time;
    else
      EXPECT_LE(outcome.time, plain + 2 * kExtensionWait);
  }
}

// A look inside: the header asked for and cancelled at once, no packet
// acknowledged (an open-loop sampler's dropped), then the name; an empty
// slot costs its short wait, or less where it is refused.
TEST(Receiver, ALookInsideTakesTheHeaderAndTheNameOnly) {
  const struct {
    const char* what;
    bool there;
    bool named;
    bool openLoop;
    Faults::EmptySlot empty = Faults::EmptySlot::silence;
  } cases[] = {{"named", true, true, false},
               {"unnamed", true, false, false},
               {"open loop", true, true, true},
               {"empty, silent", false, false, false},
               {"empty, refused", false, false, false, Faults::EmptySlot::nak}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedLine line;
    if (c.there) line.model.slots[4] = makeDump(300);
    if (c.named) line.model.names[4] = asBytes(testing::nameBytes(4, "Strings\x01"));
    // Loops told unasked before the name are no name.
    line.model.loops[4][1] = asBytes(testing::loopBytes(4, 1, 0, 10, 20));
    line.model.faults.loopsBeforeName = true;
    line.model.faults.openLoop = c.openLoop;
    line.model.faults.emptySlot = c.empty;
    DumpReceiver receiver(line, line, line.interrupted);
    const Clock::time_point before = line.now();
    const SlotContents slot = receiver.look(4, {});
    EXPECT_EQ(slot.state, c.there ? SlotContents::State::present : SlotContents::State::empty);
    if (c.there) {
      EXPECT_EQ(slot.fields.length, 300u * 40);
      EXPECT_EQ(slot.name, c.named ? std::optional<std::string>("Strings\x01") : std::nullopt);
    } else {
      EXPECT_LE(line.now() - before, kLookWait + midi::kMessageWireTime);
    }
    // No packet was ever acknowledged.
    for (const Bytes& message : line.messages) EXPECT_NE(message[3], 0x7F);
    EXPECT_FALSE(line.model.sending() && !c.openLoop);
  }
}

}  // namespace
}  // namespace quentar::receive
