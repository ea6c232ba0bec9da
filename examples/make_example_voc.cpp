// Writes the example voice file BIRD.VOC: a short text, a bird-like chirp of
// unpacked 8-bit samples at 11,111 samples per second, a marker, a silence
// and the terminator.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void addBlock(std::string& out, int type, const std::string& payload) {
  out += static_cast<char>(type);
  const auto length = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 3; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
  out += payload;
}

std::string chirp(int samples, double rate) {
  std::string out;
  double phase = 0;
  for (int i = 0; i < samples; ++i) {
    const double t = i / rate;
    const double frequency = 2000.0 + 1500.0 * std::sin(2 * M_PI * 6 * t);
    phase += 2 * M_PI * frequency / rate;
    const double envelope = std::sin(M_PI * i / samples);
    out += static_cast<char>(static_cast<int>(128 + 100 * envelope * std::sin(phase)));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_example_voc OUTPUT\n");
    return 2;
  }
  std::string file = "Creative Voice File\x1a";
  file += std::string("\x1a\x00\x0a\x01\x29\x11", 6);  // offset 26, version 1.10
  addBlock(file, 5, "A bird, made for QUENTAR");
  addBlock(file, 1, std::string("\xa6\x00", 2) + chirp(5555, 11111.0));
  addBlock(file, 4, std::string("\x01\x00", 2));
  addBlock(file, 3, std::string("\x57\x15\xa6", 3));  // 5,463 samples of silence
  file += '\0';
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
