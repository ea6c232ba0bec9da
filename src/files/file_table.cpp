#include "files/file_table.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "dos/dos_names.h"
#include "dos/entry_naming.h"
#include "dos/naming.h"
#include "failure/errno_failure.h"
#include "failure/failure.h"
#include "values/text.h"

namespace quentar {
namespace {

// Small reads are served from one read-ahead block of the open file. It
// starts small, for the many short files of an archive, and grows with
// every refill up to the size that suits a long block.
constexpr std::size_t kFirstReadAhead = 4096;
constexpr std::size_t kLongestReadAhead = 65536;

// Calls `call` again for as long as it is interrupted.
template <typename Call>
auto retryInterrupted(Call call) {
  auto result = call();
  while (result == -EINTR) result = call();
  return result;
}

bool refusesAccess(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

}  // namespace

int FileTable::note(int failure, const std::string& dosPath, const std::string& hostPath, int systemError) {
  lastFailure_ = FileFailure{failure, fileSystem_.wholeName(dosPath), hostPath, systemError};
  return failure;
}

int FileTable::noteSystem(int systemError, bool whileWriting, const OpenFile& file) {
  return note(failureForErrno(systemError, whileWriting), file.dosPath, file.hostPath, systemError);
}

// A file opened for reading only refuses writes: as a write-protected disk
// when the system refused to write to it for that reason, otherwise as an
// access error.
void FileTable::requireWritable(const OpenFile& file) {
  if (file.writable) return;
  raiseFailure(note(file.writeRefusal == EROFS ? kPermissionDenied : kPathFileAccessError, file.dosPath,
                    file.hostPath, file.writeRefusal));
}

OpenFile& FileTable::entry(int fileNumber) {
  if (fileNumber < 1 || fileNumber > 255 || !files_[static_cast<std::size_t>(fileNumber)]) {
    raiseFailure(kBadFileNameOrNumber);
  }
  return *files_[static_cast<std::size_t>(fileNumber)];
}

const OpenFile& FileTable::entry(int fileNumber) const {
  return const_cast<FileTable*>(this)->entry(fileNumber);
}

// Read-write, then write-only, then read-only; `writable` tells which it
// got, `writeRefusal` why the writable opens were refused. Gives the handle
// or the negated error of the last try.
int FileTable::openWithRetries(const std::string& path, int extraFlags, bool& writable, int& writeRefusal) {
  int result = -EACCES;
  writeRefusal = 0;
  for (int flags : {O_RDWR, O_WRONLY, O_RDONLY}) {
    result = retryInterrupted([&] { return host_.openFile(path, flags | extraFlags); });
    writable = flags != O_RDONLY;
    if (result >= 0 || !refusesAccess(-result)) return result;
    if (writeRefusal != EROFS) writeRefusal = -result;
  }
  return result;
}

// A new, empty file of its own; ENOSPC there is a directory without room
// for another entry.
int FileTable::createExclusive(const std::string& path, const std::string& dosPath) {
  const int handle =
      retryInterrupted([&] { return host_.openFile(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW); });
  if (handle == -ENOSPC || handle == -EDQUOT) raiseFailure(note(kTooManyFiles, dosPath, path, -handle));
  return handle;
}

void FileTable::lookUpForOpen(std::string_view name, int fileNumber, std::string& dosPath, HostLookup& found,
                              const OpenFile* dumpOfVoice, std::optional<HostStatus>* currentOut) {
  if (fileNumber < 1 || fileNumber > 255 || name.empty()) raiseFailure(kBadFileNameOrNumber);
  if (files_[static_cast<std::size_t>(fileNumber)]) raiseFailure(kFileAlreadyOpen);
  std::optional<HostStatus> current;
  const std::optional<HostStatus> known = dumpOfVoice ? dumpOfVoice->currentAtOpen : std::nullopt;
  // A name of the current directory's own is expanded alone: the DOS names
  // of its directory are found only where a report names the file.
  if (std::optional<std::string> own = fileSystem_.expandOwn(name, &current, known)) {
    dosPath = std::move(*own);
  } else {
    dosPath = fileSystem_.expand(name, &current, known);
  }
  // The dump of an aliased voice file is named from the voice file's host
  // name, never found by its DOS name: another file may have taken that.
  if (dumpOfVoice && dumpOf(*dumpOfVoice, dosPath, found)) return;
  fileSystem_.lookUp(dosPath, current, found);
  if (found.status == HostLookup::Status::directoryMissing)
    raiseFailure(note(kPathNotFound, dosPath, "", ENOENT));
  if (currentOut) *currentOut = current;
}

namespace {

// The missing name's other host name in place of the first.
void takeFallback(HostLookup& found) {
  found.hostName = std::move(found.takenFallback);
  found.takenFallback.clear();
  found.path = joinHostPath(found.directoryPath, found.hostName);
}

}  // namespace

FileTable::Handle FileTable::openHandle(HostLookup& found, const std::string& dosPath, Purpose purpose) {
  // Never waits for the other end of a FIFO, and never follows a link to
  // a file that is to be replaced.
  const int extraFlags = O_NONBLOCK | (purpose == Purpose::replace ? O_NOFOLLOW : 0);
  Handle opened;
  const auto openExisting = [&] {
    return openWithRetries(found.path, extraFlags, opened.writable, opened.writeRefusal);
  };
  const auto create = [&] {
    opened.fd = createExclusive(found.path, dosPath);
    // The exclusive create tells where the first name is taken.
    if (opened.fd == -EEXIST && !found.takenFallback.empty()) {
      takeFallback(found);
      opened.fd = createExclusive(found.path, dosPath);
    }
    if (opened.fd >= 0) {
      opened.writable = opened.madeEmpty = true;
      if (found.status == HostLookup::Status::missing) fileSystem_.noteCreated(found);
    } else if (opened.fd == -EEXIST) {
      // Made by someone else meanwhile: open it as an existing file.
      opened.fd = openExisting();
    }
  };
  if (purpose == Purpose::readOnly) {
    HostStatus taken;
    if (!found.takenFallback.empty() && host_.statusOf(found.path, taken, false) == 0) takeFallback(found);
    opened.fd = retryInterrupted([&] { return host_.openFile(found.path, O_RDONLY | extraFlags); });
    opened.writeRefusal = EBADF;
    // Gone since the search found it: read as an empty file, never made.
    if (opened.fd == -ENOENT) opened.gone = true;
    return opened;
  }
  // A name the view does not hold is made at once, with no failing open
  // first; one that no view knows of is first opened where the last such
  // one was there (a run over dumps made before), made otherwise.
  const bool makeFirst = found.status == HostLookup::Status::missing && !(found.unknown && unknownWereThere_);
  if (makeFirst) {
    create();
  } else {
    opened.fd = openExisting();
  }
  if (opened.fd == -ENOENT) create();
  if (found.unknown) unknownWereThere_ = opened.fd >= 0 && !opened.madeEmpty;
  return opened;
}

void FileTable::judgeHandle(const HostLookup& found, const std::string& dosPath, Purpose purpose,
                            Handle& opened, OpenFile& file) {
  const bool toReplace = purpose == Purpose::replace;
  if (toReplace && (opened.fd == -ELOOP || opened.fd == -ENXIO)) {
    file.replaceName = true;  // a symbolic link or a socket: never opened
    opened.fd = -1;
    return;
  }
  if (opened.fd == -ENXIO) {
    // A socket: no file, as a FIFO.
    raiseFailure(note(kPathFileAccessError, dosPath, found.path, ENXIO));
  }
  if (opened.fd < 0) {
    note(failureForErrno(-opened.fd, false), dosPath, found.path, -opened.fd);
    raiseSystemFailure(-opened.fd, false);
  }
  if (opened.madeEmpty) return;
  // What the name led to when it was opened decides.
  HostStatus status;
  const int known = host_.statusOfHandle(opened.fd, status);
  const bool regular = known == 0 && status.kind == HostStatus::Kind::regular;
  if (!regular && !toReplace) {
    host_.closeFile(opened.fd);
    raiseFailure(note(known < 0 ? failureForErrno(-known, false) : kPathFileAccessError, dosPath, found.path,
                      known < 0 ? -known : 0));
  }
  file.replaceName = toReplace && (!regular || status.links != 1);
  if (toReplace && !file.replaceName) {
    // The name must still hold the file opened: one swapped meanwhile (a
    // second link replaced by a plain file, whose old target now has one
    // link left) is replaced, never written through.
    HostStatus named;
    const int now = host_.statusOf(found.path, named, false);
    file.replaceName = now != 0 || named.device != status.device || named.inode != status.inode;
  }
  // O_NONBLOCK stays: reads and writes of a regular file never wait.
  if (known != 0) return;
  // Its size when opened is where reads end; a write of the run's own
  // forgets it. A handle holds the same file for as long as it is open.
  file.size = status.size;
  file.knownEnd = status.size;
  file.identityKnown = true;
  file.device = status.device;
  file.inode = status.inode;
}

OpenFile& FileTable::open(HostLookup& found, const std::string& dosPath, int fileNumber, Purpose purpose,
                          std::optional<FileIdentity>* identity) {
  auto& slot = files_[static_cast<std::size_t>(fileNumber)];
  Handle opened = openHandle(found, dosPath, purpose);
  std::unique_ptr<OpenFile> entry = newEntry();
  OpenFile& file = *entry;
  file.hostPath.assign(found.path);
  file.dosPath.assign(dosPath);
  if (!opened.gone) judgeHandle(found, dosPath, purpose, opened, file);
  file.handle = opened.gone ? -1 : opened.fd;
  file.writable = opened.writable;
  file.writeRefusal = opened.writable ? 0 : opened.writeRefusal;
  file.madeEmpty = opened.madeEmpty;
  if (identity && file.identityKnown) *identity = FileIdentity{file.device, file.inode};
  slot = std::move(entry);
  return *slot;
}

void FileTable::openBinaryFile(std::string_view name, int fileNumber) {
  std::string dosPath;
  lookUpForOpen(name, fileNumber, dosPath, found_);
  open(found_, dosPath, fileNumber, Purpose::readWrite);
}

void FileTable::openVoiceFile(std::string_view name, int fileNumber) {
  std::string dosPath;
  std::optional<HostStatus> current;
  lookUpForOpen(name, fileNumber, dosPath, found_, nullptr, &current);
  open(found_, dosPath, fileNumber, Purpose::readOnly).currentAtOpen = current;
}

bool FileTable::dumpOf(const OpenFile& voice, const std::string& dosPath, HostLookup& found) {
  // The name in hand is the voice file's DOS base with another extension,
  // in its directory; the voice file's own name is an alias.
  const std::string_view voiceDirectory = directoryPart(voice.dosPath);
  const std::string_view dumpDirectory = directoryPart(dosPath);
  const std::string_view voiceDos = std::string_view(voice.dosPath).substr(voiceDirectory.size());
  const std::string_view dumpDos = std::string_view(dosPath).substr(dumpDirectory.size());
  const auto slash = voice.hostPath.rfind('/');
  if (voice.handle < 0 || slash == std::string::npos || voiceDirectory != dumpDirectory ||
      dosBaseOf(voiceDos) != dosBaseOf(dumpDos) || dumpDos.find('.') == std::string_view::npos) {
    return false;
  }
  const std::string_view voiceHost = std::string_view(voice.hostPath).substr(slash + 1);
  // A voice file seen under its own name in capitals: no alias.
  if (voiceHost.size() == voiceDos.size() &&
      std::equal(voiceHost.begin(), voiceHost.end(), voiceDos.begin(),
                 [](char host, char dos) { return upperCaseLetter(host) == dos; })) {
    return false;
  }
  const std::string capitals = upperCase(voiceHost);
  const std::string_view directory =
      slash == 0 ? std::string_view("/") : std::string_view(voice.hostPath).substr(0, slash);
  const std::string_view extension = dumpDos.substr(dumpDos.find('.') + 1);
  // A voice file seen under an alias although its name is a valid one
  // (a case twin holds that name) would share its base's dump with the
  // twin's: its dump is named after its whole host name, which no other
  // voice file's dump ever takes. Its DOS name is the directory's to give.
  const bool caseTwin = isValidDosName(capitals);
  found.hostName =
      caseTwin ? wholeNameHostName(voiceHost, extension) : sameBaseHostName(voiceHost, extension);
  // Made where it is not there, opened where it is: the open tells.
  found.status = HostLookup::Status::missing;
  joinHostPath(found.path, directory, found.hostName);
  found.directoryPath.assign(directory);
  if (caseTwin) {
    found.dosName.clear();
  } else {
    found.dosName.assign(dumpDos);
  }
  found.takenFallback.clear();
  found.unknown = true;
  return true;
}

void FileTable::openReplacing(std::string_view name, int fileNumber, int readFile) {
  const OpenFile& voice = entry(readFile);
  const FileIdentity input = identity(voice);
  std::string dosPath;
  lookUpForOpen(name, fileNumber, dosPath, found_, &voice);
  // What the name led to when it was opened (a file this open made, or a
  // link not followed, is not the voice file).
  std::optional<FileIdentity> opened;
  OpenFile& file = open(found_, dosPath, fileNumber, Purpose::replace, &opened);
  // A voice file already named so, or reached again by another name, is
  // never written over while it is read.
  if (opened == input) {
    const std::string hostPath = file.hostPath;
    closeFile(fileNumber);
    raiseFailure(note(kFileAlreadyOpen, dosPath, hostPath, 0));
  }
  overwriteOrReplace(file);
}

void FileTable::readBytes(int fileNumber, std::span<char> target) {
  if (const int failure = readBytesGivingFailure(fileNumber, target)) raiseFailure(failure);
}

int FileTable::readBytesGivingFailure(int fileNumber, std::span<char> target) {
  OpenFile& file = entry(fileNumber);
  // Most reads are a few bytes of the block read ahead.
  const std::int64_t held = file.offset - file.bufferOffset;
  if (held >= 0 && static_cast<std::uint64_t>(held) + target.size() <= file.buffer.size()) {
    std::memcpy(target.data(), file.buffer.data() + held, target.size());
    file.offset += static_cast<std::int64_t>(target.size());
    return 0;
  }
  std::size_t done = 0;
  if (file.handle < 0) {
    // A file that was gone at its open: empty.
    std::fill(target.begin(), target.end(), '\0');
    return 0;
  }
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
    // The end of the file leaves the bytes read ahead before it in place.
    const std::size_t wanted = target.size() - done;
    const std::size_t ahead =
        std::clamp<std::size_t>(file.buffer.size() * 2, kFirstReadAhead, kLongestReadAhead);
    const bool direct = wanted >= ahead;
    std::span<char> into = target.subspan(done);
    if (!direct) into = file.spare.room(ahead);
    if (file.knownEnd >= 0 && file.offset >= file.knownEnd) break;
    // A file written over holds the older file's bytes past those written.
    if (file.overwritten) {
      if (file.offset >= file.writtenEnd) break;
      into = into.first(
          std::min<std::size_t>(into.size(), static_cast<std::size_t>(file.writtenEnd - file.offset)));
    }
    const long got = host_.readAt(file.handle, into, file.offset);
    if (got == -EINTR) continue;
    if (got < 0) return noteSystem(static_cast<int>(-got), false, file);
    if (got == 0) break;
    if (direct) {
      done += static_cast<std::size_t>(got);
      file.offset += got;
    } else {
      file.spare.setSize(static_cast<std::size_t>(got));
      file.buffer.swap(file.spare);
      file.bufferOffset = file.offset;
    }
  }
  std::fill(target.begin() + static_cast<std::ptrdiff_t>(done), target.end(), '\0');
  return 0;
}

void FileTable::writeBytes(int fileNumber, std::span<const char> source) {
  if (const int failure = writeBytesGivingFailure(fileNumber, source).failure) raiseFailure(failure);
}

FileTable::WriteOutcome FileTable::writeBytesGivingFailure(int fileNumber, std::span<const char> source) {
  OpenFile& file = entry(fileNumber);
  requireWritable(file);
  file.buffer.clear();
  file.knownEnd = -1;
  file.madeEmpty = false;
  WriteOutcome outcome;
  // What the host takes in part, the rest is offered again; a host that
  // takes nothing more is full.
  while (outcome.written < source.size()) {
    const long written = host_.writeAt(file.handle, source.subspan(outcome.written), file.offset);
    if (written == -EINTR) continue;
    if (written <= 0) {
      outcome.failure = written == 0 ? note(kDiskFull, file.dosPath, file.hostPath, 0)
                                     : noteSystem(static_cast<int>(-written), true, file);
      break;
    }
    file.offset += written;
    outcome.written += static_cast<std::size_t>(written);
    if (file.overwritten && file.offset > file.writtenEnd) {
      file.writtenEnd = file.offset;
      if (dumpCut_) dumpCut_->reach(file.writtenEnd);
    }
  }
  return outcome;
}

std::span<const char> FileTable::held(int fileNumber) {
  const OpenFile& file = entry(fileNumber);
  const std::int64_t at = file.offset - file.bufferOffset;
  if (at < 0 || at >= static_cast<std::int64_t>(file.buffer.size())) return {};
  return {file.buffer.data() + at, file.buffer.size() - static_cast<std::size_t>(at)};
}

void FileTable::advance(int fileNumber, std::size_t count) {
  OpenFile& file = entry(fileNumber);
  file.offset += static_cast<std::int64_t>(std::min(count, held(fileNumber).size()));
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

void FileTable::overwriteOrReplace(OpenFile& file) {
  file.buffer.clear();
  file.offset = 0;
  if (file.replaceName) {
    // Never written through: the name goes, a file of its own takes it.
    if (file.handle >= 0) host_.closeFile(std::exchange(file.handle, -1));
    const int removed = host_.removeEntry(file.hostPath);
    if (removed < 0 && removed != -ENOENT) raiseFailure(noteSystem(-removed, true, file));
    const int created = createExclusive(file.hostPath, file.dosPath);
    if (created < 0) raiseFailure(noteSystem(-created, true, file));
    file.handle = created;
    file.writable = true;
    file.replaceName = false;
    return;
  }
  requireWritable(file);
  // A file this open made is empty and nobody else's.
  if (file.madeEmpty) return;
  // Written over in place rather than emptied first: emptying gives its
  // blocks back only for the writes to take them again, and some file
  // systems then write it out at its close.
  file.overwritten = true;
  file.writtenEnd = 0;
  file.sizeBefore = file.size;
  file.size = 0;
  file.knownEnd = -1;
  if (dumpCut_) dumpCut_->hold(file.handle);
}

int FileTable::cutAndClose(const OpenFile& file) {
  int result = 0;
  if (file.overwritten) {
    if (file.writtenEnd < file.sizeBefore)
      result = retryInterrupted([&] { return host_.truncateFile(file.handle, file.writtenEnd); });
    if (dumpCut_) dumpCut_->release();
  }
  const int closed = host_.closeFile(file.handle);
  return result < 0 ? result : closed;
}

FileIdentity FileTable::identity(const OpenFile& file) {
  if (file.handle < 0) return {};  // gone at its open: no file to meet
  if (file.identityKnown) return {file.device, file.inode};
  HostStatus status;
  const int result = host_.statusOfHandle(file.handle, status);
  if (result < 0) raiseFailure(noteSystem(-result, false, file));
  return {status.device, status.inode};
}

void FileTable::closeFile(int fileNumber) {
  if (fileNumber < 1 || fileNumber > 255) return;
  auto& slot = files_[static_cast<std::size_t>(fileNumber)];
  if (!slot) return;
  std::unique_ptr<OpenFile> file = std::move(slot);
  // The handle is released whatever close reports; EINTR lost nothing.
  const int result = file->handle < 0 ? 0 : cutAndClose(*file);
  if (result < 0 && result != -EINTR) raiseFailure(noteSystem(-result, true, *file));
  keepClosed(std::move(file));
}

void FileTable::closeAllFiles() {
  for (auto& slot : files_) {
    if (!slot) continue;
    if (slot->handle >= 0) cutAndClose(*slot);
    keepClosed(std::move(slot));
  }
}

std::unique_ptr<OpenFile> FileTable::newEntry() {
  if (closed_.empty()) return std::make_unique<OpenFile>();
  std::unique_ptr<OpenFile> entry = std::move(closed_.back());
  closed_.pop_back();
  // Nothing of the file it held; its rooms (the read-ahead blocks, the
  // names' storage) stay.
  OpenFile fresh;
  fresh.buffer.swap(entry->buffer);
  fresh.spare.swap(entry->spare);
  fresh.hostPath.swap(entry->hostPath);
  fresh.dosPath.swap(entry->dosPath);
  *entry = std::move(fresh);
  return entry;
}

void FileTable::keepClosed(std::unique_ptr<OpenFile> entry) {
  if (closed_.size() >= kKeptEntries) return;
  // Rooms only: what they held is no file's any more.
  entry->buffer.clear();
  entry->spare.clear();
  if (closed_.capacity() == 0) closed_.reserve(kKeptEntries);
  closed_.push_back(std::move(entry));
}

}  // namespace quentar
