/* The floor for a run over a whole directory: a program that does only the
 * system work of a conversion per voice file. It lists the directory once,
 * and for each voice file takes a key byte from standard input, opens and
 * reads the file, creates its .SDS and writes the dump header and 11 packets
 * of 127 bytes, one system call each; with --one-write, the whole dump in
 * one; with --overwrite, the whole dump in one over a dump that is there
 * (the dumps QUENTAR made, in the order of their names), cut to its size
 * after where its size differs (its status tells), never emptied first.
 * With --checked, the whole dump in one, with the status calls QUENTAR makes
 * for a new dump: the directory's before the voice file opens and after the
 * dump is made, the voice file's on its handle; with --checked-overwrite,
 * over a dump that is there, with the statuses QUENTAR makes then: the
 * directory's, the voice file's and the dump's on their handles, and the
 * dump's name's, cut only where its size differs.
 *   minimal_archive [--one-write | --overwrite | --checked | --checked-overwrite] DIRECTORY */

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int byName(const void* a, const void* b) { return strcmp(*(char* const*)a, *(char* const*)b); }

static char buffer[4096];
static char dump[21 + 11 * 127];

int main(int argc, char** argv) {
  const int checkedNew = argc == 3 && strcmp(argv[1], "--checked") == 0;
  const int checkedOver = argc == 3 && strcmp(argv[1], "--checked-overwrite") == 0;
  const int checked = checkedNew || checkedOver;
  const int oneWrite = (argc == 3 && strcmp(argv[1], "--one-write") == 0) || checkedNew;
  const int overwrite = (argc == 3 && strcmp(argv[1], "--overwrite") == 0) || checkedOver;
  if (argc != 2 && !oneWrite && !overwrite) {
    fprintf(stderr,
            "usage: minimal_archive [--one-write | --overwrite | --checked | --checked-overwrite] "
            "DIRECTORY\n");
    return 2;
  }
  const char* directory = argv[argc - 1];
  DIR* dir = opendir(directory);
  if (!dir) return 1;
  size_t count = 0;
  size_t room = 1024;
  char** voices = malloc(room * sizeof *voices);
  size_t dumpCount = 0;
  size_t dumpRoom = 1024;
  char** dumps = malloc(dumpRoom * sizeof *dumps);
  for (const struct dirent* entry; (entry = readdir(dir)) != NULL;) {
    const size_t size = strlen(entry->d_name);
    if (size <= 4) continue;
    if (strcasecmp(entry->d_name + size - 4, ".SDS") == 0) {
      if (dumpCount == dumpRoom) dumps = realloc(dumps, (dumpRoom *= 2) * sizeof *dumps);
      if (!dumps || !(dumps[dumpCount++] = strdup(entry->d_name))) return 1;
    }
    if (strcasecmp(entry->d_name + size - 4, ".VOC") != 0) continue;
    if (count == room) voices = realloc(voices, (room *= 2) * sizeof *voices);
    if (!voices || !(voices[count++] = strdup(entry->d_name))) return 1;
  }
  closedir(dir);
  qsort(voices, count, sizeof *voices, byName);
  qsort(dumps, dumpCount, sizeof *dumps, byName);
  const int at = open(directory, O_RDONLY | O_DIRECTORY);
  if (at < 0) return 1;
  char sds[4096];
  for (size_t i = 0; i < count; ++i) {
    char key;
    if (read(0, &key, 1) != 1) break;
    struct stat status;
    if (checked && fstat(at, &status) != 0) return 1;
    const int in = openat(at, voices[i], O_RDONLY | (checked ? O_NONBLOCK | O_CLOEXEC : 0));
    if (in < 0) return 1;
    if (checked) {
      if (fstat(in, &status) != 0 || pread(in, buffer, sizeof buffer, 0) < 0) return 1;
    } else {
      if (read(in, buffer, sizeof buffer) < 0) return 1;
      close(in);
    }
    const size_t size = strlen(voices[i]) - 4;
    if (size + 5 > sizeof sds) return 1;
    memcpy(sds, voices[i], size);
    memcpy(sds + size, ".SDS", 5);
    if (overwrite && i < dumpCount) {
      if (strlen(dumps[i]) + 1 > sizeof sds) return 1;
      strcpy(sds, dumps[i]);
    }
    if (checked) {
      const int out = checkedNew ? openat(at, sds, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)
                                 : openat(at, sds, O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
      if (out < 0) return 1;
      struct stat named;
      if (checkedNew ? fstat(at, &status) != 0
                     : fstat(out, &status) != 0 || fstatat(at, sds, &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return 1;
      }
      if (pwrite(out, dump, sizeof dump, 0) != (ssize_t)sizeof dump) return 1;
      if (checkedOver && status.st_size != (off_t)sizeof dump && ftruncate(out, sizeof dump) != 0) return 1;
      if (close(out) != 0 || close(in) != 0) return 1;
      continue;
    }
    const int out = openat(at, sds, O_WRONLY | O_CREAT | (overwrite ? 0 : O_TRUNC), 0666);
    if (out < 0) return 1;
    if (overwrite) {
      // Cut where its size differs: cutting a file to the size it has
      // still changes its times, a journal entry on ext4.
      if (fstat(out, &status) != 0 || write(out, dump, sizeof dump) != (ssize_t)sizeof dump) return 1;
      if (status.st_size != (off_t)sizeof dump && ftruncate(out, sizeof dump) != 0) return 1;
    } else if (oneWrite) {
      if (write(out, dump, sizeof dump) != (ssize_t)sizeof dump) return 1;
    } else {
      if (write(out, dump, 21) != 21) return 1;
      for (int k = 0; k < 11; ++k) {
        dump[21 + 4] = (char)k;
        if (write(out, dump + 21, 127) != 127) return 1;
      }
    }
    if (close(out) != 0) return 1;
  }
  return 0;
}
