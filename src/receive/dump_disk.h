#pragma once
// The calls the dump writer makes on the host's files, relative to the
// target directory's handle, so that tests can fail any of them (a full
// disk, an error at close) without root.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quentar::receive {

class DumpDisk {
 public:
  virtual ~DumpDisk() = default;
  // Opens the target directory; 0 or the system's error number.
  virtual int openDirectory(const std::string& path) = 0;
  // Whether `name` stands in the directory (as anything, a link too).
  virtual bool exists(const std::string& name) = 0;
  // A new file of its own under a name of its own beginning with `base`,
  // open as `fd`; 0 or the error number.
  virtual int createTemporary(const std::string& base, std::string& name, int& fd) = 0;
  // All of `bytes` at the file's end, or at `at`; 0 or the error number.
  virtual int append(int fd, const std::uint8_t* bytes, std::size_t size) = 0;
  virtual int writeAt(int fd, std::size_t at, const std::uint8_t* bytes, std::size_t size) = 0;
  // Its bytes on the disk, and the file closed.
  virtual int finish(int fd) = 0;
  virtual void closeAndRemove(int fd, const std::string& name) = 0;
  // `from` takes the name `to`, replacing what stands there only where
  // `replace` (EEXIST otherwise); never writes through a link.
  virtual int place(const std::string& from, const std::string& to, bool replace) = 0;
};

class PosixDumpDisk : public DumpDisk {
 public:
  PosixDumpDisk() = default;
  ~PosixDumpDisk() override;
  PosixDumpDisk(const PosixDumpDisk&) = delete;
  PosixDumpDisk& operator=(const PosixDumpDisk&) = delete;

  int openDirectory(const std::string& path) override;
  bool exists(const std::string& name) override;
  int createTemporary(const std::string& base, std::string& name, int& fd) override;
  int append(int fd, const std::uint8_t* bytes, std::size_t size) override;
  int writeAt(int fd, std::size_t at, const std::uint8_t* bytes, std::size_t size) override;
  int finish(int fd) override;
  void closeAndRemove(int fd, const std::string& name) override;
  int place(const std::string& from, const std::string& to, bool replace) override;

 private:
  int directory_ = -1;
  unsigned made_ = 0;
};

}  // namespace quentar::receive
