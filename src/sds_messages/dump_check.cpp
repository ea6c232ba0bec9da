/*
 * Checks received bytes against the dump format and returns the first problem met, or nothing.
 * Each check works in stages: identifying bytes, then length, then content, so that fixed
 * positions are read only once enough bytes are known to be there. dumpHeaderProblem relies on the
 * same order, decoding the fields only after headerProblem has found the full header well formed.
 */
#include "sds_messages/dump_check.h"

namespace quentar::sds_messages {
namespace {

// The first byte from `from` up to `to` that is no data byte.
std::optional<std::size_t> firstStatusByte(std::span<const std::uint8_t> bytes, std::size_t from,
                                           std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (bytes[i] >= 0x80) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DumpProblem> headerProblem(std::span<const std::uint8_t> h) {
  const std::size_t got = h.size();
  const std::uint8_t start[] = {kSysEx, kNonRealTime};
  for (std::size_t i = 0; i < 2; ++i) {
    // Running out of bytes counts as a mismatch: empty input fails at position 0, a lone F0 at
    // position 1.
    if (i >= got || h[i] != start[i]) return DumpProblem{i, "no dump header"};
  }
  // The size test comes first, as it guards the reads of h[3] and the channel.
  if (got < 4 || h[3] != kDumpHeader || h[kChannelAt] >= 0x80)
    return DumpProblem{got < 4 ? got : 2, "no dump header"};
  if (got < kHeaderSize) return DumpProblem{got, "the dump header is cut short"};
  // Starts after the two bytes already matched and stops before the last, since F7 is itself a
  // status byte.
  if (const auto bad = firstStatusByte(h, 2, kHeaderSize - 1)) {
    return DumpProblem{*bad, "a status byte inside the dump header"};
  }
  if (h[kHeaderSize - 1] != kEndOfSysEx) return DumpProblem{kHeaderSize - 1, "the dump header does not end"};
  return std::nullopt;
}

std::optional<DumpProblem> packetProblem(std::span<const std::uint8_t> p, std::uint8_t channel,
                                         std::uint8_t number) {
  const std::size_t n = p.size();
  // The size guards let a truncated packet through if the bytes it has are right, so a lone F0 is
  // reported below as cut short and not as something else.
  if (n == 0 || p[0] != kSysEx || (n > 1 && p[1] != kNonRealTime) || (n > 3 && p[3] != kDataPacket)) {
    return DumpProblem{0, "no data packet"};
  }
  if (n > kChannelAt && p[kChannelAt] != channel)
    return DumpProblem{kChannelAt, "a data packet for another channel"};
  if (n < kPacketSize) return DumpProblem{n, "the data packet is cut short"};
  // Compared before the checksum, so an intact packet that is repeated or skipped ahead is
  // reported as out of order.
  if (p[kPacketNumberAt] != number) return DumpProblem{kPacketNumberAt, "a data packet out of order"};
  // The range takes in the checksum byte, which must also be below 80h, but not the closing F7.
  if (const auto bad = firstStatusByte(p, kPacketNumberAt, kPacketSize - 1)) {
    return DumpProblem{*bad, "a status byte inside a data packet"};
  }
  const auto packet = p.first<kPacketSize>();
  if (p[kPacketChecksum] != packetChecksum(packet)) return DumpProblem{kPacketChecksum, "a wrong checksum"};
  if (p[kPacketSize - 1] != kEndOfSysEx) return DumpProblem{kPacketSize - 1, "a data packet does not end"};
  return std::nullopt;
}

std::optional<DumpProblem> fieldProblem(const HeaderFields& f) {
  if (f.bits < 8 || f.bits > 28) return DumpProblem{kBitsAt, "a word of " + std::to_string(f.bits) + " bits"};
  if (f.period == 0) return DumpProblem{kPeriodAt, "a sample period of 0"};
  if (f.loopType != kLoopForward && f.loopType != kLoopAlternate && f.loopType != kLoopOff) {
    return DumpProblem{kLoopTypeAt, "a loop of type " + std::to_string(f.loopType)};
  }
  // A loop end equal to the length is accepted, as makeDumpHeader writes it: with length 1002, an
  // end of 1002 passes and 1003 fails. The two comparisons together also keep the start within the
  // length. With the loop off, the points are not looked at.
  if (f.loopType != kLoopOff && (f.loopStart > f.loopEnd || f.loopEnd > f.length)) {
    return DumpProblem{kLoopStartAt, "loop points " + std::to_string(f.loopStart) + " to " +
                                         std::to_string(f.loopEnd) + " outside the sample of " +
                                         std::to_string(f.length) + " words"};
  }
  return std::nullopt;
}

std::optional<DumpProblem> dumpHeaderProblem(std::span<const std::uint8_t> bytes) {
  if (auto problem = headerProblem(bytes)) return problem;
  return fieldProblem(decodeHeader(bytes.first<kHeaderSize>()));
}

std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Works from the right, so an insertion never shifts the places still to come: 1234567 becomes
  // 1234,567 and then 1,234,567. Stopping at 3 keeps 100 from gaining a leading comma.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// Too many packets are a problem as well as too few. Position 0 is only a filler here, which the
// false for atByte tells the caller.
std::optional<DumpProblem> packetCountProblem(std::uint64_t present, std::uint64_t wanted) {
  if (present == wanted) return std::nullopt;
  return DumpProblem{
      0,
      "it holds " + grouped(present) + " of its " + grouped(wanted) + (wanted == 1 ? " packet" : " packets"),
      false};
}

}  // namespace quentar::sds_messages
