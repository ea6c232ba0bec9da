#include "send/sender.h"

#include <algorithm>

namespace quentar::send {

namespace m = sds_messages;
using Status = midi::PortResult::Status;

bool DumpSender::portBroke(const midi::PortResult& result) {
  if (!midi::portBroken(result)) return false;
  outcome_.end = FileOutcome::End::portFailed;
  outcome_.portProblem = midi::describe(result);
  return true;
}

bool DumpSender::stopped(std::uint8_t number) {
  cancel(number);
  outcome_.end = FileOutcome::End::interrupted;
  return false;
}

bool DumpSender::write(const std::uint8_t* bytes, std::size_t size, std::uint8_t number) {
  const Clock::time_point now = clock_.now();
  const Clock::duration wire = port_.byteTime() * static_cast<int>(size);
  const midi::PortResult result = port_.write(bytes, size, now + wire + kWriteBound);
  if (result.status == Status::stopped) return stopped(number);
  if (portBroke(result)) return false;
  leftAt_ = std::max(now, leftAt_) + wire;
  return true;
}

void DumpSender::cancel(std::uint8_t number) {
  const auto message = m::replyMessage(channel_, m::Reply::cancel, number);
  port_.offer(message.data(), message.size(), clock_.now() + kCancelBound);
}

DumpSender::Heard DumpSender::await(Clock::time_point deadline, std::uint8_t number, bool onlyCancel) {
  std::uint8_t bytes[64];
  bool waiting = false;  // after WAIT: until the next reply, however long
  for (;;) {
    if (interrupted_) return Heard::stop;
    const midi::PortResult result =
        port_.read(bytes, sizeof bytes, waiting ? Clock::time_point::max() : deadline);
    if (result.status == Status::stopped || interrupted_) return Heard::stop;
    if (portBroke(result)) return Heard::broken;
    if (result.status == Status::timedOut) {
      if (waiting) continue;
      return Heard::nothing;
    }
    for (std::size_t i = 0; i < result.count; ++i) {
      const auto reply = parser_->take(bytes[i]);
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
}

bool DumpSender::deliver(const std::uint8_t* bytes, std::size_t size, std::uint8_t number,
                         Clock::duration replyTime) {
  for (int refusals = 0;;) {
    if (interrupted_) return stopped(number);
    if (!write(bytes, size, number)) return false;
    switch (await(leftAt_ + replyTime, number, false)) {
      case Heard::nothing:
      case Heard::ack:
        return true;
      case Heard::nak:
        if (++refusals >= kMostRefusals) {
          cancel(number);
          outcome_.end = FileOutcome::End::gaveUp;
          return false;
        }
        ++outcome_.resends;
        continue;
      case Heard::cancel:
        outcome_.end = FileOutcome::End::cancelled;
        return false;
      case Heard::stop:
        return stopped(number);
      case Heard::broken:
        return false;
    }
  }
}

void DumpSender::drainInput() {
  std::uint8_t bytes[256];
  for (;;) {
    const midi::PortResult result = port_.read(bytes, sizeof bytes, clock_.now());
    if (result.status != Status::done || result.count == 0) return;
  }
}

FileOutcome DumpSender::send(DumpFile& file, std::size_t packets, const SendOptions& options,
                             ProgressSink* progress) {
  outcome_ = FileOutcome{};
  outcome_.total = packets;
  const Clock::time_point start = clock_.now();
  leftAt_ = start;
  lateNumber_ = lastSent_ && *lastSent_ != 0 ? lastSent_ : std::nullopt;
  lastSent_.reset();
  const auto finish = [&] {
    outcome_.time = clock_.now() - start;
    return outcome_;
  };
  int error = 0;
  Header header{};
  const auto headerRead = file.readHeader(header, error);
  if (headerRead != DumpFile::Read::ok) {
    outcome_.end = headerRead == DumpFile::Read::changed ? FileOutcome::End::fileChanged : FileOutcome::End::fileFailed;
    outcome_.error = error;
    return finish();
  }
  rewriteHeader(header, options.rewrite);
  channel_ = header[m::kChannelAt];
  // What is left over from the file before answers nothing of this one.
  drainInput();
  parser_.emplace(channel_);

  if (interrupted_) {
    stopped(0);
    return finish();
  }
  if (options.openLoop) {
    if (!write(header.data(), header.size(), 0)) return finish();
  } else if (!deliver(header.data(), header.size(), 0, kHeaderReplyTime)) {
    return finish();
  }
  lateNumber_.reset();
  outcome_.headerSent = true;
  Packet packet{};
  for (std::size_t k = 0; k < packets; ++k) {
    const std::uint8_t number = static_cast<std::uint8_t>(k % 128);
    const auto read = file.readPacket(packet, k, error);
    if (read != DumpFile::Read::ok) {
      // The packet in hand was never begun: the sampler is told to stop.
      cancel(number);
      outcome_.end = read == DumpFile::Read::changed ? FileOutcome::End::fileChanged : FileOutcome::End::fileFailed;
      outcome_.error = error;
      return finish();
    }
    rewritePacket(packet, options.rewrite);
    if (options.openLoop) {
      // Not sooner than 20 ms after the message before has left; a CANCEL
      // from the sampler is heard meanwhile.
      switch (await(leftAt_ + kPacketReplyTime, number, true)) {
        case Heard::cancel:
          outcome_.end = FileOutcome::End::cancelled;
          return finish();
        case Heard::stop:
          stopped(number);
          return finish();
        case Heard::broken:
          return finish();
        default:
          break;
      }
      if (!write(packet.data(), packet.size(), number)) return finish();
    } else if (!deliver(packet.data(), packet.size(), number, kPacketReplyTime)) {
      return finish();
    }
    lastSent_ = number;
    ++outcome_.packets;
    if (progress) progress->update(outcome_.packets, packets, outcome_.resends, clock_.now() - start);
  }
  return finish();
}

}  // namespace quentar::send
