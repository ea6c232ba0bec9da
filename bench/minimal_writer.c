/* The floor for the largest conversion: a program that only makes the same
 * 32,767 writes of 127 bytes to a file, one system call each, or (with a
 * batch size) the same bytes in writes of whole packets up to that size.
 *   minimal_writer OUTPUT [BATCH_BYTES] */

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

enum { kPackets = 32767, kPacket = 127 };

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: minimal_writer OUTPUT [BATCH_BYTES]\n");
    return 2;
  }
  size_t perWrite = argc == 3 ? strtoul(argv[2], NULL, 10) / kPacket : 1;
  if (perWrite < 1) perWrite = 1;
  const int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return 1;
  char* batch = calloc(perWrite, kPacket);
  if (!batch) return 1;
  size_t held = 0;
  for (int k = 0; k < kPackets; ++k) {
    batch[held * kPacket + 4] = (char)(k % 128);
    if (++held == perWrite || k == kPackets - 1) {
      if (write(fd, batch, held * kPacket) != (ssize_t)(held * kPacket)) return 1;
      held = 0;
    }
  }
  return close(fd) == 0 ? 0 : 1;
}
