#pragma once
// Sends one dump over a MIDI port with the Sample Dump Standard's
// handshake, from the sender's side. After the header a reply is awaited
// up to 2 s, after each packet up to 20 ms, both counted from the moment
// the message has left the port: ACK goes on, NAK sends the message again,
// WAIT waits for the next reply, CANCEL stops the file; no reply goes on
// (after the header: the sampler listens without answering). A message
// refused ten times ends the file: the sampler is told to cancel. In open
// loop no reply is awaited, only a CANCEL heard: packets are paced so that
// none leaves sooner than 20 ms after the one before it has left.
//
// When a message has left is estimated at the larger of the port's byte
// time and MIDI's (a port may feed a MIDI cable), and a reply to it proves
// that it has: the estimate never runs ahead of the replies. Replies that
// come in one read are each heard; before the header the port must have
// been quiet for one message's time, so that late replies of the file
// before answer nothing of this one. While it is sent, the file must stay
// the file checked. After the dump go its name and loops, without a
// handshake.

#include <chrono>
#include <csignal>
#include <cstddef>
#include <optional>
#include <string>

#include "midi/message_reader.h"
#include "midi/midi_port.h"
#include "midi/transfer_progress.h"
#include "send/dump_file.h"

namespace quentar::send {

using midi::Clock;
using midi::ProgressSink;

inline constexpr std::chrono::milliseconds kHeaderReplyTime{2000};
inline constexpr std::chrono::milliseconds kPacketReplyTime{20};
using midi::kMostRefusals;
using midi::kWriteBound;

struct SendOptions {
  Rewrite rewrite;
  bool openLoop = false;  // never await replies
  // After the dump: the file's name and loop messages, unless `dumpOnly`;
  // `name` in place of the file's name.
  bool dumpOnly = false;
  std::optional<std::string> name;
  // After each acknowledgement, before the next packet.
  Clock::duration rest{};
};

struct FileOutcome {
  enum class End {
    sent,
    cancelled,
    gaveUp,
    portFailed,
    fileFailed,
    fileChanged,
    interrupted
  } end = End::sent;
  std::uint16_t sample = 0;  // the sample number it was sent as
  std::size_t packets = 0;  // sent and not refused
  std::size_t total = 0;
  std::size_t resends = 0;
  bool named = false;  // a name sent after the dump
  std::size_t loops = 0;  // loop messages sent after the dump
  bool headerSent = false;  // the header went and was not refused
  bool answered = false;  // the sampler replied at least once
  int error = 0;  // the system's error number of a file that failed
  std::string portProblem;  // what happened to a port that failed
  Clock::duration time{};
};

class DumpSender {
 public:
  // `interrupted` turns non-zero when the user stops the transfer.
  DumpSender(midi::MidiPort& port, midi::MidiClock& clock, const volatile std::sig_atomic_t& interrupted)
      : port_(port), clock_(clock), interrupted_(interrupted), reader_(port, clock, interrupted) {}

  // `file` was checked and holds `packets` packets.
  FileOutcome send(DumpFile& file, std::size_t packets, const SendOptions& options, ProgressSink* progress);

 private:
  enum class Heard { nothing, ack, nak, cancel, stop, broken };
  // Writes a message; false when the port failed or the user stopped.
  bool write(const std::uint8_t* bytes, std::size_t size, std::uint8_t number);
  // Awaits a reply to message `number` until `deadline` (CANCEL only where
  // `onlyCancel`); WAIT awaits the next without a deadline.
  Heard await(Clock::time_point deadline, std::uint8_t number, bool onlyCancel);
  // Sends a message until the sampler takes it; false when the file ends.
  bool deliver(const std::uint8_t* bytes, std::size_t size, std::uint8_t number, Clock::duration replyTime);
  bool acknowledged_ = false;  // the last message delivered was acknowledged
  // Ends the file: where the sampler has begun the dump (`number` the
  // message in hand), it is told to cancel, for a short time at most.
  bool end(FileOutcome::End end, std::optional<std::uint8_t> number);
  bool portBroke(const midi::PortResult& result);
  // Time passes until `deadline` (open loop's pacing, a rest between
  // packets) with only a CANCEL heard; false when the file ends there.
  bool hearCancelUntil(Clock::time_point deadline, std::uint8_t number);
  // The name and loops after the dump, readdressed to the sample sent to.
  // They have no handshake: what answers them is dropped before the next
  // file's header.
  void sendExtensions(const DumpFile& file, const SendOptions& options);

  midi::MidiPort& port_;
  midi::MidiClock& clock_;
  const volatile std::sig_atomic_t& interrupted_;
  midi::MessageReader reader_;
  std::uint8_t channel_ = 0;
  Clock::time_point leftAt_{};  // when the last byte written has left
  // The number of the file before's last packet: a late reply to it is no
  // reply to this file's header.
  std::optional<std::uint8_t> lateNumber_;
  std::optional<std::uint8_t> lastSent_;
  FileOutcome outcome_;
};

}  // namespace quentar::send
