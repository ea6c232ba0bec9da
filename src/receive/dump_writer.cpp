/*
 * Carries a dump into its file by way of a temporary one: begin creates it with the header, the
 * appends add to it, and complete closes and renames it. After a failed complete the temporary
 * name is still remembered, so that abandon can remove it.
 */
#include "receive/dump_writer.h"

namespace quentar::receive {

int DumpWriter::begin(const Header& header) {
  int fd = -1;
  if (const int error = disk_.createTemporary(name_, temporary_, fd)) {
    // The name tried is not this writer's file: nothing of it is removed.
    temporary_.clear();
    return error;
  }
  fd_ = fd;
  if (const int error = disk_.append(fd_, header.data(), header.size())) {
    abandon();
    return error;
  }
  return 0;
}

int DumpWriter::append(const Packet& packet) { return disk_.append(fd_, packet.data(), packet.size()); }

int DumpWriter::appendMessage(std::span<const std::uint8_t> message) {
  return disk_.append(fd_, message.data(), message.size());
}

int DumpWriter::complete() {
  const int error = disk_.finish(fd_);
  // finish has closed the descriptor, so it is forgotten before the error is looked at; a later
  // abandon then removes the name without closing again.
  fd_ = -1;
  if (error) return error;
  if (const int refused = disk_.place(temporary_, name_, replace_)) return refused;
  placed_ = true;
  return 0;
}

int DumpWriter::keepPartial(const Header& header) {
  if (const int error = disk_.writeAt(fd_, 0, header.data(), header.size())) return error;
  return complete();
}

// Does nothing once the file is placed or where none was created, so the destructor can call it
// after any ending.
void DumpWriter::abandon() {
  if (placed_ || temporary_.empty()) return;
  disk_.closeAndRemove(fd_, temporary_);
  fd_ = -1;
  temporary_.clear();
}

}  // namespace quentar::receive
