/*
 * Checks a dump file from end to end, then reads its header and packets again for sending and
 * reports whether they still hold. check() records the file's size and times, the header and the
 * trailing messages; readHeader and readPacket compare with that record, so check() has to come
 * first. Reads go through the source at offset_, which each pass sets for itself. The rewrite
 * functions work on the caller's copies of a header or packet.
 */
#include "send/dump_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sds_messages/extensions.h"

namespace quentar::send {

namespace m = sds_messages;

std::optional<std::string> rewriteProblem(const Header& header, const Rewrite& rewrite) {
  const m::HeaderFields fields = m::decodeHeader(header);
  const std::uint32_t start = rewrite.loopStart.value_or(fields.loopStart);
  const std::uint32_t end = rewrite.loopEnd.value_or(fields.loopEnd);
  // A loop is judged only if one of its ends is rewritten, the header supplying the other. With a
  // length of 5557 and a header end of 5557, a new start of 6000 is refused, while an end equal to
  // the length passes.
  if ((rewrite.loopStart || rewrite.loopEnd) && (start >= end || end > fields.length)) {
    return "the loop " + std::to_string(start) + " to " + std::to_string(end) + " does not fit its " +
           std::to_string(fields.length) + (fields.length == 1 ? " word" : " words");
  }
  return std::nullopt;
}

// Does no range checks, so rewriteProblem should be asked first. A header has no checksum to
// renew.
void rewriteHeader(Header& header, const Rewrite& rewrite) {
  if (rewrite.channel) header[m::kChannelAt] = *rewrite.channel;
  if (rewrite.sample) m::put14(&header[m::kSampleAt], *rewrite.sample);
  if (rewrite.loopStart) m::put21(&header[m::kLoopStartAt], *rewrite.loopStart);
  if (rewrite.loopEnd) m::put21(&header[m::kLoopEndAt], *rewrite.loopEnd);
  if (rewrite.loopType) header[m::kLoopTypeAt] = *rewrite.loopType;
}

void rewritePacket(Packet& packet, const Rewrite& rewrite) {
  if (!rewrite.channel) return;
  packet[m::kChannelAt] = *rewrite.channel;
  // The channel is among the bytes summed, so the checksum must be computed after it is changed.
  packet[m::kPacketChecksum] = m::packetChecksum(packet);
}

DumpFile::DumpFile(DumpSource& source, const std::string& path, std::string& problem) : source_(source) {
  if (const int error = source_.open(path, fd_)) {
    fd_ = -1;
    problem = std::strerror(error);
    return;
  }
  struct stat status {};
  // Asks about the opened descriptor rather than the path, so the answer concerns the very file
  // that will be read.
  if (const int error = source_.status(fd_, status)) {
    problem = std::strerror(error);
  } else if (S_ISDIR(status.st_mode)) {
    problem = "a directory, not a dump file";
  } else if (!S_ISREG(status.st_mode)) {
    problem = "not a regular file";
  } else {
    problem.clear();
    return;
  }
  source_.close(fd_);
  // Marks the file as closed, or the destructor would close the descriptor a second time.
  fd_ = -1;
}

DumpFile::~DumpFile() {
  if (fd_ >= 0) source_.close(fd_);
}

std::size_t DumpFile::readUpTo(std::uint8_t* into, std::size_t size, int& error) {
  std::size_t got = 0;
  // A read may bring fewer bytes than asked, so it goes on until the buffer is full, the file ends
  // or an error comes. A short count with no error therefore means the end of the file.
  while (got < size) {
    std::size_t n = 0;
    if ((error = source_.readAt(fd_, into + got, size - got, offset_, n)) != 0 || n == 0) break;
    got += n;
    offset_ += n;
  }
  return got;
}

DumpFile::Read DumpFile::unchanged(int& error) {
  struct stat now {};
  if ((error = source_.status(fd_, now)) != 0) return Read::failed;
  const auto same = [](const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  // The change time is compared too, because it moves even when a writer sets the modification
  // time back.
  const bool kept = now.st_size == checked_.st_size && same(now.st_mtim, checked_.st_mtim) &&
                    same(now.st_ctim, checked_.st_ctim);
  return kept ? Read::ok : Read::changed;
}

DumpFile::Read DumpFile::readHeader(Header& header, int& error) {
  error = 0;
  if (const Read kept = unchanged(error); kept != Read::ok) return kept;
  offset_ = 0;
  const std::size_t got = readUpTo(header.data(), header.size(), error);
  if (error) return Read::failed;
  // The header must match the checked one byte for byte, not merely be a valid header.
  return got == header.size() && header == header_ ? Read::ok : Read::changed;
}

DumpFile::Read DumpFile::readPacket(Packet& packet, std::size_t k, int& error) {
  error = 0;
  if (const Read kept = unchanged(error); kept != Read::ok) return kept;
  // Each packet's place follows from k alone, so any packet can be read again. Packet 130 starts
  // at 21 + 127 * 130 = 16531 and carries the number 130 % 128 = 2.
  offset_ = m::kHeaderSize + std::uint64_t{m::kPacketSize} * k;
  const std::size_t got = readUpTo(packet.data(), packet.size(), error);
  if (error) return Read::failed;
  const bool same = !m::packetProblem(std::span<const std::uint8_t>(packet.data(), got),
                                      header_[m::kChannelAt], static_cast<std::uint8_t>(k % 128));
  return same ? Read::ok : Read::changed;
}

std::optional<DumpProblem> DumpFile::checkHeader(int& error) {
  error = 0;
  offset_ = 0;
  const std::size_t got = readUpTo(header_.data(), header_.size(), error);
  if (error) return std::nullopt;
  // A file shorter than a header is passed on with only the bytes that came, so the shortness
  // itself can be judged.
  return m::dumpHeaderProblem(std::span<const std::uint8_t>(header_.data(), got));
}

namespace {

// What may follow the last packet: a name and loops, and no more than a
// sampler's whole set of them.
constexpr std::size_t kMostExtensionBytes = 1 << 16;

}  // namespace

std::optional<DumpProblem> DumpFile::checkExtensions(std::uint64_t at, int& error) {
  const std::uint64_t size = static_cast<std::uint64_t>(checked_.st_size);
  if (size <= at) return std::nullopt;
  // The limit bounds the buffer below: 65536 bytes are still read, one more is refused.
  if (size - at > kMostExtensionBytes) {
    return DumpProblem{at, "more after its last packet than a name and loops"};
  }
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(size - at));
  offset_ = at;
  // Shrinks the buffer to what was really read, so bytes that did not come are not judged as
  // zeros.
  tail.resize(readUpTo(tail.data(), tail.size(), error));
  if (error) return std::nullopt;
  const std::uint8_t channel = header_[m::kChannelAt];
  for (std::size_t from = 0; from < tail.size();) {
    const auto end = std::find(tail.begin() + static_cast<std::ptrdiff_t>(from), tail.end(), m::kEndOfSysEx);
    // A message runs up to and including its F7h; with none left, the whole rest is taken as one
    // message. It holds at least one byte either way, so the loop advances.
    const std::span<const std::uint8_t> message(
        tail.data() + from,
        end == tail.end() ? tail.size() - from : static_cast<std::size_t>(end - tail.begin()) + 1 - from);
    const auto kind = m::extensionKind(message, channel);
    const bool kept = (kind == m::kNameMessage && m::parseName(message, channel)) ||
                      (kind == m::kLoopMessage && m::parseLoop(message, channel));
    if (!kept) {
      // What is neither is judged as the packet it would have to be.
      auto problem = m::packetProblem(message, channel, 0);
      if (!problem) problem = DumpProblem{0, "no data packet"};
      // The position found counts from the message's start; adding both offsets makes it a
      // position in the file.
      problem->position += at + from;
      extensions_.clear();
      return problem;
    }
    extensions_.emplace_back(message.begin(), message.end());
    from += message.size();
  }
  return std::nullopt;
}

// Counts packets while reading. A problem is returned at once, and nullopt alone does not mean a
// good dump: the caller must look at `error` and `stop` as well.
std::optional<DumpProblem> DumpFile::check(std::size_t& packets, int& error,
                                           const volatile std::sig_atomic_t& stop) {
  packets = 0;
  error = 0;
  extensions_.clear();
  // What the check sees is what the file holds when it begins: a write
  // that comes later changes its times.
  if ((error = source_.status(fd_, checked_)) != 0) return std::nullopt;
  if (auto problem = checkHeader(error); problem || error) return problem;
  const m::HeaderFields fields = m::decodeHeader(header_);
  const std::uint64_t wanted = m::packetsFor(fields.length, fields.bits);
  const std::uint8_t channel = header_[m::kChannelAt];
  Packet packet{};
  for (std::size_t at = m::kHeaderSize; stop == 0; at += m::kPacketSize) {
    const std::size_t n = readUpTo(packet.data(), packet.size(), error);
    if (error) return std::nullopt;
    // The file ended exactly between two packets, so only their number is left to compare with
    // what the header's length asks for.
    if (n == 0) return m::packetCountProblem(packets, wanted);
    // After the last packet, the sample's name and loops.
    if (packets == wanted && n >= 4 && packet[0] == m::kSysEx && packet[1] == m::kNonRealTime &&
        packet[m::kChannelAt] == channel && packet[3] == m::kExtension) {
      // The block just read belongs to the extensions and is read again from its start at `at`.
      // The packet count already equals the wanted one here.
      return checkExtensions(at, error);
    }
    if (auto problem = m::packetProblem(std::span<const std::uint8_t>(packet.data(), n), channel,
                                        static_cast<std::uint8_t>(packets % 128))) {
      // packetProblem counts from the packet's first byte, so the packet's own offset is added.
      problem->position += at;
      return problem;
    }
    ++packets;
  }
  // Reached only when `stop` was set; `packets` then holds the count so far.
  return std::nullopt;
}

}  // namespace quentar::send
