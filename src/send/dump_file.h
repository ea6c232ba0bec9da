#pragma once
// A dump file read as it is sent: the header, then one packet at a time, so
// that memory stays the same whatever the dump's size; after the last
// packet, a sample's name and loops may follow (the extensions' messages),
// kept from the check. A check reads it
// through once before anything is sent; while it is sent, each packet is
// read again and must still be the packet checked. The channel, sample
// number and loop can be rewritten on the way; the file is never changed.

#include <sys/stat.h>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sds_messages/dump_check.h"
#include "sds_messages/messages.h"
#include "send/dump_source.h"

namespace quentar::send {

using sds_messages::DumpProblem;
using sds_messages::Header;
using sds_messages::Packet;

// What is sent in place of the dump's own fields.
struct Rewrite {
  std::optional<std::uint8_t> channel;  // 0 to 127
  std::optional<std::uint16_t> sample;  // 0 to 16383
  std::optional<std::uint8_t> loopType;  // forward, alternate or off
  std::optional<std::uint32_t> loopStart;
  std::optional<std::uint32_t> loopEnd;
};
// Why `rewrite` does not fit the dump of `header` (a loop past its end).
std::optional<std::string> rewriteProblem(const Header& header, const Rewrite& rewrite);
void rewriteHeader(Header& header, const Rewrite& rewrite);
// Rewrites the channel and computes the checksum anew.
void rewritePacket(Packet& packet, const Rewrite& rewrite);

class DumpFile {
 public:
  // Opens `path` through `source`; it must be a regular file, `problem`
  // says why not.
  DumpFile(DumpSource& source, const std::string& path, std::string& problem);
  ~DumpFile();
  DumpFile(const DumpFile&) = delete;
  DumpFile& operator=(const DumpFile&) = delete;

  // Reads the file through: nullopt for a dump (a header a sampler takes
  // and the packets its length asks for), else what is wrong and where.
  // `packets` is how many it holds; `error` a read's error number. Ends
  // early, with nullopt, when `stop` turns non-zero.
  std::optional<DumpProblem> check(std::size_t& packets, int& error, const volatile std::sig_atomic_t& stop);
  // Reads the header alone: nullopt where a sampler takes it (then
  // `header()`), else what is wrong; `error` a read's error number.
  std::optional<DumpProblem> checkHeader(int& error);
  // The header as checked.
  const Header& header() const { return header_; }
  // The name and loop messages after the last packet, as checked.
  const std::vector<std::vector<std::uint8_t>>& extensions() const { return extensions_; }

  enum class Read { ok, changed, failed };
  // From the start again: the header, then packet k (from 0) each time.
  // `changed` where the file no longer holds what the check saw: it was
  // written to since (its size or times differ), or a packet read again
  // is not a packet of the dump.
  Read readHeader(Header& header, int& error);
  Read readPacket(Packet& packet, std::size_t k, int& error);

 private:
  // Reads up to `size` bytes; how many came.
  std::size_t readUpTo(std::uint8_t* into, std::size_t size, int& error);
  // Whether the open file is still as the check found it.
  Read unchanged(int& error);
  // After the last packet, from `at`: name and loop messages only.
  std::optional<DumpProblem> checkExtensions(std::uint64_t at, int& error);

  DumpSource& source_;
  int fd_ = -1;
  std::uint64_t offset_ = 0;  // where the next read begins
  Header header_{};
  std::vector<std::vector<std::uint8_t>> extensions_;
  struct stat checked_ {};
};

}  // namespace quentar::send
