#pragma once
// Sends one dump over a MIDI port with the Sample Dump Standard's
// handshake, from the sender's side. After the header, a reply is awaited
// up to 2 s, after each packet up to 20 ms, both counted from the moment the
// message has left the port at MIDI speed: ACK goes on, NAK sends the
// message again, WAIT waits for the next reply, CANCEL stops the file; no
// reply goes on (after the header: the sampler listens without answering).
// A message refused ten times in a row ends the file as cancelled. In open
// loop no reply is awaited: packets are paced so that none leaves sooner
// than 20 ms after the one before it has left.

#include <chrono>
#include <csignal>
#include <cstddef>
#include <optional>

#include "send/dump_file.h"
#include "send/midi_port.h"
#include "send/sds_messages.h"

namespace quentar::send {

// 10 bits a byte at 31,250 baud.
inline constexpr std::chrono::microseconds kByteTime{320};
inline constexpr std::chrono::milliseconds kHeaderReplyTime{2000};
inline constexpr std::chrono::milliseconds kPacketReplyTime{20};
inline constexpr int kMostRefusals = 10;

struct SendOptions {
  Rewrite rewrite;
  bool openLoop = false;  // never await replies
};

struct FileOutcome {
  enum class End { sent, cancelled, portFailed, fileFailed, interrupted } end = End::sent;
  std::size_t packets = 0;   // sent and not refused
  std::size_t total = 0;
  std::size_t resends = 0;
  bool answered = false;  // the sampler replied at least once
  int error = 0;  // the system's error number of a port or file that failed
  Clock::duration time{};
};

// Told after every packet.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void update(std::size_t sent, std::size_t total, std::size_t resends, Clock::duration elapsed) = 0;
};

class DumpSender {
 public:
  // `interrupted` turns non-zero when the user stops the transfer.
  DumpSender(MidiPort& port, SendClock& clock, const volatile std::sig_atomic_t& interrupted)
      : port_(port), clock_(clock), interrupted_(interrupted) {}

  // `file` was checked and holds `packets` packets.
  FileOutcome send(DumpFile& file, std::size_t packets, const SendOptions& options, ProgressSink* progress);

 private:
  enum class Step { next, again, stop };
  // Writes a message; false when the port failed.
  bool write(const std::uint8_t* bytes, std::size_t size);
  // Awaits a reply until `deadline`: to `packet` (any with nullopt), or
  // CANCEL or WAIT; WAIT awaits the next without end.
  std::optional<ReplyMessage> awaitReply(Clock::time_point deadline, std::optional<std::uint8_t> packet);
  // What a reply, or its absence, means for the message just sent.
  Step answer(const std::optional<ReplyMessage>& reply, int& refusals);
  void cancel(std::uint8_t packet);
  static std::uint8_t number(std::size_t k);

  MidiPort& port_;
  SendClock& clock_;
  const volatile std::sig_atomic_t& interrupted_;
  std::optional<ReplyParser> parser_;
  std::uint8_t channel_ = 0;
  Clock::time_point leftAt_{};  // when the last byte written has left at MIDI speed
  FileOutcome outcome_;
};

}  // namespace quentar::send
