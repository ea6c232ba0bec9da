/*
 * Plays the device end of a dump transfer on time given by the caller. hear feeds bytes to a
 * scanner, and each whole message goes to handle, which starts a dump on request, steps the one
 * being sent according to the replies, or collects an incoming one and stores it once whole.
 * Outgoing bytes wait in outbox_ with the time they are due, and lineFree_ keeps queued messages
 * from overlapping. Nothing leaves until advance is called: it hands out the bytes due and moves
 * the sender on when a reply deadline passes, while nextEvent tells the caller when that is next
 * worth doing.
 */
#include "sampler/sampler_model.h"

#include <algorithm>

#include "sds_messages/dump_check.h"
#include "sds_messages/extensions.h"

namespace quentar::sampler {

namespace m = sds_messages;
using namespace std::chrono_literals;

// Bytes become due when their last byte has left, and they start only once the line is free. With
// 1 ms per byte, 6 bytes queued at 5 ms while the line is busy until 10 ms are due at 16 ms, which
// is then the new lineFree_.
void SamplerModel::queue(Bytes bytes, Clock::time_point at) {
  if (faults.noise) {
    // Another device's refusal, a message broken by a status byte, a
    // CANCEL cut short and a message of another maker before it; a clock
    // tick and a start byte of real time inside it.
    const auto other = static_cast<std::uint8_t>((channel_ + 1) & 0x7F);
    const Bytes noise = {0xF0, 0x7E, other,    0x7E, 0x00, 0xF7, 0xF0, 0x7E, channel_, 0x7E, 0x90, 0xF7,
                         0xF0, 0x7E, channel_, 0x7D, 0xF0, 0x43, 0x10, 0x4C, 0x00,     0xF7, 0xFE};
    // The position is held to the message's length, so a message under three bytes gets them at
    // its end. This comes before the noise is put in front, which would shift the position.
    bytes.insert(bytes.begin() + std::min<std::ptrdiff_t>(3, static_cast<std::ptrdiff_t>(bytes.size())),
                 {0xF8, 0xFA});
    bytes.insert(bytes.begin(), noise.begin(), noise.end());
  }
  // The size is taken after the noise is added, so noise also takes line time: 25 bytes more for
  // each write.
  const Clock::time_point start = std::max(at, lineFree_);
  lineFree_ = start + byteTime_ * static_cast<int>(bytes.size());
  queueAt(lineFree_, std::move(bytes));
}

void SamplerModel::queueAt(Clock::time_point due, Bytes bytes) {
  // upper_bound puts an entry behind those with the same due time, so equal times leave in the
  // order queued. advance and nextEvent look only at the front and rely on this sorting.
  const auto later = std::upper_bound(outbox_.begin(), outbox_.end(), due,
                                      [](Clock::time_point t, const auto& entry) { return t < entry.first; });
  outbox_.emplace(later, due, std::move(bytes));
}

// Neither reads nor moves lineFree_, so a held-back reply does not delay later messages, and it
// gets no noise.
void SamplerModel::queueLater(Bytes bytes, Clock::time_point at) {
  // A reply held back: it leaves when its time comes, beside what the line
  // sends meanwhile.
  queueAt(at + byteTime_ * static_cast<int>(bytes.size()), std::move(bytes));
}

void SamplerModel::reply(m::Reply kind, std::uint8_t number, Clock::time_point at) {
  const auto message = m::replyMessage(channel_, kind, number);
  queue(Bytes(message.begin(), message.end()), at);
}

// Builds the reply without queueing it, so that answer can join several into one write.
Bytes SamplerModel::replyBytes(m::Reply kind, std::uint8_t number) const {
  const auto message = m::replyMessage(channel_, kind, number);
  return Bytes(message.begin(), message.end());
}

// The first fault that matches decides, in the order of the branches. Silence and a lost reply
// still return yes: the message counts as received although the computer hears nothing.
SamplerModel::Taken SamplerModel::answer(std::size_t index, std::uint8_t number, Clock::time_point arrived) {
  ReplyFaults& replies = faults.replies;  // the NAKs given are counted off
  const Clock::time_point at = arrived + replies.after;
  Taken taken = Taken::yes;
  Bytes now;
  if (replies.cancelAt == index) {
    now = replyBytes(m::Reply::cancel, number);
    taken = Taken::cancelled;
  } else if (replies.silentFrom && index >= *replies.silentFrom) {
  } else if (const auto nak = replies.nak.find(index); nak != replies.nak.end() && nak->second > 0) {
    // The count is used up in faults itself: with 2 set for a message, its first two arrivals are
    // refused and the third goes on to the later branches.
    --nak->second;
    now = replyBytes(m::Reply::nak, number);
    taken = Taken::refused;
  } else if (replies.lost.count(index)) {
  } else if (const auto wait = replies.wait.find(index); wait != replies.wait.end()) {
    now = replyBytes(m::Reply::wait, number);
    // Without a duration the WAIT stands alone and no ACK follows it.
    if (wait->second) queueLater(replyBytes(m::Reply::ack, number), at + *wait->second);
  } else {
    now = replyBytes(m::Reply::ack, number);
  }
  // Extra replies go out whichever branch was taken, even a silent one. Delayed ones count from
  // the arrival, so replies.after does not push them back.
  const auto [first, last] = replies.extra.equal_range(index);
  for (auto e = first; e != last; ++e) {
    const Bytes extra = replyBytes(e->second.reply, e->second.number);
    if (e->second.after == Clock::duration::zero())
      now.insert(now.end(), extra.begin(), extra.end());
    else
      queueLater(extra, arrived + e->second.after);
  }
  // Nothing is queued for an empty answer; with noise on, queue would otherwise send the noise
  // alone.
  if (!now.empty()) queue(std::move(now), at);
  return taken;
}

void SamplerModel::sendMessage(std::size_t i, Clock::time_point at) {
  // Message 0 is the header, so packet k is message k + 1 and the faults below do not touch the
  // header.
  if (i > 0) {
    const std::size_t k = i - 1;
    if (faults.stopAt && k == *faults.stopAt) {
      sending_ = false;
      replyBy_.reset();
      return;
    }
    if (faults.cancelAt && k == *faults.cancelAt) {
      reply(m::Reply::cancel, static_cast<std::uint8_t>(k % 128), at);
      sending_ = false;
      replyBy_.reset();
      return;
    }
    // The call to itself lets the following packet meet its own faults: with 3 and 4 lost and 5
    // present, packet 2 is followed by 5.
    if (faults.openLoop && faults.lose.count(k) && i + 1 < messages_.size()) {
      sendMessage(i + 1, at);
      return;
    }
  }
  // A copy, so that a spoiled checksum stays out of messages_ and the packet can go out right when
  // sent again.
  Bytes bytes = messages_[i];
  if (i > 0 &&
      ((faults.corrupt.count(i - 1) && !corrupted_.count(i - 1)) || faults.corruptAlways.count(i - 1))) {
    corrupted_.insert(i - 1);
    // Flipping the lowest bit makes the checksum wrong but keeps it below 0x80, so it is still a
    // data byte and the message stays whole.
    bytes[m::kPacketChecksum] ^= 1;
  }
  queue(std::move(bytes), at);
  current_ = i;
  // The wait starts when the last byte has left, not when the message was queued. In open loop
  // replies are ignored, so this time alone paces the packets.
  replyBy_ = lineFree_ + (i == 0 && !faults.openLoop ? Clock::duration(2s) : Clock::duration(20ms));
}

void SamplerModel::next(Clock::time_point at) {
  if (current_ + 1 < messages_.size()) {
    sendMessage(current_ + 1, at);
  } else {
    sending_ = false;
    replyBy_.reset();
  }
}

void SamplerModel::answerRequest(std::uint16_t sample, Clock::time_point at) {
  const auto slot = slots.find(sample);
  // A slot too short to hold a header counts as empty.
  if (slot == slots.end() || slot->second.size() < m::kHeaderSize) {
    if (faults.emptySlot == Faults::EmptySlot::nak) reply(m::Reply::nak, 0, at);
    if (faults.emptySlot == Faults::EmptySlot::cancel) reply(m::Reply::cancel, 0, at);
    return;
  }
  const Bytes& dump = slot->second;
  // The messages are copies, so storing a new dump in the slot does not change one already being
  // sent.
  messages_.assign(1, Bytes(dump.begin(), dump.begin() + m::kHeaderSize));
  // The header names the slot it comes from.
  m::put14(&messages_[0][m::kSampleAt], faults.headerSample.value_or(sample));
  // Bytes at the end that do not fill a packet are left out.
  for (std::size_t from = m::kHeaderSize; from + m::kPacketSize <= dump.size(); from += m::kPacketSize) {
    messages_.emplace_back(dump.begin() + static_cast<std::ptrdiff_t>(from),
                           dump.begin() + static_cast<std::ptrdiff_t>(from + m::kPacketSize));
  }
  // A request during a dump starts afresh with the new one. Clearing both sets lets the one-time
  // faults strike again in each dump.
  sending_ = true;
  paused_ = false;
  corrupted_.clear();
  repeated_.clear();
  sendMessage(0, at);
}

bool SamplerModel::load(std::uint16_t slot, const Bytes& file) {
  m::MessageScanner scanner;
  Bytes dump;
  names.erase(slot);
  loops.erase(slot);
  for (const std::uint8_t byte : file) {
    const auto message = scanner.take(byte);
    if (!message || message->size() < 4) continue;
    // Names and loops are parsed with the message's own channel, so a file made for another
    // channel loads too.
    const std::uint8_t channel = (*message)[m::kChannelAt];
    if (dump.empty()) {
      if ((*message)[3] == m::kDumpHeader && message->size() == m::kHeaderSize)
        dump.assign(message->begin(), message->end());
    } else if ((*message)[3] == m::kDataPacket) {
      dump.insert(dump.end(), message->begin(), message->end());
    } else if (m::parseName(*message, channel)) {
      names[slot] = Bytes(message->begin(), message->end());
    } else if (const auto loop = m::parseLoop(*message, channel)) {
      loops[slot][loop->loop] = Bytes(message->begin(), message->end());
    }
  }
  if (dump.empty()) return false;
  slots[slot] = std::move(dump);
  return true;
}

// Throws std::out_of_range when the slot holds no dump.
Bytes SamplerModel::file(std::uint16_t slot) const {
  Bytes out = slots.at(slot);
  // Works on a copy: the stored messages keep the channel and sample they came with, and only the
  // output is addressed to this slot.
  const auto readdressed = [&](Bytes message) {
    m::readdress(message, channel_, slot);
    out.insert(out.end(), message.begin(), message.end());
  };
  if (const auto name = names.find(slot); name != names.end()) readdressed(name->second);
  if (const auto all = loops.find(slot); all != loops.end()) {
    for (const auto& [number, loop] : all->second) readdressed(loop);
  }
  return out;
}

void SamplerModel::handleExtension(std::span<const std::uint8_t> message, std::uint8_t kind,
                                   Clock::time_point at) {
  if (faults.noExtensions) return;
  const std::uint16_t sample = m::get14(&message[m::kExtensionSampleAt]);
  const auto send = [&](Bytes reply) {
    m::readdress(reply, channel_, sample);
    queue(std::move(reply), at);
  };
  if (kind == m::kNameRequest && m::requestedSample(message, channel_, kind)) {
    if (faults.loopsBeforeName && loops.count(sample)) {
      for (const auto& [number, loop] : loops[sample]) send(loop);
    }
    const auto name = names.find(sample);
    if (name == names.end())
      reply(m::Reply::nak, 0, at);
    else
      send(name->second);
  } else if (kind == m::kLoopRequest && m::requestedSample(message, channel_, kind)) {
    const std::uint16_t asked = m::get14(&message[7]);
    // A copy, so that the loop made from the header below is told but never kept.
    std::map<std::uint16_t, Bytes> told =
        loops.count(sample) ? loops[sample] : std::map<std::uint16_t, Bytes>{};
    // Loop 0 is the header's sustain loop where no other was set.
    if (const auto slot = slots.find(sample); slot != slots.end() && !told.count(0)) {
      const m::HeaderFields header =
          m::decodeHeader(std::span<const std::uint8_t, m::kHeaderSize>(slot->second.data(), m::kHeaderSize));
      if (header.loopType != m::kLoopOff) {
        const auto loop =
            m::loopMessage(channel_, {sample, 0, header.loopType, header.loopStart, header.loopEnd});
        told[0] = Bytes(loop.begin(), loop.end());
      }
    }
    bool any = false;
    for (const auto& [number, loop] : told) {
      // With loops 1 and 3 kept and a loop in the header, asking for every loop sends 0, 1 and 3;
      // asking for 2 sends nothing and ends in the NAK below.
      if (asked != m::kEveryLoop && asked != number) continue;
      send(loop);
      any = true;
    }
    if (!any) reply(m::Reply::nak, 0, at);
  } else if (kind == m::kNameMessage && m::parseName(message, channel_)) {
    names[sample] = Bytes(message.begin(), message.end());
    if (faults.extensionReply) reply(*faults.extensionReply, 0, at);
  } else if (const auto loop = m::parseLoop(message, channel_)) {
    // Here kEveryLoop is an order to clear the slot's loops, not a loop to keep.
    if (loop->loop == m::kEveryLoop)
      loops.erase(sample);
    else
      loops[sample][loop->loop] = Bytes(message.begin(), message.end());
    if (faults.extensionReply) reply(*faults.extensionReply, 0, at);
  }
}

void SamplerModel::handle(std::span<const std::uint8_t> message, Clock::time_point at) {
  if (message.size() < 4 || message[1] != m::kNonRealTime || message[m::kChannelAt] != channel_) return;
  const std::uint8_t kind = message[3];
  if (const auto extension = m::extensionKind(message, channel_)) {
    handleExtension(message, *extension, at);
    return;
  }
  if (kind == m::kDumpRequest && message.size() == m::kRequestSize) {
    answerRequest(m::get14(&message[4]), at);
    return;
  }
  if (const auto answer = m::parseReply(message, channel_)) {
    if (receiving_ && answer->reply == m::Reply::cancel) receiving_ = false;
    // A dump of no packets is whole at its header; cancelled at once, it
    // was never taken.
    if (justStored_ && answer->reply == m::Reply::cancel) {
      // Puts back the dump that the header replaced, or empties the slot if it had none.
      if (justStored_->before)
        slots[justStored_->sample] = *justStored_->before;
      else
        slots.erase(justStored_->sample);
      if (!justStored_->receivedBefore) received.erase(justStored_->sample);
    }
    justStored_.reset();
    if (!sending_ || faults.openLoop) return;
    if (answer->reply == m::Reply::cancel) {
      sending_ = false;
      replyBy_.reset();
      return;
    }
    // The number the reply must carry: 0 for the header, else the packet's index modulo 128. For
    // message 130, packet 129, it is 1. A reply with another number is ignored and the deadline
    // keeps running.
    const auto number = static_cast<std::uint8_t>(current_ == 0 ? 0 : (current_ - 1) % 128);
    if (answer->packet != number) return;
    paused_ = false;
    if (answer->reply == m::Reply::wait) {
      paused_ = true;
      // Without a deadline the pause has no end of its own; only a further reply moves the dump
      // on.
      replyBy_.reset();
    } else if (answer->reply == m::Reply::nak) {
      sendMessage(current_, at);
    } else if (current_ > 0 && ((faults.repeat.count(current_ - 1) && !repeated_.count(current_ - 1)) ||
                                faults.repeatAlways.count(current_ - 1))) {
      // Noted before sending, so that the next ACK for this packet goes on to the following one.
      repeated_.insert(current_ - 1);
      sendMessage(current_, at);
    } else {
      next(at);
    }
    return;
  }
  justStored_.reset();
  if (kind == m::kDumpHeader && m::dumpHeaderProblem(message)) {
    // A header it cannot take (a word of 40 bits, a period of 0): refused,
    // nothing of it kept.
    receiving_ = false;
    reply(m::Reply::cancel, 0, at);
    return;
  }
  if (kind == m::kDumpHeader) {
    incoming_.assign(message.begin(), message.end());
    const m::HeaderFields fields = m::decodeHeader(message.first<m::kHeaderSize>());
    incomingSample_ = fields.sample;
    expectedPackets_ = static_cast<std::size_t>(m::packetsFor(fields.length, fields.bits));
    incomingPackets_ = 0;
    // A refused header leaves receiving_ false, so packets are ignored until a header is accepted.
    receiving_ = answer(0, 0, at) == Taken::yes;
  } else if (kind == m::kDataPacket && receiving_ && message.size() == m::kPacketSize) {
    const std::uint8_t number = message[m::kPacketNumberAt];
    if (m::packetProblem(message, channel_, number)) {
      // A damaged packet gets its NAK directly, outside answer, so it uses up none of the chosen
      // reply faults.
      reply(m::Reply::nak, number, at);
      return;
    }
    // A packet again whose ACK it sent is taken once.
    const bool again = number != incomingPackets_ % 128;
    // A repeat is answered under the index it had at first. After 130 packets the next number is
    // 2; number 1 is packet 129 again, which is message 130.
    const Taken taken = answer(again ? incomingPackets_ : incomingPackets_ + 1, number, at);
    if (taken == Taken::cancelled) receiving_ = false;
    // A refused packet is not counted, so the same number is still the next one expected when it
    // is sent again.
    if (taken != Taken::yes || again) return;
    incoming_.insert(incoming_.end(), message.begin(), message.end());
    ++incomingPackets_;
  } else {
    return;
  }
  if (receiving_ && incomingPackets_ == expectedPackets_) {
    if (expectedPackets_ == 0) {
      const auto there = slots.find(incomingSample_);
      // Taken before the slot is overwritten below, because a CANCEL right after the header needs
      // the old contents.
      justStored_ =
          Stored{incomingSample_, there == slots.end() ? std::nullopt : std::optional<Bytes>(there->second),
                 received.count(incomingSample_) > 0};
    }
    slots[incomingSample_] = incoming_;
    // A new sound: its name and loops come after it, if at all.
    names.erase(incomingSample_);
    loops.erase(incomingSample_);
    received.insert(incomingSample_);
    receiving_ = false;
  }
}

void SamplerModel::hear(const std::uint8_t* bytes, std::size_t size, Clock::time_point at) {
  for (std::size_t i = 0; i < size; ++i) {
    // The scanner keeps its state between calls, so a message may arrive split over several.
    // Messages completed in one call share the same arrival time.
    if (const auto message = scanner_.take(bytes[i])) handle(*message, at);
  }
}

// Empty when nothing will happen until more bytes are heard, as during a WAIT with nothing queued.
std::optional<Clock::time_point> SamplerModel::nextEvent() const {
  std::optional<Clock::time_point> first;
  if (!outbox_.empty()) first = outbox_.front().first;
  if (sending_ && !paused_ && replyBy_ && (!first || *replyBy_ < *first)) first = replyBy_;
  return first;
}

Bytes SamplerModel::advance(Clock::time_point now) {
  Bytes out;
  // Events are taken one at a time in time order, since a passed deadline can queue bytes that are
  // themselves due by now.
  for (;;) {
    const bool replyDue = sending_ && !paused_ && replyBy_ && *replyBy_ <= now;
    const bool bytesDue = !outbox_.empty() && outbox_.front().first <= now;
    // At equal times the bytes go first.
    if (replyDue && (!bytesDue || *replyBy_ < outbox_.front().first)) {
      // No reply in time: the sampler goes on.
      const Clock::time_point at = *replyBy_;
      replyBy_.reset();
      // Goes on from the deadline, not from now, so one long step gives the same times as many
      // short ones. The deadline is cleared first because next may set a new one.
      next(at);
    } else if (bytesDue) {
      out.insert(out.end(), outbox_.front().second.begin(), outbox_.front().second.end());
      outbox_.pop_front();
    } else {
      return out;
    }
  }
}

}  // namespace quentar::sampler
