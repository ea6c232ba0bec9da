/* The benchmark's floor for quentar-send: writes each message of the dump
 * and reads until its reply has come whole, in whole reads, nothing more.
 *   minimal_sender PORT DUMP */

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int fd = open(argv[1], O_RDWR | O_NOCTTY);
  const int in = open(argv[2], O_RDONLY);
  if (fd < 0 || in < 0) return 1;
  struct termios raw;
  if (tcgetattr(fd, &raw) != 0) return 1;
  cfmakeraw(&raw);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return 1;
  char message[127];
  char reply[64];
  for (size_t size = 21;; size = 127) {
    if (read(in, message, size) != (ssize_t)size) break;
    if (write(fd, message, size) != (ssize_t)size) return 1;
    for (;;) {
      const ssize_t n = read(fd, reply, sizeof reply);
      if (n <= 0) return 1;
      if (reply[n - 1] == '\xF7') break;
    }
  }
  return 0;
}
