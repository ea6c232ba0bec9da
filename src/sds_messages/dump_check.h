#pragma once
// Whether bytes are a well-formed dump header or data packet, and where
// they are not: the position (from the message's first byte) of the byte
// where the fault shows, and what it is.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sds_messages/messages.h"

namespace quentar::sds_messages {

struct DumpProblem {
  std::size_t position = 0;
  std::string what;
  bool atByte = true;  // false: a fault of the whole dump, at no one byte
};

// `bytes`: what was read of the header, up to its 21 bytes.
std::optional<DumpProblem> headerProblem(std::span<const std::uint8_t> bytes);
// `bytes`: what was read of a packet expected on `channel` with `number`.
std::optional<DumpProblem> packetProblem(std::span<const std::uint8_t> bytes, std::uint8_t channel,
                                         std::uint8_t number);
// The fields a sampler's dump must have to be received: 8 to 28 bits, a
// period above 0, a loop forward, alternating or off, its points inside
// the sample.
std::optional<DumpProblem> fieldProblem(const HeaderFields& fields);
// A header that is well formed and has such fields: what both the sender's
// check and the receiver ask of a header.
std::optional<DumpProblem> dumpHeaderProblem(std::span<const std::uint8_t> bytes);
// Where a dump holds `present` packets and its header's length asks for
// `wanted`: "holds 2,709 of its 25,000 packets".
std::optional<DumpProblem> packetCountProblem(std::uint64_t present, std::uint64_t wanted);
// 25000 as "25,000".
std::string grouped(std::uint64_t n);

}  // namespace quentar::sds_messages
