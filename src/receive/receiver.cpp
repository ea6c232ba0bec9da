/*
 * Takes one sample dump from a sampler over a MIDI port and hands it to a DumpSink, or only looks
 * at a slot's header and name. receive runs ask, takeHeader, begin, takePackets and takeExtensions
 * in that order; a step that returns false has already put the reason in outcome_. begun_ tells
 * whether the sink has an open dump that endEarly must keep or abandon. Names and loops are asked
 * for after the last packet, and a sampler that tells none doesn't fail the sample. look and
 * askName share the port and the reader but leave outcome_ alone.
 */
#include "receive/receiver.h"

#include <algorithm>

#include "sds_messages/dump_check.h"
#include "sds_messages/extensions.h"

namespace quentar::receive {

namespace m = sds_messages;
using Status = midi::PortResult::Status;
using End = SampleOutcome::End;

// Makes the header fit a dump cut off after `packets` packets, so that its length and loop points
// don't reach past what came. A header of 100 words at 16 bits with 2 packets of 40 words gives
// 80, and a loop from 90 to 99 becomes 80 to 80.
Header cutHeader(const Header& header, std::size_t packets) {
  const HeaderFields f = m::decodeHeader(header);
  // The last packet may be padded beyond the sample's end, so the header's length is the upper
  // limit; the cast therefore loses nothing.
  const auto words =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(f.length, m::wordsIn(packets, f.bits)));
  const std::uint32_t loopEnd = std::min(f.loopEnd, words);
  Header out = header;
  m::put21(&out[m::kLengthAt], words);
  m::put21(&out[m::kLoopStartAt], std::min(f.loopStart, loopEnd));
  m::put21(&out[m::kLoopEndAt], loopEnd);
  return out;
}

namespace {

bool isMessageOf(std::span<const std::uint8_t> message, std::uint8_t channel, std::uint8_t kind) {
  return message.size() >= 4 && message[1] == m::kNonRealTime && message[m::kChannelAt] == channel &&
         message[3] == kind;
}

}  // namespace

// Sends one reply and gives false once the receive is over. A stop offers the sampler a cancel for
// this packet; a broken port is offered none.
bool DumpReceiver::send(m::Reply reply, std::uint8_t number) {
  const auto message = m::replyMessage(channel_, reply, number);
  const midi::PortResult result = port_.write(
      message.data(), message.size(), clock_.now() + midi::wireTime(port_, message.size()) + kWriteBound);
  if (result.status == Status::stopped) return endFor(Got::stopped, number);
  if (midi::portBroken(result)) {
    outcome_.why = midi::describe(result);
    return endEarly(End::portFailed, Cause::hungUp, std::nullopt);
  }
  return true;
}

// Ends the receive for a stop or a failed port. It gives false for both, so that callers can
// return it straight.
bool DumpReceiver::endFor(Got got, std::uint8_t number) {
  if (got == Got::stopped) return endEarly(End::interrupted, Cause::none, number);
  outcome_.why = midi::describe(reader_.failure());
  return endEarly(End::portFailed, Cause::hungUp, std::nullopt);
}

// Offers a cancel where a packet number is given, records the ending, then settles the file. It
// always gives false. Without begun_ the sink is left alone, as it was not reached yet or its own
// begin failed.
bool DumpReceiver::endEarly(End end, Cause cause, std::optional<std::uint8_t> number) {
  if (number) midi::offerCancel(port_, clock_, channel_, *number);
  outcome_.end = end;
  outcome_.cause = cause;
  if (!begun_) return false;
  begun_ = false;
  // What the sampler or the port cut short may be kept; never what the
  // user stopped, nor a file that failed.
  const bool keep = keepPartial_ && (end == End::incomplete || end == End::portFailed);
  if (keep) {
    const Header cut = cutHeader(header_, outcome_.packets);
    if (const int error = sink_->keepPartial(cut)) {
      outcome_.error = error;
      outcome_.end = End::fileFailed;
      sink_->abandon();
      return false;
    }
    outcome_.kept = true;
    outcome_.keptWords = m::get21(&cut[m::kLengthAt]);
    return false;
  }
  sink_->abandon();
  return false;
}

SampleOutcome DumpReceiver::receive(std::uint16_t sample, const ReceiveOptions& options, DumpSink& sink,
                                    midi::ProgressSink* progress, const std::vector<std::uint8_t>* name) {
  outcome_ = SampleOutcome{};
  channel_ = options.channel;
  keepPartial_ = options.keepPartial;
  sink_ = &sink;
  begun_ = false;
  start_ = clock_.now();
  // The first step that fails stops the chain. Success sets no ending: outcome_.end keeps the
  // value it starts with.
  if (ask(sample, options, progress) && takeHeader(sample, options) && begin() &&
      takePackets(options, progress))
    takeExtensions(sample, options, name);
  outcome_.time = clock_.now() - start_;
  return outcome_;
}

bool DumpReceiver::ask(std::uint16_t sample, const ReceiveOptions& options, midi::ProgressSink* progress) {
  // What is left over from the sample before answers nothing of this one:
  // it is dropped until the port has been quiet for a message's time.
  if (const Got got = reader_.settle(midi::kMessageWireTime, start_ + options.timeout);
      got != Got::timedOut) {
    // For settle a timeout is the good result, as it means that the port has gone quiet.
    return endFor(got, 0);
  }
  if (progress) progress->asking(sample);
  const auto request = m::dumpRequest(channel_, sample);
  const midi::PortResult asked = port_.write(
      request.data(), request.size(), clock_.now() + midi::wireTime(port_, request.size()) + kWriteBound);
  if (asked.status == Status::stopped) {
    outcome_.end = End::interrupted;
    return false;
  }
  if (midi::portBroken(asked)) {
    outcome_.why = midi::describe(asked);
    return endEarly(End::portFailed, Cause::hungUp, std::nullopt);
  }
  return true;
}

bool DumpReceiver::takeHeader(std::uint16_t sample, const ReceiveOptions& options) {
  std::span<const std::uint8_t> message;
  // The deadline is set once: messages of other kinds, and replies that are no refusal, are
  // skipped without lengthening the wait.
  for (const Clock::time_point deadline = clock_.now() + options.timeout;;) {
    const Got got = reader_.next(deadline, message);
    if (got == Got::timedOut) {
      outcome_.end = End::noAnswer;
      return false;
    }
    if (got != Got::message) return endFor(got, 0);
    if (const auto reply = m::parseReply(message, channel_)) {
      if (reply->reply == m::Reply::nak || reply->reply == m::Reply::cancel) {
        outcome_.end = End::refused;
        return false;
      }
      continue;
    }
    if (!isMessageOf(message, channel_, m::kDumpHeader)) continue;
    if (const auto problem = m::dumpHeaderProblem(message); problem || message.size() != m::kHeaderSize) {
      outcome_.why = problem ? problem->what : "no dump header";
      return endEarly(End::badHeader, Cause::malformed, 0);
    }
    std::copy_n(message.begin(), m::kHeaderSize, header_.begin());
    outcome_.fields = m::decodeHeader(header_);
    if (outcome_.fields.sample != sample) return endEarly(End::badHeader, Cause::otherSample, 0);
    outcome_.total = static_cast<std::size_t>(m::packetsFor(outcome_.fields.length, outcome_.fields.bits));
    return true;
  }
}

// The file is created before the header is acknowledged, so a disk that refuses it ends the dump
// before any packet is asked for. begun_ is set before the ACK goes out, so that a failed send
// settles the file as well.
bool DumpReceiver::begin() {
  if (const int error = sink_->begin(header_)) {
    outcome_.error = error;
    return endEarly(End::fileFailed, Cause::none, 0);
  }
  begun_ = true;
  return send(m::Reply::ack, 0);
}

bool DumpReceiver::takePackets(const ReceiveOptions& options, midi::ProgressSink* progress) {
  int refusals = 0;  // of the packet in hand, and repeats of the one before
  Packet packet{};
  std::span<const std::uint8_t> message;
  Clock::time_point deadline = clock_.now() + options.timeout;
  // A sample of no packets skips the loop and counts as whole.
  while (outcome_.packets < outcome_.total) {
    const std::size_t k = outcome_.packets;
    // Packet numbers have seven bits and start again after 127: the packet at index 130 carries 2.
    const auto expected = static_cast<std::uint8_t>(k % 128);
    const Got got = reader_.next(deadline, message);
    if (got == Got::timedOut) {
      return endEarly(End::incomplete, Cause::neverCame, expected);
    }
    if (got != Got::message) {
      return endFor(got, expected);
    }
    if (const auto reply = m::parseReply(message, channel_)) {
      if (reply->reply == m::Reply::cancel) {
        return endEarly(End::incomplete, Cause::cancelled, std::nullopt);
      }
      continue;
    }
    if (!isMessageOf(message, channel_, m::kDataPacket)) continue;
    // Data packets renew the wait, damaged ones too; other messages don't.
    deadline = clock_.now() + options.timeout;
    if (!m::packetProblem(message, channel_, expected) && message.size() == m::kPacketSize) {
      std::copy_n(message.begin(), m::kPacketSize, packet.begin());
      // Stored first and acknowledged after: the ACK lets the sampler go on to the next packet, so
      // a failed write has to be known by then.
      if (const int error = sink_->append(packet)) {
        outcome_.error = error;
        return endEarly(End::fileFailed, Cause::none, expected);
      }
      if (!send(m::Reply::ack, expected)) return false;
      ++outcome_.packets;
      refusals = 0;
      if (progress)
        progress->update(outcome_.packets, outcome_.total, outcome_.askedAgain, clock_.now() - start_);
      continue;
    }
    // Checks the packet against the number it carries itself: if that passes, it came through
    // intact and is merely not the one awaited.
    const bool sound = message.size() > m::kPacketNumberAt &&
                       !m::packetProblem(message, channel_, message[m::kPacketNumberAt]);
    // Adding 127 steps back by one modulo 128: k = 5 gives 4 and k = 128 gives 127. At k = 0 it
    // gives 127 too, though nothing came before, hence the test for k > 0.
    const auto previous = static_cast<std::uint8_t>((k + 127) % 128);
    const bool repeat = sound && k > 0 && message[m::kPacketNumberAt] == previous;
    // An intact packet that is neither the awaited one nor the one before means a gap, which
    // neither reply used here can fill.
    if (sound && !repeat) {
      return endEarly(End::incomplete, Cause::lost, expected);
    }
    // Damaged packets and repeats share one count, which a good packet sets back to 0. The one
    // that reaches kMostRefusals ends the dump instead of getting an ACK or NAK.
    if (++refusals >= kMostRefusals) {
      return endEarly(End::incomplete, repeat ? Cause::repeated : Cause::refused, expected);
    }
    if (repeat) {
      // The sampler missed the ACK of the last one.
      if (!send(m::Reply::ack, previous)) return false;
      continue;
    }
    ++outcome_.askedAgain;
    if (!send(m::Reply::nak, expected)) return false;
  }
  return true;
}

// Unlike send it leaves outcome_ alone, so a request that fails here can't change the result of a
// dump that is already whole.
bool DumpReceiver::write(std::span<const std::uint8_t> message) {
  const midi::PortResult result = port_.write(
      message.data(), message.size(), clock_.now() + midi::wireTime(port_, message.size()) + kWriteBound);
  return result.status == Status::done;
}

// Gathers the name and loop messages of one sample until silence, a refusal or, where a name was
// asked for, the first name. True means that more may be asked, false that the user stopped or the
// port failed; what came until then stays in `kept`.
bool DumpReceiver::collect(std::uint16_t sample, std::uint8_t kind, Clock::time_point deadline,
                           const HeaderFields* header, std::vector<std::vector<std::uint8_t>>& kept) {
  // The first telling wins: a second name, or a loop number already kept, is dropped.
  const auto has = [&](std::uint8_t what, std::uint16_t loop) {
    return std::any_of(kept.begin(), kept.end(), [&](const std::vector<std::uint8_t>& k) {
      if (what == m::kNameMessage) return m::parseName(k, channel_).has_value();
      const auto fields = m::parseLoop(k, channel_);
      return fields && fields->loop == loop;
    });
  };
  Clock::time_point until = deadline;
  for (;;) {
    std::span<const std::uint8_t> message;
    const Got got = reader_.next(until, message);
    if (got == Got::timedOut) return true;
    if (got != Got::message) return false;
    if (const auto reply = m::parseReply(message, channel_)) {
      if (reply->reply == m::Reply::nak || reply->reply == m::Reply::cancel) return true;
      continue;
    }
    // What the sampler tells of this sample, asked for or not.
    if (const auto name = m::parseName(message, channel_); name && name->sample == sample) {
      if (!has(m::kNameMessage, 0)) kept.emplace_back(message.begin(), message.end());
      if (kind == m::kNameMessage) return true;
    } else if (const auto loop = m::parseLoop(message, channel_); loop && loop->sample == sample) {
      // The header's own sustain loop told again is no loop of its own.
      const bool headers = header && loop->loop == 0 && header->loopType != m::kLoopOff &&
                           loop->type == header->loopType && loop->start == header->loopStart &&
                           loop->end == header->loopEnd;
      if (!headers && !has(m::kLoopMessage, loop->loop)) kept.emplace_back(message.begin(), message.end());
      // Each loop told starts a new short wait for the next one, never past the deadline, so the
      // list ends with a brief silence.
      if (kind == m::kLoopMessage) until = std::min(deadline, clock_.now() + kNextLoopWait);
    }
  }
}

void DumpReceiver::takeExtensions(std::uint16_t sample, const ReceiveOptions& options,
                                  const std::vector<std::uint8_t>* name) {
  // The dump is whole: a stop or a port that fails now ends the asking,
  // not the sample.
  std::vector<std::vector<std::uint8_t>> kept;
  // A name the caller already has goes in first and spares the request for it.
  if (name) kept.push_back(*name);
  if (options.extensions) {
    const auto nameAsked = m::nameRequest(channel_, sample);
    const bool going =
        name || (write(nameAsked) &&
                 collect(sample, m::kNameMessage, clock_.now() + kExtensionWait, &outcome_.fields, kept));
    const auto loopsAsked = m::loopRequest(channel_, sample, m::kEveryLoop);
    if (going && write(loopsAsked))
      collect(sample, m::kLoopMessage, clock_.now() + kExtensionWait, &outcome_.fields, kept);
  }
  // These go behind the last packet. A failed write abandons the whole file, packets included.
  for (const auto& message : kept) {
    if (m::parseName(message, channel_))
      outcome_.named = true;
    else
      ++outcome_.loops;
    if (const int error = sink_->appendMessage(message)) {
      outcome_.error = error;
      outcome_.end = End::fileFailed;
      sink_->abandon();
      begun_ = false;
      return;
    }
  }
  if (const int error = sink_->complete()) {
    outcome_.error = error;
    outcome_.end = End::fileFailed;
    sink_->abandon();
  }
  begun_ = false;
}

std::optional<std::vector<std::uint8_t>> DumpReceiver::askName(std::uint16_t sample,
                                                               const ReceiveOptions& options) {
  channel_ = options.channel;
  // Leftovers are read away first, so that an older answer isn't taken for this one.
  if (reader_.settle(midi::kMessageWireTime, clock_.now() + kExtensionWait) != Got::timedOut)
    return std::nullopt;
  return takeName(sample);
}

// Gives the name message whole, in the form that receive appends to the file. No value covers
// silence, a refusal and a failed port alike; look checks interrupted_ to tell a stop apart.
std::optional<std::vector<std::uint8_t>> DumpReceiver::takeName(std::uint16_t sample) {
  std::vector<std::vector<std::uint8_t>> kept;
  if (!write(m::nameRequest(channel_, sample)) ||
      !collect(sample, m::kNameMessage, clock_.now() + kExtensionWait, nullptr, kept)) {
    return std::nullopt;
  }
  // Loops told unasked meanwhile are no name.
  for (auto& message : kept) {
    if (m::parseName(message, channel_)) return std::move(message);
  }
  return std::nullopt;
}

// Asks for a dump only to read its header, then cancels it. Silence and a refusal both leave the
// slot as it started, which is empty; a stop or a failed port before the header is told in its
// state.
SlotContents DumpReceiver::look(std::uint16_t sample, const ReceiveOptions& options) {
  SlotContents slot;
  channel_ = options.channel;
  const auto ended = [&](Got got) {
    slot.state = got == Got::stopped ? SlotContents::State::interrupted : SlotContents::State::portFailed;
    if (got == Got::broken) slot.why = midi::describe(reader_.failure());
    return slot;
  };
  if (const Got got = reader_.settle(midi::kMessageWireTime, clock_.now() + kLookWait);
      got != Got::timedOut) {
    return ended(got);
  }
  if (!write(m::dumpRequest(channel_, sample))) return ended(interrupted_ ? Got::stopped : Got::broken);
  std::span<const std::uint8_t> message;
  for (const Clock::time_point deadline = clock_.now() + kLookWait;;) {
    const Got got = reader_.next(deadline, message);
    if (got == Got::timedOut) return slot;  // empty
    if (got != Got::message) return ended(got);
    if (const auto reply = m::parseReply(message, channel_)) {
      if (reply->reply == m::Reply::nak || reply->reply == m::Reply::cancel) return slot;
      continue;
    }
    if (isMessageOf(message, channel_, m::kDumpHeader)) break;
  }
  // Told at once that no packet is wanted.
  midi::offerCancel(port_, clock_, channel_, 0);
  if (const auto problem = m::dumpHeaderProblem(message); problem || message.size() != m::kHeaderSize) {
    slot.state = SlotContents::State::unreadable;
    slot.why = problem ? problem->what : "no dump header";
    return slot;
  }
  slot.state = SlotContents::State::present;
  // Decoded before the reader goes on, because `message` only views the bytes.
  slot.fields = m::decodeHeader(message.first<m::kHeaderSize>());
  // Packets a sampler sends anyway are dropped on the way to its name.
  reader_.settle(midi::kMessageWireTime, clock_.now() + kExtensionWait);
  if (const auto name = takeName(sample)) {
    // takeName has already parsed this message on the same channel, so the optional holds a value.
    slot.name = m::parseName(*name, channel_)->name;
  } else if (interrupted_) {
    slot.state = SlotContents::State::interrupted;
  }
  return slot;
}

}  // namespace quentar::receive
