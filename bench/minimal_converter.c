/* The floor for the largest conversion that does all of its work: a program
 * that reads the one voice block of a file, encodes its 8-bit samples into a
 * dump header and 127-byte packets of 40 samples, and writes them in batches
 * of 64 KiB, over the output in place where it is there already (as QUENTAR
 * writes over an existing dump; the benchmark's outputs keep their size, so
 * nothing is cut). It checks nothing and shows nothing.
 *   minimal_converter INPUT.VOC OUTPUT */

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

enum { kPacket = 127, kBatch = 64 * 1024 / kPacket * kPacket };

static unsigned char input[64 * 1024];
static unsigned char batch[kBatch];

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: minimal_converter INPUT.VOC OUTPUT\n");
    return 2;
  }
  const int in = open(argv[1], O_RDONLY);
  const int out = open(argv[2], O_WRONLY | O_CREAT, 0666);
  if (in < 0 || out < 0) return 1;
  /* The file's header, the block's type and length, its rate and packing. */
  unsigned char head[32];
  if (read(in, head, sizeof head) != (ssize_t)sizeof head) return 1;
  const size_t samples = (size_t)(head[27] | head[28] << 8 | head[29] << 16) - 2;
  size_t held = 21; /* the dump header, at the start of the first batch */
  size_t inInput = 0;
  size_t used = 0;
  size_t done = 0;
  for (unsigned packetNumber = 0; done < samples; packetNumber = (packetNumber + 1) % 128) {
    if (held + kPacket > sizeof batch) {
      if (write(out, batch, held) != (ssize_t)held) return 1;
      held = 0;
    }
    unsigned char* packet = batch + held;
    packet[0] = 0xF0;
    packet[1] = 0x7E;
    packet[2] = 0;
    packet[3] = 0x02;
    packet[4] = (unsigned char)packetNumber;
    unsigned char check = (unsigned char)(0x7E ^ 0x02 ^ packetNumber);
    for (size_t k = 0; k < 40; ++k) {
      if (used == inInput) {
        const ssize_t got = read(in, input, sizeof input);
        if (got < 0) return 1;
        inInput = (size_t)got;
        used = 0;
      }
      const unsigned char sample = done + k < samples && used < inInput ? input[used++] : 0;
      const unsigned char high = (unsigned char)(sample >> 1);
      const unsigned char low = (unsigned char)((sample & 1) * 0x40);
      packet[5 + 3 * k] = high;
      packet[6 + 3 * k] = low;
      packet[7 + 3 * k] = 0;
      check ^= (unsigned char)(high ^ low);
    }
    packet[125] = check & 0x7F;
    packet[126] = 0xF7;
    held += kPacket;
    done += 40;
  }
  if (write(out, batch, held) != (ssize_t)held) return 1;
  return close(out) == 0 && close(in) == 0 ? 0 : 1;
}
