#pragma once
// A sampler as the Sample Dump Standard describes one, for tests and for
// trying the transfer programs without hardware. It holds dumps in slots;
// it receives a dump sent to it (ACK or NAK for each message) and stores
// it under the header's sample number (a header outside the standard's
// ranges it refuses with CANCEL, and keeps nothing of it); and it answers
// a Dump Request for a slot the way the standard's sender does: the
// header, then up to 2 s for its reply, then each packet with up to 20 ms
// for its reply; ACK goes on, NAK sends it again, WAIT pauses until the
// next reply, CANCEL stops, no reply goes on; the header it sends names
// the slot. Faults can be chosen, for the dumps it sends and for its
// answers to the dumps it is sent. Time is given from outside, so that the
// same model runs on a simulated clock and on a real one.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "sds_messages/message_scanner.h"
#include "sds_messages/messages.h"

namespace quentar::sampler {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// How it answers a dump sent to it. M is a message of that dump: 0 its
// header, K + 1 its packet K; a message sent again is the same M.
struct ReplyFaults {
  struct Extra {
    Clock::duration after{};  // after M has arrived; zero: in the same write as M's reply
    sds_messages::Reply reply = sds_messages::Reply::ack;
    std::uint8_t number = 0;
  };
  Clock::duration after{};  // every reply so long after its message has arrived
  std::map<std::size_t, int> nak;  // M refused with NAK so many times
  std::map<std::size_t, std::optional<Clock::duration>>
      wait;  // WAIT for M, its ACK so much later (never: none)
  std::optional<std::size_t> cancelAt;  // CANCEL for M: the dump is dropped
  std::set<std::size_t> lost;  // M kept, its reply never sent
  std::optional<std::size_t> silentFrom;  // from M on, it listens without answering
  std::multimap<std::size_t, Extra> extra;  // further replies when M has arrived
};

struct Faults {
  std::set<std::size_t> corrupt;  // packets (from 0) whose first sending has a wrong checksum
  std::set<std::size_t> corruptAlways;  // ... and every sending
  std::set<std::size_t> repeat;  // packets sent once more after their ACK (the ACK missed)
  std::set<std::size_t> repeatAlways;  // ... sent again after every ACK, for ever
  std::optional<std::size_t> stopAt;  // goes silent before this packet
  std::optional<std::size_t> cancelAt;  // sends CANCEL in place of this packet
  std::set<std::size_t> lose;  // packets never sent (in open loop)
  enum class EmptySlot { silence, nak, cancel } emptySlot = EmptySlot::silence;
  std::optional<std::uint16_t> headerSample;  // the header names this sample, not the slot
  bool openLoop = false;  // sends without waiting for replies
  // Real-time bytes inside messages; other channels', makers' and broken
  // messages between.
  bool noise = false;
  bool noExtensions = false;  // names and loops neither answered nor kept, as most samplers do
  bool loopsBeforeName = false;  // tells a slot's loops, unasked, before its name
  std::optional<sds_messages::Reply> extensionReply;  // answers each name or loop sent to it so
  ReplyFaults replies;
};

class SamplerModel {
 public:
  SamplerModel(std::uint8_t channel, Clock::duration byteTime) : channel_(channel), byteTime_(byteTime) {}

  // Each slot's dump (its header and packets), and its name and loops as
  // the extensions' messages (a loop by its number).
  std::map<std::uint16_t, Bytes> slots;
  std::map<std::uint16_t, Bytes> names;
  std::map<std::uint16_t, std::map<std::uint16_t, Bytes>> loops;
  std::set<std::uint16_t> received;  // the slots that hold a dump sent to it
  Faults faults;

  // Loads a dump file into `slot`: its header and packets, then the name
  // and loop messages after them. False where it holds no dump header.
  bool load(std::uint16_t slot, const Bytes& file);
  // A dump file of the slot, as it would be saved: the dump, its name, its loops.
  Bytes file(std::uint16_t slot) const;

  // Bytes from the computer, arrived at `at`.
  void hear(const std::uint8_t* bytes, std::size_t size, Clock::time_point at);
  // When something next happens on its own: bytes due, or a reply's time up.
  std::optional<Clock::time_point> nextEvent() const;
  // Runs to `now`: the reply times that passed take effect; the bytes due
  // by then, in order.
  Bytes advance(Clock::time_point now);
  // Whether a dump is being sent.
  bool sending() const { return sending_; }

 private:
  void handle(std::span<const std::uint8_t> message, Clock::time_point at);
  void answerRequest(std::uint16_t sample, Clock::time_point at);
  // A name or loop request answered; a name or loop sent to it kept.
  void handleExtension(std::span<const std::uint8_t> message, std::uint8_t kind, Clock::time_point at);
  // Sends message i of the dump in hand at `at`, with its faults.
  void sendMessage(std::size_t i, Clock::time_point at);
  void next(Clock::time_point at);
  void queue(Bytes bytes, Clock::time_point at);
  void reply(sds_messages::Reply reply, std::uint8_t number, Clock::time_point at);
  Bytes replyBytes(sds_messages::Reply reply, std::uint8_t number) const;
  void queueAt(Clock::time_point due, Bytes bytes);
  void queueLater(Bytes bytes, Clock::time_point at);
  // Answers message `index` of the dump sent to it as the faults say.
  enum class Taken { yes, refused, cancelled };
  Taken answer(std::size_t index, std::uint8_t number, Clock::time_point arrived);

  std::uint8_t channel_;
  Clock::duration byteTime_;
  sds_messages::MessageScanner scanner_;
  std::deque<std::pair<Clock::time_point, Bytes>> outbox_;
  Clock::time_point lineFree_{};  // when the line has sent what is queued

  // Sending a dump.
  bool sending_ = false;
  std::vector<Bytes> messages_;  // header, packets
  std::size_t current_ = 0;
  std::optional<Clock::time_point> replyBy_;  // while awaiting a reply
  bool paused_ = false;
  std::set<std::size_t> corrupted_;
  std::set<std::size_t> repeated_;

  // Receiving a dump.
  bool receiving_ = false;
  Bytes incoming_;
  std::uint16_t incomingSample_ = 0;
  std::size_t incomingPackets_ = 0;
  std::size_t expectedPackets_ = 0;
  // A dump of no packets just stored, and what its slot held before.
  struct Stored {
    std::uint16_t sample = 0;
    std::optional<Bytes> before;
    bool receivedBefore = false;
  };
  std::optional<Stored> justStored_;
};

}  // namespace quentar::sampler
