#pragma once
// Files by number, 1 to 255, for binary access at 1-based positions. Reads
// past the end deliver zeros; opening never shortens a file; every write is
// one system call at the current position.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_file_system.h"

namespace quentar {

struct OpenFile {
  int handle = -1;
  bool writable = false;
  std::int64_t offset = 0;  // 0-based offset of the next byte
  // Read-ahead: bytes of the file from bufferOffset on, as last read.
  std::string buffer;
  std::int64_t bufferOffset = 0;
};

class FileTable {
 public:
  explicit FileTable(const DosFileSystem& fileSystem) : fileSystem_(fileSystem) {}
  ~FileTable() { closeAllFiles(); }
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  void openBinaryFile(std::string_view name, int fileNumber);
  // Fills the whole target: what lies past the end of the file reads as 00h.
  void readBytes(int fileNumber, std::span<char> target);
  void writeBytes(int fileNumber, std::span<const char> source);
  void setPosition(int fileNumber, std::int64_t position);
  std::int32_t nextPosition(int fileNumber) const;
  // Empties the file from its current position on.
  void truncateHere(int fileNumber);
  // The device and inode of the open file.
  std::pair<dev_t, ino_t> identity(int fileNumber) const;
  void closeFile(int fileNumber);
  void closeAllFiles();

 private:
  OpenFile& entry(int fileNumber);
  const OpenFile& entry(int fileNumber) const;

  const DosFileSystem& fileSystem_;
  std::array<std::optional<OpenFile>, 256> files_;
};

}  // namespace quentar
