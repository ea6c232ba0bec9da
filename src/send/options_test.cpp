#include "send/options.h"

#include <gtest/gtest.h>

#include "send/midi_port.h"
#include "send/progress_line.h"
#include "temp_dir.h"

namespace quentar::send {
namespace {

TEST(SendOptions, TheCommandLine) {
  Options options;
  std::string problem;
  ASSERT_TRUE(parseOptions({"--channel", "5", "--sample=300", "--open-loop", "hw:1,0", "A.SDS", "B.SDS"}, options,
                           problem));
  EXPECT_EQ(options.send.rewrite.channel, 5);
  EXPECT_EQ(options.send.rewrite.sample, 300);
  EXPECT_TRUE(options.send.openLoop);
  EXPECT_EQ(options.port, "hw:1,0");
  EXPECT_EQ(options.files, (std::vector<std::string>{"A.SDS", "B.SDS"}));

  const std::vector<std::vector<std::string_view>> refused = {
      {},  {"PORT"}, {"--channel", "128", "P", "F"}, {"--channel"}, {"--sample", "16384", "P", "F"},
      {"--sample", "x", "P", "F"}, {"--loud", "P", "F"}, {"--list", "P"},
  };
  for (const auto& arguments : refused) {
    Options none;
    EXPECT_FALSE(parseOptions(arguments, none, problem)) << arguments.size();
    EXPECT_FALSE(problem.empty());
  }
  Options list;
  EXPECT_TRUE(parseOptions({"--list"}, list, problem));
  EXPECT_TRUE(list.list);
}

TEST(SendPorts, NamesAndTheList) {
  EXPECT_EQ(portPath("hw:1,0"), "/dev/snd/midiC1D0");
  EXPECT_EQ(portPath("/dev/ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(portPath("hw:1"), "hw:1");
  testing::TempDir dir;
  dir.write("snd/midiC1D0", "");
  dir.write("snd/midiC0D1", "");
  dir.write("snd/pcmC0D0p", "");
  dir.write("cards", " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                     "                      HDA Intel PCH at 0xf7f10000 irq 33\n"
                     " 1 [Interface      ]: USB-Audio - USB MIDI Interface\n");
  EXPECT_EQ(listMidiPorts(dir / "snd", dir / "cards"),
            (std::vector<std::string>{"hw:0,1  " + (dir / "snd") + "/midiC0D1  HDA Intel PCH",
                                      "hw:1,0  " + (dir / "snd") + "/midiC1D0  USB MIDI Interface"}));
}

TEST(SendProgress, LinesAndSummaries) {
  using namespace std::chrono_literals;
  EXPECT_EQ(progressText("BIRD.SDS", 100, 400, 2, 4s), "BIRD.SDS  100/400 packets  25%  0:12 left  2 resent");
  FileOutcome outcome;
  outcome.packets = outcome.total = 139;
  outcome.answered = true;
  outcome.time = 5700ms;
  EXPECT_EQ(summaryText("BIRD.SDS", outcome, false), "BIRD.SDS: 139 packets sent, acknowledged, 0 resent, 5.7 s");
  outcome.answered = false;
  EXPECT_EQ(summaryText("BIRD.SDS", outcome, false), "BIRD.SDS: 139 packets sent, open loop, 0 resent, 5.7 s");
  outcome.end = FileOutcome::End::cancelled;
  outcome.packets = 12;
  EXPECT_EQ(summaryText("BIRD.SDS", outcome, false),
            "BIRD.SDS: cancelled by the sampler after 12 of 139 packets, 0 resent, 5.7 s");
}

}  // namespace
}  // namespace quentar::send
