#include "receive/receiver.h"

#include <algorithm>

#include "sds_messages/dump_check.h"

namespace quentar::receive {

namespace m = sds_messages;
using Status = midi::PortResult::Status;
using End = SampleOutcome::End;

Header cutHeader(const Header& header, std::size_t packets) {
  const HeaderFields f = m::decodeHeader(header);
  const auto words = static_cast<std::uint32_t>(std::min<std::uint64_t>(f.length, m::wordsIn(packets, f.bits)));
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

DumpReceiver::Got DumpReceiver::nextMessage(Clock::time_point deadline, std::span<const std::uint8_t>& message) {
  for (;;) {
    while (taken_ < held_) {
      if (const auto whole = scanner_.take(buffer_[taken_++])) {
        message = *whole;
        return Got::message;
      }
    }
    if (interrupted_) return Got::stopped;
    const midi::PortResult result = port_.read(buffer_, sizeof buffer_, deadline);
    if (result.status == Status::stopped || interrupted_) return Got::stopped;
    if (midi::portBroken(result)) {
      outcome_.why = midi::describe(result);
      return Got::broken;
    }
    if (result.status == Status::timedOut) return Got::timedOut;
    taken_ = 0;
    held_ = result.count;
  }
}

void DumpReceiver::drainInput() {
  for (;;) {
    const midi::PortResult result = port_.read(buffer_, sizeof buffer_, clock_.now());
    if (result.status != Status::done || result.count == 0) break;
  }
  taken_ = held_ = 0;
  scanner_.reset();
}

bool DumpReceiver::send(m::Reply reply, std::uint8_t number) {
  const auto message = m::replyMessage(channel_, reply, number);
  const Clock::duration wire = port_.byteTime() * static_cast<int>(message.size());
  const midi::PortResult result = port_.write(message.data(), message.size(), clock_.now() + wire + kWriteBound);
  if (result.status == Status::stopped) return interruptedOrBroken(Got::stopped, number);
  if (midi::portBroken(result)) {
    outcome_.why = midi::describe(result);
    return interruptedOrBroken(Got::broken, number);
  }
  return true;
}

void DumpReceiver::cancel(std::uint8_t number) {
  const auto message = m::replyMessage(channel_, m::Reply::cancel, number);
  port_.offer(message.data(), message.size(), clock_.now() + kCancelBound);
}

// False: the sample ended here, the user's stop or the port's failure.
bool DumpReceiver::interruptedOrBroken(Got got, std::uint8_t number) {
  if (got == Got::stopped) {
    cancel(number);
    outcome_.end = End::interrupted;
  } else {
    outcome_.end = End::portFailed;
  }
  if (begun_) sink_->abandon();
  begun_ = false;
  return false;
}

void DumpReceiver::endEarly(End end, std::uint8_t number, const std::string& why) {
  if (why != "cancelled by the sampler") cancel(number);
  outcome_.end = end;
  outcome_.why = why;
  if (!begun_) return;
  begun_ = false;
  if (keepPartial_ && end == End::incomplete) {
    const Header cut = cutHeader(header_, outcome_.packets);
    if (const int error = sink_->keepPartial(cut)) {
      outcome_.error = error;
      outcome_.end = End::fileFailed;
      sink_->abandon();
      return;
    }
    outcome_.kept = true;
    outcome_.keptWords = m::get21(&cut[m::kLengthAt]);
    return;
  }
  sink_->abandon();
}

SampleOutcome DumpReceiver::receive(std::uint16_t sample, const ReceiveOptions& options, DumpSink& sink,
                                    midi::ProgressSink* progress) {
  outcome_ = SampleOutcome{};
  channel_ = options.channel;
  keepPartial_ = options.keepPartial;
  sink_ = &sink;
  begun_ = false;
  const Clock::time_point start = clock_.now();
  const auto finish = [&] {
    outcome_.time = clock_.now() - start;
    return outcome_;
  };
  // What is left over from the sample before answers nothing of this one.
  drainInput();
  if (interrupted_) {
    outcome_.end = End::interrupted;
    return finish();
  }
  const auto request = m::dumpRequest(channel_, sample);
  const midi::PortResult asked = port_.write(request.data(), request.size(),
                                             start + port_.byteTime() * static_cast<int>(request.size()) + kWriteBound);
  if (asked.status == Status::stopped) {
    outcome_.end = End::interrupted;
    return finish();
  }
  if (midi::portBroken(asked)) {
    outcome_.why = midi::describe(asked);
    outcome_.end = End::portFailed;
    return finish();
  }

  // The header, within the timeout.
  std::span<const std::uint8_t> message;
  for (const Clock::time_point deadline = clock_.now() + options.timeout;;) {
    const Got got = nextMessage(deadline, message);
    if (got == Got::timedOut) {
      outcome_.end = End::noAnswer;
      return finish();
    }
    if (got != Got::message) {
      interruptedOrBroken(got, 0);
      return finish();
    }
    if (const auto reply = m::parseReply(message, channel_)) {
      if (reply->reply == m::Reply::nak || reply->reply == m::Reply::cancel) {
        outcome_.end = End::refused;
        return finish();
      }
      continue;
    }
    if (!isMessageOf(message, channel_, m::kDumpHeader)) continue;
    if (const auto problem = m::headerProblem(message)) {
      endEarly(End::badHeader, 0, problem->what);
      return finish();
    }
    std::copy(message.begin(), message.end(), header_.begin());
    outcome_.fields = m::decodeHeader(header_);
    if (outcome_.fields.sample != sample) {
      endEarly(End::badHeader, 0, "the sampler sent sample " + std::to_string(outcome_.fields.sample));
      return finish();
    }
    if (const auto problem = m::fieldProblem(outcome_.fields)) {
      endEarly(End::badHeader, 0, *problem);
      return finish();
    }
    break;
  }
  outcome_.total = static_cast<std::size_t>(m::packetsFor(outcome_.fields.length, outcome_.fields.bits));
  if (const int error = sink.begin(header_)) {
    outcome_.error = error;
    endEarly(End::fileFailed, 0, "");
    return finish();
  }
  begun_ = true;
  if (!send(m::Reply::ack, 0)) return finish();

  // The packets, each within the timeout.
  int refusals = 0;
  Packet packet{};
  Clock::time_point deadline = clock_.now() + options.timeout;
  while (outcome_.packets < outcome_.total) {
    const std::size_t k = outcome_.packets;
    const auto expected = static_cast<std::uint8_t>(k % 128);
    const Got got = nextMessage(deadline, message);
    if (got == Got::timedOut) {
      endEarly(End::incomplete, expected, "packet " + std::to_string(k) + " never came");
      return finish();
    }
    if (got != Got::message) {
      interruptedOrBroken(got, expected);
      return finish();
    }
    if (const auto reply = m::parseReply(message, channel_)) {
      if (reply->reply == m::Reply::cancel) {
        endEarly(End::incomplete, expected, "cancelled by the sampler");
        return finish();
      }
      continue;
    }
    if (!isMessageOf(message, channel_, m::kDataPacket)) continue;
    deadline = clock_.now() + options.timeout;
    if (!m::packetProblem(message, channel_, expected)) {
      std::copy(message.begin(), message.end(), packet.begin());
      if (const int error = sink.append(packet)) {
        outcome_.error = error;
        endEarly(End::fileFailed, expected, "");
        return finish();
      }
      if (!send(m::Reply::ack, expected)) return finish();
      ++outcome_.packets;
      refusals = 0;
      if (progress) progress->update(outcome_.packets, outcome_.total, outcome_.askedAgain, clock_.now() - start);
      continue;
    }
    const bool sound = message.size() > m::kPacketNumberAt &&
                       !m::packetProblem(message, channel_, message[m::kPacketNumberAt]);
    const auto previous = static_cast<std::uint8_t>((k + 127) % 128);
    if (sound && k > 0 && message[m::kPacketNumberAt] == previous) {
      // The sampler missed the ACK of the last one.
      if (!send(m::Reply::ack, previous)) return finish();
      continue;
    }
    if (sound) {
      endEarly(End::incomplete, expected, "packet " + std::to_string(k) + " was lost");
      return finish();
    }
    if (++refusals >= kMostRefusals) {
      endEarly(End::incomplete, expected, "packet " + std::to_string(k) + " refused ten times");
      return finish();
    }
    ++outcome_.askedAgain;
    if (!send(m::Reply::nak, expected)) return finish();
  }
  if (const int error = sink.complete()) {
    outcome_.error = error;
    outcome_.end = End::fileFailed;
    sink.abandon();
  }
  begun_ = false;
  return finish();
}

}  // namespace quentar::receive
