#include "receive/receiver.h"

#include <algorithm>

#include "sds_messages/dump_check.h"

namespace quentar::receive {

namespace m = sds_messages;
using Status = midi::PortResult::Status;
using End = SampleOutcome::End;

Header cutHeader(const Header& header, std::size_t packets) {
  const HeaderFields f = m::decodeHeader(header);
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

bool DumpReceiver::endFor(Got got, std::uint8_t number) {
  if (got == Got::stopped) return endEarly(End::interrupted, Cause::none, number);
  outcome_.why = midi::describe(reader_.failure());
  return endEarly(End::portFailed, Cause::hungUp, std::nullopt);
}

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
                                    midi::ProgressSink* progress) {
  outcome_ = SampleOutcome{};
  channel_ = options.channel;
  keepPartial_ = options.keepPartial;
  sink_ = &sink;
  begun_ = false;
  start_ = clock_.now();
  if (ask(sample, options, progress) && takeHeader(sample, options) && begin())
    takePackets(options, progress);
  outcome_.time = clock_.now() - start_;
  return outcome_;
}

bool DumpReceiver::ask(std::uint16_t sample, const ReceiveOptions& options, midi::ProgressSink* progress) {
  // What is left over from the sample before answers nothing of this one:
  // it is dropped until the port has been quiet for a message's time.
  if (const Got got = reader_.settle(midi::kMessageWireTime, start_ + options.timeout);
      got != Got::timedOut) {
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

bool DumpReceiver::begin() {
  if (const int error = sink_->begin(header_)) {
    outcome_.error = error;
    return endEarly(End::fileFailed, Cause::none, 0);
  }
  begun_ = true;
  return send(m::Reply::ack, 0);
}

void DumpReceiver::takePackets(const ReceiveOptions& options, midi::ProgressSink* progress) {
  int refusals = 0;  // of the packet in hand, and repeats of the one before
  Packet packet{};
  std::span<const std::uint8_t> message;
  Clock::time_point deadline = clock_.now() + options.timeout;
  while (outcome_.packets < outcome_.total) {
    const std::size_t k = outcome_.packets;
    const auto expected = static_cast<std::uint8_t>(k % 128);
    const Got got = reader_.next(deadline, message);
    if (got == Got::timedOut) {
      endEarly(End::incomplete, Cause::neverCame, expected);
      return;
    }
    if (got != Got::message) {
      endFor(got, expected);
      return;
    }
    if (const auto reply = m::parseReply(message, channel_)) {
      if (reply->reply == m::Reply::cancel) {
        endEarly(End::incomplete, Cause::cancelled, std::nullopt);
        return;
      }
      continue;
    }
    if (!isMessageOf(message, channel_, m::kDataPacket)) continue;
    deadline = clock_.now() + options.timeout;
    if (!m::packetProblem(message, channel_, expected) && message.size() == m::kPacketSize) {
      std::copy_n(message.begin(), m::kPacketSize, packet.begin());
      if (const int error = sink_->append(packet)) {
        outcome_.error = error;
        endEarly(End::fileFailed, Cause::none, expected);
        return;
      }
      if (!send(m::Reply::ack, expected)) return;
      ++outcome_.packets;
      refusals = 0;
      if (progress)
        progress->update(outcome_.packets, outcome_.total, outcome_.askedAgain, clock_.now() - start_);
      continue;
    }
    const bool sound = message.size() > m::kPacketNumberAt &&
                       !m::packetProblem(message, channel_, message[m::kPacketNumberAt]);
    const auto previous = static_cast<std::uint8_t>((k + 127) % 128);
    const bool repeat = sound && k > 0 && message[m::kPacketNumberAt] == previous;
    if (sound && !repeat) {
      endEarly(End::incomplete, Cause::lost, expected);
      return;
    }
    if (++refusals >= kMostRefusals) {
      endEarly(End::incomplete, repeat ? Cause::repeated : Cause::refused, expected);
      return;
    }
    if (repeat) {
      // The sampler missed the ACK of the last one.
      if (!send(m::Reply::ack, previous)) return;
      continue;
    }
    ++outcome_.askedAgain;
    if (!send(m::Reply::nak, expected)) return;
  }
  if (const int error = sink_->complete()) {
    outcome_.error = error;
    outcome_.end = End::fileFailed;
    sink_->abandon();
  }
  begun_ = false;
}

}  // namespace quentar::receive
