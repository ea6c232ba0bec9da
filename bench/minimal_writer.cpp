// The floor for the largest conversion: a program that only makes the same
// 32,767 writes of 127 bytes to a file, one system call each, or (with a
// batch size) the same bytes in writes of whole packets up to that size.
//   minimal_writer OUTPUT [BATCH_BYTES]

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: minimal_writer OUTPUT [BATCH_BYTES]\n");
    return 2;
  }
  constexpr int kPackets = 32767;
  constexpr std::size_t kPacket = 127;
  const std::size_t perWrite =
      argc == 3 ? std::max<std::size_t>(1, std::strtoul(argv[2], nullptr, 10) / kPacket) : 1;
  const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return 1;
  std::vector<char> batch(perWrite * kPacket);
  std::size_t held = 0;
  for (int k = 0; k < kPackets; ++k) {
    batch[held * kPacket + 4] = static_cast<char>(k % 128);
    if (++held == perWrite || k == kPackets - 1) {
      const auto bytes = static_cast<ssize_t>(held * kPacket);
      if (::write(fd, batch.data(), held * kPacket) != bytes) return 1;
      held = 0;
    }
  }
  return ::close(fd) == 0 ? 0 : 1;
}
