// The floor for a run over a whole directory: a program that does only the
// system work of a conversion per voice file. It lists the directory once,
// and for each voice file takes a key byte from standard input, opens and
// reads the file, creates its .SDS and writes the dump header and 11 packets
// of 127 bytes, one system call each; with --one-write, the whole dump in one.
//   minimal_archive [--one-write] DIRECTORY

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const bool oneWrite = argc == 3 && std::string(argv[1]) == "--one-write";
  if (argc != 2 && !oneWrite) {
    std::fprintf(stderr, "usage: minimal_archive [--one-write] DIRECTORY\n");
    return 2;
  }
  const std::string directory = argv[argc - 1];
  std::vector<std::string> voices;
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return 1;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 4) {
      std::string ext = name.substr(name.size() - 4);
      for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      if (ext == ".VOC") voices.push_back(name);
    }
  }
  ::closedir(dir);
  std::sort(voices.begin(), voices.end());
  char buffer[4096];
  char header[21] = {};
  char packet[127] = {};
  static char dump[21 + 11 * 127] = {};
  for (const std::string& name : voices) {
    char key;
    if (::read(0, &key, 1) != 1) break;
    const int in = ::open((directory + "/" + name).c_str(), O_RDONLY);
    if (in < 0 || ::read(in, buffer, sizeof buffer) < 0) return 1;
    ::close(in);
    const std::string sds = directory + "/" + name.substr(0, name.size() - 4) + ".SDS";
    const int out = ::open(sds.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) return 1;
    if (oneWrite) {
      if (::write(out, dump, sizeof dump) != sizeof dump) return 1;
    } else {
      if (::write(out, header, sizeof header) != sizeof header) return 1;
      for (int k = 0; k < 11; ++k) {
        packet[4] = static_cast<char>(k);
        if (::write(out, packet, sizeof packet) != sizeof packet) return 1;
      }
    }
    if (::close(out) != 0) return 1;
  }
  return 0;
}
