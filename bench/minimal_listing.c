/* The floor for the start-up beside a large parent: a program that lists one
 * directory once, and does nothing else; with a prefix, it also asks the
 * status of each entry whose name begins with it (the competitors of a
 * name). Without a directory it only starts and ends, the cost of a process.
 *   minimal_listing [DIRECTORY [PREFIX]] */

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  DIR* dir = opendir(argv[1]);
  if (!dir) return 1;
  const char* prefix = argc > 2 ? argv[2] : NULL;
  const size_t prefixSize = prefix ? strlen(prefix) : 0;
  long entries = 0;
  long asked = 0;
  for (const struct dirent* entry; (entry = readdir(dir)) != NULL;) {
    ++entries;
    if (prefix && strncmp(entry->d_name, prefix, prefixSize) == 0) {
      struct stat status;
      if (fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) ++asked;
    }
  }
  closedir(dir);
  printf("%ld %ld\n", entries, asked);
  return 0;
}
