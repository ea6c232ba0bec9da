// The floor for the largest conversion: a program that only makes the same
// 32,767 writes of 127 bytes to a file, one system call each.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: minimal_writer OUTPUT\n");
    return 2;
  }
  const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return 1;
  char packet[127] = {};
  for (int k = 0; k < 32767; ++k) {
    packet[4] = static_cast<char>(k % 128);
    if (::write(fd, packet, sizeof packet) != static_cast<ssize_t>(sizeof packet)) return 1;
  }
  return ::close(fd) == 0 ? 0 : 1;
}
