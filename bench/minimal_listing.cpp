// The floor for the start-up beside a large parent: a program that lists one
// directory once, and does nothing else. Without a directory it only starts
// and ends, the cost of a process.
//   minimal_listing [DIRECTORY]

#include <dirent.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  DIR* dir = ::opendir(argv[1]);
  if (!dir) return 1;
  long entries = 0;
  while (::readdir(dir)) ++entries;
  ::closedir(dir);
  std::printf("%ld\n", entries);
  return 0;
}
