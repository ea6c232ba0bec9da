/*
 * Builds and reads the name and loop messages and their requests. The builders lay down the fixed
 * bytes first and then write the numbers over the zeros left for them. On the reading side
 * extensionKind is the gate: parseName, parseLoop and requestedSample go through it before they
 * read any field, then add their own size checks. readdress changes a finished message in place.
 */
#include "sds_messages/extensions.h"

#include <algorithm>

namespace quentar::sds_messages {

std::array<std::uint8_t, kNameRequestSize> nameRequest(std::uint8_t channel, std::uint16_t sample) {
  std::array<std::uint8_t, kNameRequestSize> m{kSysEx, kNonRealTime, channel, kExtension, kNameRequest, 0,
                                               0,      kEndOfSysEx};
  put14(&m[kExtensionSampleAt], sample);
  return m;
}

std::array<std::uint8_t, kLoopRequestSize> loopRequest(std::uint8_t channel, std::uint16_t sample,
                                                       std::uint16_t loop) {
  std::array<std::uint8_t, kLoopRequestSize> m{
      kSysEx, kNonRealTime, channel, kExtension, kLoopRequest, 0, 0, 0, 0, kEndOfSysEx};
  put14(&m[kExtensionSampleAt], sample);
  put14(&m[7], loop);
  return m;
}

std::vector<std::uint8_t> nameMessage(std::uint8_t channel, std::uint16_t sample, std::string_view name) {
  // The length has to fit one data byte, so a name of 200 bytes is cut to its first 127.
  const std::size_t size = std::min(name.size(), kLongestName);
  // The last of the three zeros is the tag's length, meaning no tag.
  std::vector<std::uint8_t> m{kSysEx, kNonRealTime, channel, kExtension, kNameMessage, 0, 0, 0};
  put14(&m[kExtensionSampleAt], sample);
  m.push_back(static_cast<std::uint8_t>(size));
  // Clearing the top bit keeps a byte such as E9h from standing as a status byte inside the
  // message; it goes out as 69h.
  for (std::size_t i = 0; i < size; ++i) m.push_back(static_cast<std::uint8_t>(name[i]) & 0x7F);
  m.push_back(kEndOfSysEx);
  return m;
}

std::array<std::uint8_t, kLoopMessageSize> loopMessage(std::uint8_t channel, const LoopFields& loop) {
  // The bytes not listed start as zero and are filled in below.
  std::array<std::uint8_t, kLoopMessageSize> m{kSysEx, kNonRealTime, channel, kExtension, kLoopMessage};
  put14(&m[kExtensionSampleAt], loop.sample);
  put14(&m[7], loop.loop);
  m[9] = loop.type & 0x7F;
  put21(&m[10], loop.start);
  put21(&m[13], loop.end);
  m[16] = kEndOfSysEx;
  return m;
}

std::optional<std::uint8_t> extensionKind(std::span<const std::uint8_t> m, std::uint8_t channel) {
  // Six bytes are the least that hold the five leading ones and a separate F7, so the size test
  // must come before the indexed reads.
  if (m.size() < 6 || m[0] != kSysEx || m[1] != kNonRealTime || m[kChannelAt] != channel ||
      m[3] != kExtension || m.back() != kEndOfSysEx) {
    return std::nullopt;
  }
  if (std::any_of(m.begin() + 1, m.end() - 1, [](std::uint8_t b) { return b >= 0x80; })) return std::nullopt;
  // Relies on the four kinds being the unbroken run 1 to 4; a new kind outside it needs this test
  // widened.
  if (m[4] < kLoopMessage || m[4] > kNameRequest) return std::nullopt;
  return m[4];
}

std::optional<NameFields> parseName(std::span<const std::uint8_t> m, std::uint8_t channel) {
  // Ten bytes is a message with no tag and an empty name. When extensionKind returns nothing, the
  // comparison is unequal too, so that case also ends here.
  if (extensionKind(m, channel) != kNameMessage || m.size() < 10) return std::nullopt;
  const std::size_t last = m.size() - 1;  // the F7
  const std::size_t tagSize = m[7];
  const std::size_t lengthAt = 8 + tagSize;
  // The tag's length comes from the message and may point past its end: a tag of 5 in a 12-byte
  // message puts the name's length at 13, beyond the F7 at 11. Passing this test also keeps the
  // subtraction below from wrapping.
  if (lengthAt >= last) return std::nullopt;
  NameFields fields;
  fields.sample = get14(&m[kExtensionSampleAt]);
  fields.tag.assign(m.begin() + 8, m.begin() + static_cast<std::ptrdiff_t>(lengthAt));
  // A name that says it is longer than what came is what came.
  const std::size_t nameSize = std::min<std::size_t>(m[lengthAt], last - lengthAt - 1);
  // With no tag, a stated length of 20 in a 14-byte message yields the 4 bytes before the F7.
  // Bytes left over after a shorter name are ignored.
  const auto from = m.begin() + static_cast<std::ptrdiff_t>(lengthAt + 1);
  fields.name.assign(from, from + static_cast<std::ptrdiff_t>(nameSize));
  return fields;
}

std::optional<LoopFields> parseLoop(std::span<const std::uint8_t> m, std::uint8_t channel) {
  // The exact size makes the fixed positions below valid. The type and the order of the points are
  // handed on unchecked.
  if (extensionKind(m, channel) != kLoopMessage || m.size() != kLoopMessageSize) return std::nullopt;
  LoopFields fields;
  fields.sample = get14(&m[kExtensionSampleAt]);
  fields.loop = get14(&m[7]);
  fields.type = m[9];
  fields.start = get21(&m[10]);
  fields.end = get21(&m[13]);
  return fields;
}

std::optional<std::uint16_t> requestedSample(std::span<const std::uint8_t> m, std::uint8_t channel,
                                             std::uint8_t kind) {
  // Every kind but kNameRequest is measured as a loop request.
  const std::size_t size = kind == kNameRequest ? kNameRequestSize : kLoopRequestSize;
  if (extensionKind(m, channel) != kind || m.size() != size) return std::nullopt;
  return get14(&m[kExtensionSampleAt]);
}

void readdress(std::span<std::uint8_t> m, std::uint8_t channel, std::uint16_t sample) {
  // Both sample bytes must be there, so seven bytes at least; anything shorter is left untouched.
  // These messages carry no checksum, so nothing else has to be updated.
  if (m.size() <= kExtensionSampleAt + 1) return;
  m[kChannelAt] = channel;
  put14(&m[kExtensionSampleAt], sample);
}

}  // namespace quentar::sds_messages
