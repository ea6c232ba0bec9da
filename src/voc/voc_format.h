#pragma once
// The Creative Voice File: a 26-byte header, then a chain of blocks, each a
// type byte and (but for the terminator) a 24-bit length and its payload.

#include <array>
#include <cstdint>
#include <string_view>

#include "values/text.h"

namespace quentar {

inline constexpr std::string_view kVocSignature = "Creative Voice File\x1a";

struct VocHeader {
  std::array<char, 26> bytes{};

  std::string_view signature() const { return std::string_view(bytes.data(), 20); }
  std::int16_t dataOffset() const { return word(20); }
  std::uint16_t version() const { return static_cast<std::uint16_t>(word(22)); }

 private:
  std::int16_t word(std::size_t at) const;
};

enum VocBlockType : std::uint8_t {
  kTerminator = 0,
  kVoiceData = 1,
  kVoiceContinuation = 2,
  kSilence = 3,
  kMarker = 4,
  kAsciiText = 5,
  kRepeat = 6,
  kEndRepeat = 7,
  kExtended = 8,
  kNewVoiceData = 9,  // listed, never converted
};

// One block as the reader takes it: its type, its length L, and the payload
// fields that its type has (read even where L is shorter).
struct VocBlock {
  std::uint8_t type = kTerminator;
  float length = 0;  // L, a whole number 0 to 16,777,215
  std::uint8_t timeConstant = 0;  // types 1, 3, 8 to 255
  std::uint8_t packMethod = 0;  // types 1, 8 to 255
  std::int16_t silenceCount = 0;  // type 3
  std::int16_t markerNumber = 0;  // type 4
  std::int16_t repeatCount = 0;  // type 6
  Text text;  // type 5
  // Type 8, the extended block: its 16-bit time constant is timeConstant
  // (low byte) and packMethod (high byte), then these two bytes.
  std::uint8_t extendedPack = 0;
  std::uint8_t extendedMode = 0;  // 0 mono, 1 stereo
};

// "major.minor" from the two bytes of the version word.
Text versionText(std::uint16_t version);

}  // namespace quentar
