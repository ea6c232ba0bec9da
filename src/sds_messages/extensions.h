#pragma once
// The Sample Dump Standard's extensions: a sample's name and its loops,
// and the requests for them. Read tolerantly (a language tag of any
// length, a name up to 127 bytes); built without a tag.
//   name request  F0 7E cc 05 04 ss ss F7
//   name          F0 7E cc 05 03 ss ss tt <tt bytes of tag> ll <ll bytes of name> F7
//   loop request  F0 7E cc 05 02 ss ss bb bb F7      (bb bb 7F 7F: every loop)
//   loop          F0 7E cc 05 01 ss ss bb bb ty s1 s2 s3 e1 e2 e3 F7

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sds_messages/messages.h"

namespace quentar::sds_messages {

inline constexpr std::uint8_t kExtension = 0x05;
inline constexpr std::uint8_t kLoopMessage = 0x01;
inline constexpr std::uint8_t kLoopRequest = 0x02;
inline constexpr std::uint8_t kNameMessage = 0x03;
inline constexpr std::uint8_t kNameRequest = 0x04;
// The loop number that asks for every loop, or deletes every loop.
inline constexpr std::uint16_t kEveryLoop = kLargest14;
inline constexpr std::size_t kLoopMessageSize = 17;
inline constexpr std::size_t kNameRequestSize = 8;
inline constexpr std::size_t kLoopRequestSize = 10;
inline constexpr std::size_t kLongestName = 127;
inline constexpr std::size_t kExtensionSampleAt = 5;

struct LoopFields {
  std::uint16_t sample = 0;
  std::uint16_t loop = 0;
  std::uint8_t type = kLoopForward;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

struct NameFields {
  std::uint16_t sample = 0;
  std::string tag;
  std::string name;
};

std::array<std::uint8_t, kNameRequestSize> nameRequest(std::uint8_t channel, std::uint16_t sample);
std::array<std::uint8_t, kLoopRequestSize> loopRequest(std::uint8_t channel, std::uint16_t sample,
                                                       std::uint16_t loop);
// Without a language tag; `name` up to 127 bytes of 7 bits.
std::vector<std::uint8_t> nameMessage(std::uint8_t channel, std::uint16_t sample, std::string_view name);
std::array<std::uint8_t, kLoopMessageSize> loopMessage(std::uint8_t channel, const LoopFields& loop);

// The extension message's kind (kLoopMessage ... kNameRequest) where
// `message` is one on `channel`: F0 7E cc 05 kind, data bytes, F7.
std::optional<std::uint8_t> extensionKind(std::span<const std::uint8_t> message, std::uint8_t channel);
// A name or loop message read, or nothing where it is none.
std::optional<NameFields> parseName(std::span<const std::uint8_t> message, std::uint8_t channel);
std::optional<LoopFields> parseLoop(std::span<const std::uint8_t> message, std::uint8_t channel);
// The sample a request asks about, and for a loop request the loop.
std::optional<std::uint16_t> requestedSample(std::span<const std::uint8_t> message, std::uint8_t channel,
                                             std::uint8_t kind);
// A name or loop message sent to another channel and sample.
void readdress(std::span<std::uint8_t> message, std::uint8_t channel, std::uint16_t sample);

}  // namespace quentar::sds_messages
