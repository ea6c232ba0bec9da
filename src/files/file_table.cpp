#include "files/file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "failure/failure.h"

namespace quentar {
namespace {

// Small reads are served from one read-ahead block of the open file.
constexpr std::size_t kReadAhead = 4096;

// Read-write, then write-only, then read-only; `writable` tells which it got.
int openWithRetries(const std::string& path, bool& writable) {
  for (int flags : {O_RDWR, O_WRONLY, O_RDONLY}) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    writable = flags != O_RDONLY;
    if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY)) {
      return fd;
    }
  }
  return -1;
}

// A file opened for reading only refuses writes as an access error.
void requireWritable(const OpenFile& file) {
  if (!file.writable) raiseFailure(kPathFileAccessError);
}

}  // namespace

OpenFile& FileTable::entry(int fileNumber) {
  if (fileNumber < 1 || fileNumber > 255 || !files_[static_cast<std::size_t>(fileNumber)]) {
    raiseFailure(kBadFileNameOrNumber);
  }
  return *files_[static_cast<std::size_t>(fileNumber)];
}

const OpenFile& FileTable::entry(int fileNumber) const {
  return const_cast<FileTable*>(this)->entry(fileNumber);
}

void FileTable::openBinaryFile(std::string_view name, int fileNumber) {
  if (fileNumber < 1 || fileNumber > 255 || name.empty()) raiseFailure(kBadFileNameOrNumber);
  auto& slot = files_[static_cast<std::size_t>(fileNumber)];
  if (slot) raiseFailure(kFileAlreadyOpen);
  const HostName host = fileSystem_.hostName(fileSystem_.expand(name));
  if (host.status == HostName::Status::directoryMissing) raiseFailure(kPathNotFound);
  bool writable = false;
  int fd = openWithRetries(host.path, writable);
  if (fd < 0 && errno == ENOENT) {
    // Create it empty, then open it as an existing file.
    const int created = ::open(host.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (created < 0) raiseSystemFailure(errno, false);
    ::close(created);
    fd = openWithRetries(host.path, writable);
  }
  if (fd < 0) raiseSystemFailure(errno, false);
  slot.emplace(OpenFile{fd, writable, 0, {}, 0});
}

void FileTable::readBytes(int fileNumber, std::span<char> target) {
  OpenFile& file = entry(fileNumber);
  std::size_t done = 0;
  while (done < target.size()) {
    const std::int64_t inBuffer = file.offset - file.bufferOffset;
    if (inBuffer >= 0 && inBuffer < static_cast<std::int64_t>(file.buffer.size())) {
      const auto start = static_cast<std::size_t>(inBuffer);
      const std::size_t take = std::min(target.size() - done, file.buffer.size() - start);
      std::memcpy(target.data() + done, file.buffer.data() + start, take);
      done += take;
      file.offset += static_cast<std::int64_t>(take);
      continue;
    }
    // Refill at the current offset; large reads go straight into the target.
    const std::size_t wanted = target.size() - done;
    const bool direct = wanted >= kReadAhead;
    char* into = target.data() + done;
    if (!direct) {
      file.buffer.resize(kReadAhead);
      into = file.buffer.data();
    }
    const ssize_t got = ::pread(file.handle, into, direct ? wanted : kReadAhead, file.offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      file.buffer.clear();
      raiseSystemFailure(errno, false);
    }
    if (direct) {
      done += static_cast<std::size_t>(got);
      file.offset += got;
    } else {
      file.buffer.resize(static_cast<std::size_t>(got));
      file.bufferOffset = file.offset;
    }
    if (got == 0) break;
  }
  std::fill(target.begin() + static_cast<std::ptrdiff_t>(done), target.end(), '\0');
}

void FileTable::writeBytes(int fileNumber, std::span<const char> source) {
  OpenFile& file = entry(fileNumber);
  requireWritable(file);
  file.buffer.clear();
  if (source.empty()) return;
  ssize_t written;
  do {
    written = ::pwrite(file.handle, source.data(), source.size(), file.offset);
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    const int error = errno;
    if (error == ENOSPC || error == EFBIG || error == EDQUOT) {
      closeFile(fileNumber);
      raiseFailure(kDiskFull);
    }
    raiseSystemFailure(error, true);
  }
  file.offset += written;
  if (static_cast<std::size_t>(written) < source.size()) {
    closeFile(fileNumber);
    raiseFailure(kDiskFull);
  }
}

void FileTable::setPosition(int fileNumber, std::int64_t position) {
  OpenFile& file = entry(fileNumber);
  if (position < 1) raiseFailure(kBadRecordNumber);
  // The read-ahead stays: only this run's writes change the file, and they
  // drop it.
  file.offset = position - 1;
}

std::int32_t FileTable::nextPosition(int fileNumber) const {
  const OpenFile& file = entry(fileNumber);
  if (file.offset >= 2147483647) raiseFailure(kBadRecordNumber);
  return static_cast<std::int32_t>(file.offset + 1);
}

void FileTable::truncateHere(int fileNumber) {
  OpenFile& file = entry(fileNumber);
  requireWritable(file);
  file.buffer.clear();
  if (::ftruncate(file.handle, file.offset) != 0) raiseSystemFailure(errno, true);
}

std::pair<dev_t, ino_t> FileTable::identity(int fileNumber) const {
  struct stat info {};
  if (::fstat(entry(fileNumber).handle, &info) != 0) raiseSystemFailure(errno, false);
  return {info.st_dev, info.st_ino};
}

void FileTable::closeFile(int fileNumber) {
  if (fileNumber < 1 || fileNumber > 255) return;
  auto& slot = files_[static_cast<std::size_t>(fileNumber)];
  if (!slot) return;
  ::close(slot->handle);
  slot.reset();
}

void FileTable::closeAllFiles() {
  for (int n = 1; n <= 255; ++n) closeFile(n);
}

}  // namespace quentar
