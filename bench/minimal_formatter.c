/* The floor for the listing of many small blocks: a program that reads the
 * voice file, walks its blocks and prints the rows QUENTAR prints for a
 * file of marker blocks, byte for byte (the banner and the file's heading
 * too), into one buffer written out 64 KiB at a time.
 *   minimal_formatter FILE.VOC SHOWN-NAME */

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static char out[64 * 1024];
static size_t held;
static unsigned char in[64 * 1024];
static size_t inSize, inAt;
static int source;

static int flushOut(void) {
  if (held && write(1, out, held) != (ssize_t)held) return 0;
  held = 0;
  return 1;
}
static int put(const char* text, size_t size) {
  if (held + size > sizeof out && !flushOut()) return 0;
  memcpy(out + held, text, size);
  held += size;
  return 1;
}
#define PUT(literal) put(literal, sizeof literal - 1)
/* The next byte of the file, or -1 at its end. */
static int next(void) {
  if (inAt == inSize) {
    const ssize_t n = read(source, in, sizeof in);
    if (n <= 0) return -1;
    inSize = (size_t)n;
    inAt = 0;
  }
  return in[inAt++];
}
/* A number right-aligned in `width`, in groups of three where `grouped`;
 * one wider than its field comes after a "%". */
static int number(long value, int width, int grouped) {
  char digits[32];
  int size = 0;
  int run = 0;
  unsigned long n = value < 0 ? (unsigned long)-value : (unsigned long)value;
  do {
    if (grouped && run == 3) digits[size++] = ',', run = 0;
    digits[size++] = (char)('0' + n % 10);
    ++run;
  } while ((n /= 10) > 0);
  if (value < 0) digits[size++] = '-';
  char text[40];
  int used = 0;
  if (size > width) text[used++] = '%';
  for (int pad = width - size; pad > 0; --pad) text[used++] = ' ';
  while (size > 0) text[used++] = digits[--size];
  return put(text, (size_t)used);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: minimal_formatter FILE.VOC SHOWN-NAME\n");
    return 2;
  }
  source = open(argv[1], O_RDONLY);
  if (source < 0) return 1;
  unsigned char head[26];
  for (size_t i = 0; i < sizeof head; ++i) {
    const int byte = next();
    if (byte < 0) return 1;
    head[i] = (unsigned char)byte;
  }
  PUT("QUENTAR - .VOC to MIDI sample dump converter, by the QUENTAR developers\r\n1.0 02-Mar-93\r\n\r\n\r\n");
  /* The title, centred as QUENTAR centres it (a half rounded to even). */
  const size_t title = strlen(argv[2]) + 12;
  const size_t twice = 80 - title;
  size_t indent = twice / 2;
  if (twice % 2 == 1 && indent % 2 == 1) ++indent;
  for (size_t i = 0; i < indent; ++i) PUT(" ");
  PUT("------");
  put(argv[2], strlen(argv[2]));
  PUT("------\r\n\r\n");
  char line[64];
  put(line, (size_t)snprintf(line, sizeof line, "Version:%u.%02u\r\nOffset to 1st data block: %u \r\n",
                             head[23], head[22], head[20] | head[21] << 8));
  PUT("Blk Type                Bytes     Secs  SmplRate Pack      Other\r\n");
  PUT("-------------------------------------------------------------------------------\r\n");
  /* The block number is QUENTAR's 16-bit count: past 32,767 it goes on from -32,768. */
  for (long row = 1;; row = row == 32767 ? -32768 : row + 1) {
    const int type = next();
    if (type < 0) return 1;
    number(row, 2, 0);
    if (type == 0) {
      PUT("  Terminator                  0   0.0      0   N/A       \r\n\r\n\r\n");
      break;
    }
    unsigned long size = 0;
    for (int i = 0; i < 3; ++i) size |= (unsigned long)next() << (8 * i);
    unsigned marker = 0;
    for (unsigned long i = 0; i < size; ++i) {
      const int byte = next();
      if (i < 2) marker |= (unsigned)byte << (8 * i);
    }
    PUT("  Marker              ");
    number((long)size, 9, 1);
    PUT("   0.0      0   N/A       Marker=");
    const size_t before = held;
    number((long)marker, 1, 0);
    for (size_t used = held - before; used < 13; ++used) PUT(" ");
    PUT("\r\n");
  }
  return flushOut() ? 0 : 1;
}
