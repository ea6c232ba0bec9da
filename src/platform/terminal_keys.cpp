/*
 * Takes at most one waiting byte per call.
 */
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal_keys.h"

namespace quentar {

std::optional<std::string> TerminalKeys::poll() {
  // The zero timeout keeps the read from blocking; an empty string means no byte came.
  pollfd waiting{fd_, POLLIN, 0};
  if (::poll(&waiting, 1, 0) != 1 || !(waiting.revents & POLLIN)) return std::string();
  char byte;
  if (::read(fd_, &byte, 1) != 1) return std::string();
  return std::string(1, byte);
}

}  // namespace quentar
