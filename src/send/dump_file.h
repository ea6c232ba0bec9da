#pragma once
// A dump file read as it is sent: the header, then one packet at a time, so
// that memory stays the same whatever the dump's size. A check reads it
// through once before anything is sent; the channel and sample number can
// be rewritten on the way.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "send/sds_messages.h"

namespace quentar::send {

using Header = std::array<std::uint8_t, kHeaderSize>;
using Packet = std::array<std::uint8_t, kPacketSize>;

// What makes a file no dump, and the position (from 0) of the byte where it
// shows.
struct DumpProblem {
  std::size_t position = 0;
  std::string what;
};

// The channel and sample number a dump is sent with, when not its own.
struct Rewrite {
  std::optional<std::uint8_t> channel;   // 0 to 127
  std::optional<std::uint16_t> sample;   // 0 to 16383
};
void rewriteHeader(Header& header, const Rewrite& rewrite);
// Rewrites the channel and computes the checksum anew.
void rewritePacket(Packet& packet, const Rewrite& rewrite);

class DumpFile {
 public:
  // Opens `path`; `error` is the system's error number where it cannot be.
  DumpFile(const std::string& path, int& error);
  ~DumpFile();
  DumpFile(const DumpFile&) = delete;
  DumpFile& operator=(const DumpFile&) = delete;

  // Reads the file through: nullopt for a dump, else what is wrong and
  // where. `packets` is how many it holds; `error` a read's error number.
  std::optional<DumpProblem> check(std::size_t& packets, int& error);

  // From the start again: the header, then each packet; false at the end
  // (or at a read error, in `error`).
  bool readHeader(Header& header, int& error);
  bool readPacket(Packet& packet, int& error);

 private:
  // Reads up to `size` bytes; how many came.
  std::size_t readUpTo(std::uint8_t* into, std::size_t size, int& error);

  int fd_ = -1;
};

}  // namespace quentar::send
