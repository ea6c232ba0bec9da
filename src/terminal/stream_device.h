#pragma once
// The seam under the standard streams that are no terminal (a file, a
// pipe, /dev/full): the report's output and the keys of redirected input.
// The program runs on PosixStreamDevice; tests put streams that fail as
// they choose in its place.

#include <cstddef>

namespace quentar {

class StreamDevice {
 public:
  virtual ~StreamDevice() = default;
  // Reads up to `size` bytes: their number, 0 at the end, or -1 with the
  // system's error number in `error`.
  virtual long read(int fd, char* into, std::size_t size, int& error) = 0;
  // Writes up to `size` bytes: the number taken, or -1 with `error`.
  virtual long write(int fd, const char* bytes, std::size_t size, int& error) = 0;
  // Waits until `fd` can be read (or written): false on an error other
  // than an interruption.
  virtual bool waitReady(int fd, bool forWriting) = 0;
};

class PosixStreamDevice : public StreamDevice {
 public:
  long read(int fd, char* into, std::size_t size, int& error) override;
  long write(int fd, const char* bytes, std::size_t size, int& error) override;
  bool waitReady(int fd, bool forWriting) override;
};

}  // namespace quentar
