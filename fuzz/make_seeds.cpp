// Writes the seed corpus of the fuzz target: voice files of the kinds the
// tests build.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "voc_builder.h"

// Builds ten byte strings in memory, most through chained VocBuilder calls, then writes each to
// its own file in the directory given as the sole argument. That directory must already exist,
// since ofstream creates no directories.
int main(int argc, char** argv) {
  using quentar::testing::VocBuilder;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIRECTORY\n");
    return 2;
  }
  // The text block passes a length because a bare literal would end at its first zero byte: 12
  // takes the 11 written characters and the literal's own terminator, so two zeros close it.
  const std::vector<std::string> seeds = {
      VocBuilder().header().voice(166, 0, std::string(200, '\x80')).terminator().bytes(),
      VocBuilder()
          .header()
          .voice(131, 1, "abc")
          .continuation("defg")
          .silence(4000, 131)
          .marker(-3)
          .terminator()
          .bytes(),
      VocBuilder()
          .header()
          .text(std::string("text\r\n\x1b[2J\0", 12))
          .repeat(-1)
          .repeat(2)
          .endRepeat()
          .terminator()
          .bytes(),
      VocBuilder().header().block(9, "\x83\x02xyz").voice(255, 0, "").voice(0, 0, "q").terminator().bytes(),
      VocBuilder().header().blockWithLength(1, 0, "").marker(4).bytes(),
      VocBuilder().header(0x7FFF).terminator().bytes(),
      VocBuilder().header(26, 0x0105).voice(246, 0, std::string(81, 'a')).bytes(),
      std::string("Creative Voice File\x1a", 20),
      std::string("Creative Voice"),
      VocBuilder().header(40).raw(std::string(14, '\0')).marker(1).terminator().bytes(),
  };
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    // Names follow position, seed0 to seed9: a rerun overwrites them, and a seed inserted midway
    // renames the later ones.
    std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(i), std::ios::binary);
    out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
  }
  return 0;
}
