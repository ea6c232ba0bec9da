/* The floor for the empty run beside a process that only starts: the same
 * system work, in C. It lists the current directory once, as the run looks
 * there for an ordinary file, and writes the screen it is given (the usage
 * screen the run prints, from the benchmark) in one write.
 *   minimal_screen SCREEN */

#include <dirent.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  DIR* dir = opendir(".");
  if (!dir) return 1;
  int files = 0;
  for (const struct dirent* entry; (entry = readdir(dir)) != NULL;) files += entry->d_type == DT_REG;
  closedir(dir);
  if (files == 0) return 1;
  const size_t size = strlen(argv[1]);
  return write(1, argv[1], size) == (ssize_t)size ? 0 : 1;
}
