/*
 * Appends the pieces of a voice file to one string in the order of the calls, each returning the
 * builder so that they chain. Nothing is validated, which lets a test produce malformed files as
 * easily as good ones.
 */
#pragma once
// Builds voice files for tests: a header, blocks, a terminator, or bytes cut
// short wherever a test wants them.

#include <cstdint>
#include <string>

namespace quentar::testing {

class VocBuilder {
 public:
  // The standard header: offset 26, version 1.10.
  VocBuilder& header(std::int16_t dataOffset = 26, std::uint16_t version = 0x010A,
                     std::uint16_t checkWord = 0x1129) {
    // The explicit length is 19 letters and spaces plus the 0x1A byte. With the three words below,
    // the header takes 20 + 6 = 26 bytes, the default data offset. The check word is not
    // recomputed for another version: 0x1129 is ~0x010A + 0x1234 in 16 bits.
    bytes_ += std::string("Creative Voice File\x1a", 20);
    word(static_cast<std::uint16_t>(dataOffset));
    word(version);
    word(checkWord);
    return *this;
  }
  VocBuilder& raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }
  // A block whose length field says `length`, whatever the payload holds.
  VocBuilder& blockWithLength(std::uint8_t type, std::uint32_t length, const std::string& payload) {
    bytes_ += static_cast<char>(type);
    // Three bytes, lowest first: 1002 (0x3EA) gives EA 03 00. Bits above the 24th are lost.
    for (int i = 0; i < 3; ++i) bytes_ += static_cast<char>((length >> (8 * i)) & 0xFF);
    bytes_ += payload;
    return *this;
  }
  VocBuilder& block(std::uint8_t type, const std::string& payload) {
    return blockWithLength(type, static_cast<std::uint32_t>(payload.size()), payload);
  }
  VocBuilder& voice(std::uint8_t timeConstant, std::uint8_t packMethod, const std::string& samples) {
    // The two leading bytes count towards the length, so 1000 samples make a block of 1002.
    return block(1, std::string{static_cast<char>(timeConstant), static_cast<char>(packMethod)} + samples);
  }
  VocBuilder& continuation(const std::string& samples) { return block(2, samples); }
  VocBuilder& silence(std::int16_t count, std::uint8_t timeConstant) {
    return block(3, wordText(static_cast<std::uint16_t>(count)) + static_cast<char>(timeConstant));
  }
  VocBuilder& marker(std::int16_t number) { return block(4, wordText(static_cast<std::uint16_t>(number))); }
  VocBuilder& text(const std::string& text) { return block(5, text); }
  VocBuilder& repeat(std::int16_t count) { return block(6, wordText(static_cast<std::uint16_t>(count))); }
  VocBuilder& endRepeat() { return block(7, ""); }
  VocBuilder& terminator() {
    // A terminator is the type byte alone, without a length field.
    bytes_ += '\0';
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  static std::string wordText(std::uint16_t w) {
    return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
  }
  void word(std::uint16_t w) { bytes_ += wordText(w); }

  std::string bytes_;
};

}  // namespace quentar::testing
