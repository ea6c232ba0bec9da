/*
 * Checks the path and the refusal portPath gives for typed names, and the lines listMidiPorts
 * builds from a directory and a card file made for the test.
 */
#include "midi/port_names.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace quentar::midi {
namespace {

TEST(PortNames, HowUsersNamePorts) {
  const struct {
    const char* name;
    const char* path;
    bool refused;
  } cases[] = {
      {"hw:1,0", "/dev/snd/midiC1D0", false},
      {"hw:1,0,0", "/dev/snd/midiC1D0", false},
      {"hw:2,1,3", "/dev/snd/midiC2D1", true},
      {"/dev/ttyUSB0", "/dev/ttyUSB0", false},
      {"hw:255,3", "/dev/snd/midiC255D3", false},
      // What is no ALSA number never wraps round to one.
      {"hw:1", "", true},
      {"hw:1,0x", "", true},
      {"hw:4294967296,0", "", true},
      {"hw:256,0", "", true},
      {"hw:1,0,0,0", "", true},
      {"hw:-1,0", "", true},
  };
  for (const auto& c : cases) {
    const PortPath path = portPath(c.name);
    EXPECT_EQ(path.path, c.path) << c.name;
    // Path and refusal are compared separately because hw:2,1,3 yields both.
    EXPECT_EQ(!path.problem.empty(), c.refused) << c.name;
  }
}

TEST(PortNames, TheListOfAlsaPorts) {
  testing::TempDir dir;
  // Empty plain files will do, since only the names are read. Card 1 is written first but expected
  // second, and the PCM node must not appear.
  dir.write("snd/midiC1D0", "");
  dir.write("snd/midiC0D1", "");
  dir.write("snd/pcmC0D0p", "");
  dir.write("cards",
            " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
            "                      HDA Intel PCH at 0xf7f10000 irq 33\n"
            " 1 [Interface      ]: USB-Audio - USB MIDI Interface\n");
  EXPECT_EQ(listMidiPorts(dir / "snd", dir / "cards"),
            (std::vector<std::string>{"hw:0,1  " + (dir / "snd") + "/midiC0D1  HDA Intel PCH",
                                      "hw:1,0  " + (dir / "snd") + "/midiC1D0  USB MIDI Interface"}));
  // A directory that cannot be opened gives an empty list, even though the card file is there.
  EXPECT_TRUE(listMidiPorts(dir / "none", dir / "cards").empty());
}

}  // namespace
}  // namespace quentar::midi
