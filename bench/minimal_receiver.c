/* The benchmark's floor for quentar-receive: asks for sample 0, writes each
 * message as it comes and acknowledges it, reading the port in whole reads,
 * nothing more.
 *   minimal_receiver PORT OUT */

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

static unsigned char message[256];

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int fd = open(argv[1], O_RDWR | O_NOCTTY);
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || out < 0) return 1;
  struct termios raw;
  if (tcgetattr(fd, &raw) != 0) return 1;
  cfmakeraw(&raw);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return 1;
  const unsigned char request[] = {0xF0, 0x7E, 0x00, 0x03, 0x00, 0x00, 0xF7};
  if (write(fd, request, sizeof request) != (ssize_t)sizeof request) return 1;
  size_t size = 0;
  long expected = -1; /* messages still to come, once the header told */
  unsigned char buffer[4096];
  while (expected != 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return 1;
    for (ssize_t i = 0; i < n && expected != 0; ++i) {
      if (size < sizeof message) message[size++] = buffer[i];
      if (buffer[i] != 0xF7) continue;
      if (write(out, message, size) != (ssize_t)size) return 1;
      const int header = size == 21;
      const unsigned char ack[] = {0xF0, 0x7E, 0x00, 0x7F, header ? 0 : message[4], 0xF7};
      if (write(fd, ack, sizeof ack) != (ssize_t)sizeof ack) return 1;
      if (header) {
        const long words = (message[10] & 0x7F) | (message[11] & 0x7F) << 7 | (message[12] & 0x7F) << 14;
        expected = (words * ((message[6] + 6) / 7) + 119) / 120;
      } else {
        --expected;
      }
      size = 0;
    }
  }
  close(out);
  return 0;
}
