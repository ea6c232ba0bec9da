#pragma once
// Files by number, 1 to 255, for binary access at 1-based positions. Reads
// past the end deliver zeros; opening never shortens a file; every write
// goes to the host at once, at the current position.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos_file_system.h"
#include "files/dump_cut.h"

namespace quentar {

// A block of bytes read ahead. Its room is not cleared before a read fills
// it: an archive's many short files cost no zero-filling.
class ReadAheadBlock {
 public:
  ReadAheadBlock() = default;
  // The room goes with the block, and leaves an empty one behind.
  ReadAheadBlock(ReadAheadBlock&& other) noexcept { swap(other); }
  ReadAheadBlock& operator=(ReadAheadBlock&& other) noexcept {
    ReadAheadBlock(std::move(other)).swap(*this);
    return *this;
  }

  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  // Room for `size` bytes; what it held before is not kept.
  std::span<char> room(std::size_t size) {
    if (size > capacity_) {
      bytes_ = std::make_unique_for_overwrite<char[]>(size);
      capacity_ = size;
    }
    size_ = 0;
    return {bytes_.get(), size};
  }
  // How many of the room's bytes were read.
  void setSize(std::size_t size) { size_ = size; }
  void clear() { size_ = 0; }
  void swap(ReadAheadBlock& other) noexcept {
    bytes_.swap(other.bytes_);
    std::swap(capacity_, other.capacity_);
    std::swap(size_, other.size_);
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

struct OpenFile {
  int handle = -1;
  bool writable = false;
  // Why a file open for reading only could not be opened for writing.
  int writeRefusal = 0;
  std::string hostPath{};
  std::string dosPath{};  // the expanded DOS name it was opened under
  bool madeEmpty = false;  // made by this open and not written since: empty, a file of its own
  // Opened to be replaced, and not a regular file of one link (or a link):
  // a new file takes its place.
  bool replaceName = false;
  // An older file written over in place: what lies past the bytes written
  // is the older file's, cut off when it is closed, however it is.
  bool overwritten = false;
  std::int64_t writtenEnd = 0;  // the end of the bytes written, for the cut
  std::int64_t sizeBefore = 0;  // the older file's size: no cut where it is all written over
  // The current directory's status when its name was looked up, where the
  // lookup needed it: the lookup of its dump a moment later takes it.
  std::optional<HostStatus> currentAtOpen{};
  std::int64_t offset = 0;  // 0-based offset of the next byte
  std::int64_t size = 0;  // when it was opened
  // Read-ahead: bytes of the file from bufferOffset on, as last read.
  ReadAheadBlock buffer{};
  std::int64_t bufferOffset = 0;
  ReadAheadBlock spare{};  // where the next read-ahead block arrives
  // Where the file ends as far as the run knows (its size at the open), -1
  // where it does not: reads beyond it give 00h without asking the host.
  std::int64_t knownEnd = -1;
  // The device and inode of what the handle holds, where its open told.
  bool identityKnown = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// The file and the system's reason behind the last failure of a file
// operation, for a report that names them.
struct FileFailure {
  int number = 0;
  std::string dosPath;
  std::string hostPath;  // empty where no host file was reached
  int systemError = 0;  // 0 where no system call failed
};

// The device and inode of an open file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class FileTable {
 public:
  // `dumpCut`, where given, holds a file being written over in place, for a
  // signal's handler to cut.
  explicit FileTable(DosFileSystem& fileSystem, DumpCut* dumpCut = nullptr)
      : fileSystem_(fileSystem), host_(fileSystem.host()), dumpCut_(dumpCut) {}
  ~FileTable() { closeAllFiles(); }
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Opens or creates a file; an existing name must be a regular file (links
  // followed).
  void openBinaryFile(std::string_view name, int fileNumber);
  // Opens a voice file for reading only; it is never created. A name that
  // went away since it was found opens as an empty file (reads give 00h); a
  // name that is no regular file fails with "Path/File access error".
  void openVoiceFile(std::string_view name, int fileNumber);
  // The safe replacement of what a name holds: opens the name as a file of
  // its own, to be written from its start. An existing regular file of one
  // link is written over in place and cut at the end of the bytes written
  // when it is closed (or at a signal that ends the run, through the dump
  // cut), never emptied first; a
  // name that is a link (symbolic or hard) or no regular file is replaced by
  // a new file there, what it led to left as it was; links are never
  // followed and the decision is made on the opened handle. Fails with
  // "File already open", before anything changes, when the name leads to
  // the file open as `readFile`.
  void openReplacing(std::string_view name, int fileNumber, int readFile);
  // Fills the whole target: what lies past the end of the file reads as 00h.
  void readBytes(int fileNumber, std::span<char> target);
  void writeBytes(int fileNumber, std::span<const char> source);

  // The same transfers for a caller that must finish what it did before a
  // failure of the transfer is raised: they give the failure's number (0
  // for none) instead of raising it, and a write tells how many bytes the
  // system took. A bad file number fails at once, as above.
  int readBytesGivingFailure(int fileNumber, std::span<char> target);
  struct WriteOutcome {
    std::size_t written = 0;
    int failure = 0;
  };
  WriteOutcome writeBytesGivingFailure(int fileNumber, std::span<const char> source);
  // The bytes from the current position on that the read-ahead block holds
  // already, none read for it (perhaps none); `advance` goes past some of them.
  std::span<const char> held(int fileNumber);
  void advance(int fileNumber, std::size_t count);
  void setPosition(int fileNumber, std::int64_t position);
  std::int32_t nextPosition(int fileNumber) const;
  // Fails with the failure of an error that the host reports at close.
  void closeFile(int fileNumber);
  // Closes every open file; errors at close are not reported.
  void closeAllFiles();

  // The size a file had when it was opened, its DOS and host names.
  std::int64_t sizeAtOpen(int fileNumber) const { return entry(fileNumber).size; }
  // Its whole expanded DOS name, as a report gives it.
  std::string dosPathOf(int fileNumber) const { return fileSystem_.wholeName(entry(fileNumber).dosPath); }
  const std::string& hostPathOf(int fileNumber) const { return entry(fileNumber).hostPath; }

  // The last failure of a file operation that this table raised or gave.
  const std::optional<FileFailure>& lastFailure() const { return lastFailure_; }

 private:
  OpenFile& entry(int fileNumber);
  const OpenFile& entry(int fileNumber) const;
  int openWithRetries(const std::string& path, int extraFlags, bool& writable, int& writeRefusal);
  // `dumpOfVoice`: the name is the dump of that voice file. `current` gets
  // the current directory's status where the lookup took it.
  // What it finds goes to `found`.
  void lookUpForOpen(std::string_view name, int fileNumber, std::string& dosPath, HostLookup& found,
                     const OpenFile* dumpOfVoice = nullptr, std::optional<HostStatus>* current = nullptr);
  // Opens `found` into `fileNumber`'s slot; gives the slot.
  // `identity` gets the device and inode of an existing file opened.
  enum class Purpose { readWrite, readOnly, replace };
  OpenFile& open(HostLookup& found, const std::string& dosPath, int fileNumber, Purpose purpose,
                 std::optional<FileIdentity>* identity = nullptr);
  int createExclusive(const std::string& path, const std::string& dosPath);
  // An open's steps: the handle, found or made (or the error negated)...
  struct Handle {
    int fd = -1;
    bool writable = false;
    int writeRefusal = 0;
    bool madeEmpty = false;
    bool gone = false;  // a voice file gone since the search: read as empty
  };
  // `found` ends naming what was opened or made.
  Handle openHandle(HostLookup& found, const std::string& dosPath, Purpose purpose);
  // ... then what it holds decides: the failure raised, or the name to be
  // replaced, its size and identity noted in `file`.
  void judgeHandle(const HostLookup& found, const std::string& dosPath, Purpose purpose, Handle& opened,
                   OpenFile& file);
  // Where the dump `dosPath` of the aliased voice file `voice` goes on the
  // host, into `found`; false, with nothing there, where the rule does not
  // apply.
  bool dumpOf(const OpenFile& voice, const std::string& dosPath, HostLookup& found);
  void requireWritable(const OpenFile& file);
  void overwriteOrReplace(OpenFile& file);
  // Cuts a file written over at the end of its bytes written and lets go
  // of its handle; gives the cut's negated error.
  int cutAndClose(const OpenFile& file);
  // Notes a failure and its file for the report; gives its number.
  int note(int failure, const std::string& dosPath, const std::string& hostPath, int systemError);
  int noteSystem(int systemError, bool whileWriting, const OpenFile& file);
  FileIdentity identity(const OpenFile& file);

  DosFileSystem& fileSystem_;
  HostFiles& host_;
  DumpCut* dumpCut_;
  // By file number; an open file's entry is made at its open, so that a
  // table of few open files stays small.
  std::array<std::unique_ptr<OpenFile>, 256> files_;
  // Whether the last file opened that no view knew of was there already.
  bool unknownWereThere_ = false;
  // Entries of files closed, kept with the rooms of their read-ahead for
  // the next files opened: a run over many files makes neither anew.
  static constexpr std::size_t kKeptEntries = 4;
  std::vector<std::unique_ptr<OpenFile>> closed_;
  // An empty entry, in a closed one's rooms where one is kept.
  std::unique_ptr<OpenFile> newEntry();
  void keepClosed(std::unique_ptr<OpenFile> entry);
  std::optional<FileFailure> lastFailure_;
  // The lookup of the file being opened, kept with the room of its texts
  // for the next one.
  HostLookup found_;
};

}  // namespace quentar
