#pragma once
// Receives one sample from a sampler over a MIDI port with the Sample Dump
// Standard's handshake, from the receiver's side: the Dump Request, then
// the header, checked and acknowledged, then each data packet: a good one
// acknowledged and stored, a bad one refused (NAK) so that the sampler
// sends it again, a repeat of the last one (the sampler missed its ACK)
// acknowledged again and dropped. Refusals and repeats of one packet count
// together: the tenth ends the sample. A sampler that sends without waiting for
// replies (open loop) is received the same way; a packet lost there ends
// the sample as incomplete. Real-time bytes, other channels' messages and
// other system-exclusive messages are passed over. After the last packet
// the sample's name and loops are asked for and kept after it, each ask
// waiting a short time at most.

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "midi/message_reader.h"
#include "midi/midi_port.h"
#include "midi/transfer_progress.h"
#include "sds_messages/messages.h"

namespace quentar::receive {

using midi::Clock;
using sds_messages::Header;
using sds_messages::HeaderFields;
using sds_messages::Packet;

using midi::kMostRefusals;
using midi::kWriteBound;

// Where a dump goes as it comes: the header, then each packet in order.
class DumpSink {
 public:
  virtual ~DumpSink() = default;
  // Each gives the system's error number where the file cannot be written, else 0.
  virtual int begin(const Header& header) = 0;
  virtual int append(const Packet& packet) = 0;
  // A name or loop message after the last packet.
  virtual int appendMessage(std::span<const std::uint8_t> message) = 0;
  // The whole dump is there: it takes its place.
  virtual int complete() = 0;
  // An incomplete dump kept, its header cut to what came.
  virtual int keepPartial(const Header& header) = 0;
  // Nothing of it is left.
  virtual void abandon() = 0;
};

// How long each ask for a name or for loops waits, at most, whatever comes
// meanwhile: a sampler that answers neither costs twice this a sample.
inline constexpr std::chrono::milliseconds kExtensionWait{200};
// After a loop, the next comes within this or no more do.
inline constexpr std::chrono::milliseconds kNextLoopWait{30};
// How long a look inside waits for a slot's header: an empty slot's cost.
inline constexpr std::chrono::milliseconds kLookWait{300};

struct ReceiveOptions {
  std::uint8_t channel = 0;
  Clock::duration timeout = std::chrono::seconds(3);  // for the header, and for each packet
  bool keepPartial = false;
  bool extensions = true;  // asks for the name and loops after the dump
};

// What a look inside finds in a slot.
struct SlotContents {
  enum class State { present, empty, unreadable, interrupted, portFailed } state = State::empty;
  HeaderFields fields;
  std::optional<std::string> name;
  std::string why;  // an unreadable header's fault, or what happened to the port
};

struct SampleOutcome {
  enum class End {
    received,
    noAnswer,  // nothing came for the request
    refused,  // NAK or CANCEL for the request: an empty slot
    badHeader,  // the sampler's header cannot be received
    incomplete,  // the dump ended early (`why`)
    fileFailed,  // the file cannot be written (`error`)
    portFailed,
    interrupted,
  } end = End::received;
  // Why a dump ended early or its header was refused.
  enum class Cause {
    none,
    neverCame,  // packet `packets` did not come in time
    lost,  // a later packet came in its place (open loop)
    refused,  // refused ten times
    repeated,  // the packet before sent again ten times
    cancelled,  // the sampler's CANCEL
    hungUp,  // the port failed (`why` says how)
    malformed,  // the header's fault is `why`
    otherSample,  // the header names `fields.sample`
  } cause = Cause::none;
  HeaderFields fields;
  std::size_t packets = 0;  // received
  std::size_t total = 0;
  std::size_t askedAgain = 0;
  bool named = false;  // its name kept after the dump
  std::size_t loops = 0;  // loops kept after the dump
  std::string why;  // the header's fault, or what happened to the port
  bool kept = false;  // an incomplete dump kept
  std::uint32_t keptWords = 0;
  int error = 0;
  Clock::duration time{};
};

// The header of a dump cut after `packets` packets: its length the words
// they carry, its loop points inside.
Header cutHeader(const Header& header, std::size_t packets);

class DumpReceiver {
 public:
  DumpReceiver(midi::MidiPort& port, midi::MidiClock& clock, const volatile std::sig_atomic_t& interrupted)
      : port_(port), clock_(clock), interrupted_(interrupted), reader_(port, clock, interrupted) {}

  // `name`: the sample's name message where it was asked for before.
  SampleOutcome receive(std::uint16_t sample, const ReceiveOptions& options, DumpSink& sink,
                        midi::ProgressSink* progress, const std::vector<std::uint8_t>* name = nullptr);
  // Asks for a sample's name: its message as it came, or nothing where the
  // sampler refuses, stays silent or the wait ends otherwise.
  std::optional<std::vector<std::uint8_t>> askName(std::uint16_t sample, const ReceiveOptions& options);
  // A look inside: the slot's header, asked for and cancelled at once (no
  // packet acknowledged), then its name.
  SlotContents look(std::uint16_t sample, const ReceiveOptions& options);

 private:
  using Got = midi::MessageReader::Got;
  using Cause = SampleOutcome::Cause;
  // The steps of a sample, each false where the sample ended there.
  // The request, once the port is quiet.
  bool ask(std::uint16_t sample, const ReceiveOptions& options, midi::ProgressSink* progress);
  // The header, checked.
  bool takeHeader(std::uint16_t sample, const ReceiveOptions& options);
  // The file begun and the header acknowledged.
  bool begin();
  // Each packet, checked, stored and acknowledged; false where the sample ended.
  bool takePackets(const ReceiveOptions& options, midi::ProgressSink* progress);
  // The name and loops after the dump, then the file complete.
  void takeExtensions(std::uint16_t sample, const ReceiveOptions& options,
                      const std::vector<std::uint8_t>* name);
  // What was asked for comes until `deadline`: the name (`kind`
  // kNameMessage), or loops (kLoopMessage), each kept once in `kept`; a NAK
  // or CANCEL ends the wait. False where the port failed or the user stopped.
  // `header`: the dump's, whose own sustain loop told again is no loop.
  bool collect(std::uint16_t sample, std::uint8_t kind, Clock::time_point deadline,
               const HeaderFields* header, std::vector<std::vector<std::uint8_t>>& kept);
  // Asks for the name and takes it as it came; nothing where none came.
  std::optional<std::vector<std::uint8_t>> takeName(std::uint16_t sample);
  bool write(std::span<const std::uint8_t> message);
  bool send(sds_messages::Reply reply, std::uint8_t number);
  // Ends the sample early: the sampler told to cancel `number` where it
  // may still be sending; what came kept where asked for and where the
  // sampler or the port ended it, else removed. False, for the caller.
  bool endEarly(SampleOutcome::End end, Cause cause, std::optional<std::uint8_t> number);
  // Ends it for what ended a wait or a write: the user's stop, the port.
  bool endFor(Got got, std::uint8_t number);

  midi::MidiPort& port_;
  midi::MidiClock& clock_;
  const volatile std::sig_atomic_t& interrupted_;
  midi::MessageReader reader_;
  std::uint8_t channel_ = 0;
  bool keepPartial_ = false;
  bool begun_ = false;  // the sink holds a file
  Clock::time_point start_{};
  Header header_{};
  DumpSink* sink_ = nullptr;
  SampleOutcome outcome_;
};

}  // namespace quentar::receive
