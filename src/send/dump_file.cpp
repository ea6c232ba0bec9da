#include "send/dump_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quentar::send {

void rewriteHeader(Header& header, const Rewrite& rewrite) {
  if (rewrite.channel) header[2] = *rewrite.channel;
  if (rewrite.sample) {
    header[4] = static_cast<std::uint8_t>(*rewrite.sample & 0x7F);
    header[5] = static_cast<std::uint8_t>((*rewrite.sample >> 7) & 0x7F);
  }
}

void rewritePacket(Packet& packet, const Rewrite& rewrite) {
  if (!rewrite.channel) return;
  packet[2] = *rewrite.channel;
  packet[kPacketSize - 2] = packetChecksum(packet);
}

DumpFile::DumpFile(const std::string& path, int& error) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  error = fd_ < 0 ? errno : 0;
  if (fd_ >= 0) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

DumpFile::~DumpFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t DumpFile::readUpTo(std::uint8_t* into, std::size_t size, int& error) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd_, into + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

bool DumpFile::readHeader(Header& header, int& error) {
  error = 0;
  if (::lseek(fd_, 0, SEEK_SET) < 0) {
    error = errno;
    return false;
  }
  return readUpTo(header.data(), header.size(), error) == header.size();
}

bool DumpFile::readPacket(Packet& packet, int& error) {
  error = 0;
  return readUpTo(packet.data(), packet.size(), error) == packet.size();
}

namespace {

// The first byte of `bytes` at or after `from` that is no data byte.
std::optional<std::size_t> firstStatusByte(const std::uint8_t* bytes, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (bytes[i] >= 0x80) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DumpProblem> DumpFile::check(std::size_t& packets, int& error) {
  packets = 0;
  Header header{};
  error = 0;
  if (::lseek(fd_, 0, SEEK_SET) < 0) {
    error = errno;
    return std::nullopt;
  }
  const std::size_t got = readUpTo(header.data(), header.size(), error);
  if (error) return std::nullopt;
  const std::uint8_t start[] = {kSysEx, kNonRealTime};
  for (std::size_t i = 0; i < 2; ++i) {
    if (i >= got || header[i] != start[i]) return DumpProblem{i, "no dump header"};
  }
  if (got < 4 || header[3] != kDumpHeader || header[2] >= 0x80) return DumpProblem{got < 4 ? got : 2, "no dump header"};
  if (got < header.size()) return DumpProblem{got, "the dump header is cut short"};
  if (const auto bad = firstStatusByte(header.data(), 2, kHeaderSize - 1)) {
    return DumpProblem{*bad, "a status byte inside the dump header"};
  }
  if (header[kHeaderSize - 1] != kEndOfSysEx) return DumpProblem{kHeaderSize - 1, "the dump header does not end"};
  const std::uint8_t channel = header[2];
  Packet packet{};
  for (std::size_t at = kHeaderSize;; at += kPacketSize) {
    const std::size_t n = readUpTo(packet.data(), packet.size(), error);
    if (error) return std::nullopt;
    if (n == 0) return std::nullopt;
    if (packet[0] != kSysEx || (n > 1 && packet[1] != kNonRealTime) || (n > 3 && packet[3] != kDataPacket)) {
      return DumpProblem{at, "no data packet"};
    }
    if (n > 2 && packet[2] != channel) return DumpProblem{at + 2, "a data packet for another channel"};
    if (n < kPacketSize) return DumpProblem{at + n, "the data packet is cut short"};
    if (packet[4] != packets % 128) return DumpProblem{at + 4, "a data packet out of order"};
    if (const auto bad = firstStatusByte(packet.data(), 4, kPacketSize - 1)) {
      return DumpProblem{at + *bad, "a status byte inside a data packet"};
    }
    if (packet[kPacketSize - 2] != packetChecksum(packet)) {
      return DumpProblem{at + kPacketSize - 2, "a wrong checksum"};
    }
    if (packet[kPacketSize - 1] != kEndOfSysEx) return DumpProblem{at + kPacketSize - 1, "a data packet does not end"};
    ++packets;
  }
}

}  // namespace quentar::send
