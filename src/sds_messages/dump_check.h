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
};

// `bytes`: what was read of the header, up to its 21 bytes.
std::optional<DumpProblem> headerProblem(std::span<const std::uint8_t> bytes);
// `bytes`: what was read of a packet expected on `channel` with `number`.
std::optional<DumpProblem> packetProblem(std::span<const std::uint8_t> bytes, std::uint8_t channel,
                                         std::uint8_t number);
// The fields a sampler's dump must have to be received: 8 to 28 bits, a
// period above 0, loop points inside the sample (or the loop off).
std::optional<std::string> fieldProblem(const HeaderFields& fields);

}  // namespace quentar::sds_messages
