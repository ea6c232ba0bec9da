#pragma once
// The calls a dump file makes on the host's files, so that a test can fail
// any of them (a read error half-way through a file) without a broken disk.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace quentar::send {

class DumpSource {
 public:
  virtual ~DumpSource() = default;
  // Each gives 0 or the system's error number.
  // Opens `path` for reading, never waiting for a FIFO's other end.
  virtual int open(const std::string& path, int& fd) = 0;
  virtual int status(int fd, struct stat& status) = 0;
  // Reads up to `size` bytes at `offset`; `got` is what came (0 at the end).
  virtual int readAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset,
                     std::size_t& got) = 0;
  virtual void close(int fd) = 0;
};

class PosixDumpSource : public DumpSource {
 public:
  int open(const std::string& path, int& fd) override;
  int status(int fd, struct stat& status) override;
  int readAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset, std::size_t& got) override;
  void close(int fd) override;
};

}  // namespace quentar::send
