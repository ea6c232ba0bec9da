// Fuzz target: the check of a dump file's messages, as quentar-send reads
// them (a header, then 127-byte packets), and what its header says.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sds_messages/dump_check.h"
#include "sds_messages/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace m = quentar::sds_messages;
  const std::span<const std::uint8_t> bytes(data, size);
  const auto header = bytes.first(std::min(size, m::kHeaderSize));
  if (m::headerProblem(header)) return 0;
  const m::HeaderFields fields = m::decodeHeader(header.first<m::kHeaderSize>());
  (void)m::fieldProblem(fields);
  (void)m::packetsFor(fields.length, fields.bits);
  // What the header says, written again, is the header.
  const m::Header again = m::encodeHeader(fields);
  if (!std::equal(again.begin(), again.end(), header.begin())) __builtin_trap();
  std::size_t k = 0;
  for (std::size_t at = m::kHeaderSize; at < size; at += m::kPacketSize, ++k) {
    const auto packet = bytes.subspan(at, std::min(m::kPacketSize, size - at));
    if (m::packetProblem(packet, fields.channel, static_cast<std::uint8_t>(k % 128))) break;
  }
  return 0;
}
