/*
 * Drives one dump from header to trailing name and loops. With the handshake, each message goes
 * through deliver, which pairs write with await and repeats on NAK; in open loop, write is called
 * directly and hearCancelUntil does the pacing. The steps share leftAt_, the estimate that reply
 * deadlines and pacing count from, and outcome_, in which a step that fails records the reason
 * before it returns false. The caller then only has to stop and return the outcome.
 */
#include "send/sender.h"

#include <algorithm>

#include "sds_messages/extensions.h"

namespace quentar::send {

namespace m = sds_messages;
using Status = midi::PortResult::Status;
using Got = midi::MessageReader::Got;
using End = FileOutcome::End;

bool DumpSender::portBroke(const midi::PortResult& result) {
  if (!midi::portBroken(result)) return false;
  outcome_.end = End::portFailed;
  outcome_.portProblem = midi::describe(result);
  return true;
}

// Returns false in every case, so that callers can end the file and report it in one statement. An
// empty number means no cancel is offered, as when the sampler itself cancelled.
bool DumpSender::end(End end, std::optional<std::uint8_t> number) {
  if (number) midi::offerCancel(port_, clock_, channel_, *number);
  outcome_.end = end;
  return false;
}

bool DumpSender::write(const std::uint8_t* bytes, std::size_t size, std::uint8_t number) {
  const Clock::time_point now = clock_.now();
  const Clock::duration wire = midi::wireTime(port_, size);
  const midi::PortResult result = port_.write(bytes, size, now + wire + kWriteBound);
  if (result.status == Status::stopped) return end(End::interrupted, number);
  if (portBroke(result)) return false;
  // A message queues behind the one before it: written at 100 ms with 40 ms of wire time, while
  // the last one leaves at 120 ms, it has left at 160 ms, not 140 ms.
  leftAt_ = std::max(now, leftAt_) + wire;
  return true;
}

DumpSender::Heard DumpSender::await(Clock::time_point deadline, std::uint8_t number, bool onlyCancel) {
  bool waiting = false;  // after WAIT: until the next reply, however long
  for (;;) {
    std::span<const std::uint8_t> message;
    switch (reader_.next(waiting ? Clock::time_point::max() : deadline, message)) {
      case Got::stopped:
        return Heard::stop;
      case Got::broken:
        portBroke(reader_.failure());
        return Heard::broken;
      case Got::timedOut:
        // Once WAIT was heard, a timeout is no answer, so only a reply, a stop or a broken port
        // ends the loop.
        if (waiting) continue;
        return Heard::nothing;
      case Got::message:
        break;
    }
    const auto reply = m::parseReply(message, channel_);
    // A late reply is dropped before the CANCEL test, so even a CANCEL for the previous file's
    // last packet cannot end this one. Other CANCELs count whatever packet they name.
    if (!reply || (lateNumber_ && reply->packet == *lateNumber_)) continue;
    if (reply->reply == m::Reply::cancel) {
      outcome_.answered = true;
      return Heard::cancel;
    }
    // An ACK or NAK of another packet answers nothing here.
    if (onlyCancel || reply->packet != number) continue;
    outcome_.answered = true;
    // The reply proves the message has left.
    leftAt_ = std::min(leftAt_, clock_.now());
    if (reply->reply == m::Reply::wait) {
      waiting = true;
      continue;
    }
    return reply->reply == m::Reply::ack ? Heard::ack : Heard::nak;
  }
}

bool DumpSender::deliver(const std::uint8_t* bytes, std::size_t size, std::uint8_t number,
                         Clock::duration replyTime) {
  // The refusals are counted for this message alone, while outcome_.resends adds up over the file.
  // The refusal that reaches the limit returns before the resend is counted, so ten refusals make
  // nine resends.
  for (int refusals = 0;;) {
    if (interrupted_) return end(End::interrupted, number);
    if (!write(bytes, size, number)) return false;
    switch (const Heard heard = await(leftAt_ + replyTime, number, false)) {
      case Heard::nothing:
      case Heard::ack:
        // Silence also counts as delivered, but leaves this false, so that send adds no rest after
        // a message nobody acknowledged.
        acknowledged_ = heard == Heard::ack;
        return true;
      case Heard::nak:
        if (++refusals >= kMostRefusals) return end(End::gaveUp, number);
        ++outcome_.resends;
        continue;
      case Heard::cancel:
        return end(End::cancelled, std::nullopt);
      case Heard::stop:
        return end(End::interrupted, number);
      case Heard::broken:
        return false;
    }
  }
}

// True means that the deadline passed without a CANCEL; with onlyCancel set, await never returns
// an ACK or NAK.
bool DumpSender::hearCancelUntil(Clock::time_point deadline, std::uint8_t number) {
  const Heard heard = await(deadline, number, true);
  if (heard == Heard::cancel) return end(End::cancelled, std::nullopt);
  if (heard == Heard::stop) return end(End::interrupted, number);
  return heard != Heard::broken;
}

void DumpSender::sendExtensions(const DumpFile& file, const SendOptions& options) {
  if (options.dumpOnly) return;
  std::vector<std::vector<std::uint8_t>> messages;
  if (options.name) messages.push_back(m::nameMessage(channel_, outcome_.sample, *options.name));
  for (const auto& message : file.extensions()) {
    // The name given in the options has already been queued and replaces the file's own. The kind
    // is tested with the message's own channel because readdress has not run yet.
    if (options.name && m::extensionKind(message, message[m::kChannelAt]) == m::kNameMessage) continue;
    messages.push_back(message);
  }
  for (auto& message : messages) {
    m::readdress(message, channel_, outcome_.sample);
    // The dump is already complete here; a failed write has set the outcome's end, and the
    // messages not yet sent are left out.
    if (!write(message.data(), message.size(), 0)) return;
    if (m::extensionKind(message, channel_) == m::kNameMessage)
      outcome_.named = true;
    else
      ++outcome_.loops;
  }
}

FileOutcome DumpSender::send(DumpFile& file, std::size_t packets, const SendOptions& options,
                             ProgressSink* progress) {
  outcome_ = FileOutcome{};
  outcome_.total = packets;
  const Clock::time_point start = clock_.now();
  leftAt_ = start;
  // Number 0 is left out because replies to the header carry it too: after a file of 129 packets,
  // whose last is number 0, filtering it would drop the header's own reply.
  lateNumber_ = lastSent_ && *lastSent_ != 0 ? lastSent_ : std::nullopt;
  // Cleared at once, so a file that ends before its first packet leaves no late number to the
  // next.
  lastSent_.reset();
  const auto finish = [&] {
    outcome_.time = clock_.now() - start;
    return outcome_;
  };
  const auto fileEnd = [](DumpFile::Read read) {
    return read == DumpFile::Read::changed ? End::fileChanged : End::fileFailed;
  };
  int error = 0;
  Header header{};
  const auto headerRead = file.readHeader(header, error);
  if (headerRead != DumpFile::Read::ok) {
    outcome_.error = error;
    end(fileEnd(headerRead), std::nullopt);
    return finish();
  }
  rewriteHeader(header, options.rewrite);
  // Taken after the rewrite, since replies must be matched on the channel the header is really
  // sent to.
  channel_ = header[m::kChannelAt];
  outcome_.sample = m::get14(&header[m::kSampleAt]);
  // What is left over from the file before answers nothing of this one:
  // it is dropped until the port has been quiet for a message's time.
  switch (reader_.settle(midi::kMessageWireTime, start + kHeaderReplyTime)) {
    case Got::stopped:
      end(End::interrupted, std::nullopt);
      return finish();
    case Got::broken:
      portBroke(reader_.failure());
      return finish();
    default:
      break;
  }
  if (interrupted_) {
    end(End::interrupted, 0);
    return finish();
  }
  if (options.openLoop) {
    if (!write(header.data(), header.size(), 0)) return finish();
  } else if (!deliver(header.data(), header.size(), 0, kHeaderReplyTime)) {
    return finish();
  }
  if (!options.openLoop && acknowledged_ && options.rest > Clock::duration::zero() && packets > 0 &&
      !hearCancelUntil(clock_.now() + options.rest, 0)) {
    return finish();
  }
  // From here on the packets use these numbers again: were the last file's final number 4 still
  // filtered, the replies to this file's packet 4 would be ignored.
  lateNumber_.reset();
  outcome_.headerSent = true;
  Packet packet{};
  for (std::size_t k = 0; k < packets; ++k) {
    // Packet numbers have 7 bits and wrap, so the packet at index 128 is number 0 again.
    const std::uint8_t number = static_cast<std::uint8_t>(k % 128);
    const auto read = file.readPacket(packet, k, error);
    if (read != DumpFile::Read::ok) {
      // The packet in hand was never begun: the sampler is told to stop.
      outcome_.error = error;
      end(fileEnd(read), number);
      return finish();
    }
    rewritePacket(packet, options.rewrite);
    if (options.openLoop) {
      // Not sooner than 20 ms after the message before has left; a CANCEL
      // from the sampler is heard meanwhile.
      if (!hearCancelUntil(leftAt_ + kPacketReplyTime, number)) return finish();
      if (!write(packet.data(), packet.size(), number)) return finish();
    } else if (!deliver(packet.data(), packet.size(), number, kPacketReplyTime)) {
      return finish();
    }
    // Kept for the next call, which uses it to recognise late replies.
    lastSent_ = number;
    ++outcome_.packets;
    if (progress) progress->update(outcome_.packets, packets, outcome_.resends, clock_.now() - start);
    // The last packet gets no rest, since no further packet follows it.
    if (!options.openLoop && acknowledged_ && options.rest > Clock::duration::zero() && k + 1 < packets &&
        !hearCancelUntil(clock_.now() + options.rest, number)) {
      return finish();
    }
  }
  sendExtensions(file, options);
  return finish();
}

}  // namespace quentar::send
