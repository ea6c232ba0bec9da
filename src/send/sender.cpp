#include "send/sender.h"

#include <algorithm>

namespace quentar::send {

bool DumpSender::write(const std::uint8_t* bytes, std::size_t size) {
  const Clock::time_point now = clock_.now();
  if (const int error = port_.write(bytes, size)) {
    outcome_.end = FileOutcome::End::portFailed;
    outcome_.error = error;
    return false;
  }
  // A device takes the bytes at once and sends them at MIDI speed.
  leftAt_ = std::max(now, leftAt_) + kByteTime * static_cast<int>(size);
  return true;
}

std::optional<ReplyMessage> DumpSender::awaitReply(Clock::time_point deadline, std::optional<std::uint8_t> packet) {
  std::uint8_t bytes[64];
  bool waiting = false;  // after WAIT: until the next reply, however long
  for (;;) {
    if (interrupted_) return std::nullopt;
    const Clock::time_point until = waiting ? Clock::time_point::max() : deadline;
    if (!waiting && clock_.now() >= deadline) return std::nullopt;
    const long got = port_.read(bytes, sizeof bytes, until);
    if (got < 0) {
      outcome_.end = FileOutcome::End::portFailed;
      outcome_.error = static_cast<int>(-got);
      return std::nullopt;
    }
    for (long i = 0; i < got; ++i) {
      const auto reply = parser_->take(bytes[i]);
      if (!reply) continue;
      outcome_.answered = true;
      if (reply->reply == Reply::wait) {
        waiting = true;
        continue;
      }
      // An ACK or NAK of another packet answers nothing here.
      if (reply->reply != Reply::cancel && packet && reply->packet != *packet) continue;
      return reply;
    }
  }
}

DumpSender::Step DumpSender::answer(const std::optional<ReplyMessage>& reply, int& refusals) {
  if (outcome_.end == FileOutcome::End::portFailed || interrupted_) return Step::stop;
  if (!reply || reply->reply == Reply::ack) return Step::next;
  if (reply->reply == Reply::cancel || ++refusals >= kMostRefusals) {
    outcome_.end = FileOutcome::End::cancelled;
    return Step::stop;
  }
  ++outcome_.resends;
  return Step::again;
}

std::uint8_t DumpSender::number(std::size_t k) { return static_cast<std::uint8_t>(k % 128); }

void DumpSender::cancel(std::uint8_t packet) {
  const auto message = replyMessage(channel_, Reply::cancel, packet);
  port_.write(message.data(), message.size());
}

FileOutcome DumpSender::send(DumpFile& file, std::size_t packets, const SendOptions& options,
                             ProgressSink* progress) {
  outcome_ = FileOutcome{};
  outcome_.total = packets;
  const Clock::time_point start = clock_.now();
  leftAt_ = start;
  const auto finish = [&] {
    outcome_.time = clock_.now() - start;
    return outcome_;
  };
  const auto stopped = [&](std::uint8_t packet) {
    if (interrupted_ && outcome_.end != FileOutcome::End::portFailed) {
      cancel(packet);
      outcome_.end = FileOutcome::End::interrupted;
    }
    return finish();
  };
  int error = 0;
  Header header{};
  if (!file.readHeader(header, error)) {
    outcome_.end = FileOutcome::End::fileFailed;
    outcome_.error = error;
    return finish();
  }
  rewriteHeader(header, options.rewrite);
  channel_ = header[2];
  parser_.emplace(channel_);

  for (int refusals = 0;;) {
    if (!write(header.data(), header.size())) return finish();
    if (options.openLoop) break;
    const Step step = answer(awaitReply(leftAt_ + kHeaderReplyTime, std::nullopt), refusals);
    if (step == Step::stop) return stopped(0);
    if (step == Step::next) break;
  }
  Packet packet{};
  for (std::size_t k = 0; k < packets; ++k) {
    if (!file.readPacket(packet, error)) {
      // The packet in hand was never begun: the sampler is told to stop.
      cancel(number(k));
      outcome_.end = FileOutcome::End::fileFailed;
      outcome_.error = error;
      return finish();
    }
    rewritePacket(packet, options.rewrite);
    const std::uint8_t number = packet[4];
    for (int refusals = 0;;) {
      if (interrupted_) return stopped(number);
      if (options.openLoop) {
        // Not sooner than 20 ms after the message before it has left.
        clock_.sleepUntil(std::max(clock_.now(), leftAt_ + kPacketReplyTime));
        if (interrupted_) return stopped(number);
      }
      if (!write(packet.data(), packet.size())) return finish();
      if (options.openLoop) break;
      const Step step = answer(awaitReply(leftAt_ + kPacketReplyTime, number), refusals);
      if (step == Step::stop) return stopped(number);
      if (step == Step::next) break;
    }
    ++outcome_.packets;
    if (progress) progress->update(outcome_.packets, packets, outcome_.resends, clock_.now() - start);
  }
  return finish();
}

}  // namespace quentar::send
