// Voice files whose names differ only in letter case: every one gets a dump
// of its own, whatever order they were made in and whichever dumps stand
// there already, in one run and across runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "driver/run.h"
#include "memory_run.h"
#include "voc_builder.h"

namespace quentar {
namespace {

// A voice file whose sound is its own: `sound` sets every sample.
std::string voiceFile(int sound) {
  return testing::VocBuilder()
      .header()
      .voice(166, 0, std::string(300, static_cast<char>(sound)))
      .terminator()
      .bytes();
}

// Every file of /d and its content.
std::map<std::string, std::string> filesOf(testing::MemoryHostFiles& host) {
  HostListing listing;
  EXPECT_EQ(host.listDirectory("/d", listing), 0);
  std::map<std::string, std::string> out;
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    const std::string name(listing.nameOf(i));
    if (const auto content = host.content("/d/" + name)) out[name] = *content;
  }
  return out;
}

void runOn(testing::MemoryHostFiles& host, const std::string& spec, std::size_t keys) {
  testing::MemoryConsole console(std::string(keys, 'k'));
  DosFileSystem view(host, "/d", "/d");
  WiredRun run(console.console, view);
  run.run(spec);
}

bool isDump(const std::string& name) {
  return name.size() > 4 &&
         (name.substr(name.size() - 4) == ".sds" || name.substr(name.size() - 4) == ".SDS" ||
          name.substr(name.size() - 4) == ".Sds");
}

// The dump QUENTAR makes of `sound`: made alone.
std::string dumpOfSound(int sound) {
  testing::MemoryHostFiles host;
  host.addDirectory("/d");
  host.addFile("/d/A.VOC", voiceFile(sound));
  runOn(host, "A", 1);
  return host.content("/d/A.SDS").value_or("");
}

struct Made {
  std::string name;
  int sound;  // 0: an older dump, "older"
};

// After a run over every voice file: each voice file's sound stands in
// exactly one dump, and no dump holds two.
void expectADumpEach(const std::vector<Made>& made, const std::map<std::string, std::string>& files) {
  for (const Made& m : made) {
    if (!m.sound) continue;
    const std::string own = dumpOfSound(m.sound);
    const auto holding = std::count_if(files.begin(), files.end(),
                                       [&](const auto& f) { return isDump(f.first) && f.second == own; });
    EXPECT_EQ(holding, 1) << m.name;
  }
}

TEST(CaseTwins, EveryVoiceFileGetsADumpOfItsOwn) {
  const std::vector<std::vector<Made>> sets = {
      {{"kick.voc", 3}, {"KICK.VOC", 5}},
      {{"kick.voc", 3}, {"KICK.VOC", 5}, {"Kick.voc", 7}},
      {{"kick.sds", 0}, {"kick.voc", 3}, {"KICK.VOC", 5}},
      {{"KICK.SDS", 0}, {"kick.voc", 3}, {"KICK.VOC", 5}},
      {{"kick.sds", 0}, {"KICK.SDS", 0}, {"kick.voc", 3}, {"KICK.VOC", 5}, {"Kick.voc", 7}},
      {{"a.voc", 3}, {"A.VOC", 5}},
      // Beside aliased long names and names with odd bytes, twins of their own.
      {{"My Sound.voc", 3}, {"MY SOUND.VOC", 5}, {"kick.voc", 7}, {"KICK.VOC", 9}},
      {{"b\xE9.voc", 3}, {"B\xE9.VOC", 5}, {"bird.voc", 7}},
      {{"kick.voc", 3}, {"kick.VOC", 5}},
  };
  for (std::vector<Made> set : sets) {
    // The older dumps first, then the voice files in every order.
    const auto voices =
        std::stable_partition(set.begin(), set.end(), [](const Made& m) { return m.sound == 0; });
    std::sort(voices, set.end(), [](const Made& a, const Made& b) { return a.name < b.name; });
    do {
      std::string order;
      for (const Made& m : set) order += m.name + " ";
      SCOPED_TRACE(order);
      testing::MemoryHostFiles host;
      host.addDirectory("/d");
      for (const Made& m : set) host.addFile("/d/" + m.name, m.sound ? voiceFile(m.sound) : "older");
      runOn(host, "*.VOC", set.size());
      const auto once = filesOf(host);
      expectADumpEach(set, once);
      // Run again: the same dumps, each replaced by its own sound again.
      runOn(host, "*.VOC", set.size());
      EXPECT_EQ(filesOf(host), once);
    } while (std::next_permutation(voices, set.end(),
                                   [](const Made& a, const Made& b) { return a.name < b.name; }));
  }
}

// One run for each twin gives the dumps a single run gives; a twin without
// a twin keeps the dump name of its DOS name.
TEST(CaseTwins, EachTwinInARunOfItsOwnGivesTheSameDumps) {
  testing::MemoryHostFiles together;
  together.addDirectory("/d");
  testing::MemoryHostFiles apart;
  apart.addDirectory("/d");
  for (auto* host : {&together, &apart}) {
    host->addFile("/d/kick.voc", voiceFile(3));
    host->addFile("/d/KICK.VOC", voiceFile(5));
    host->addFile("/d/bird.voc", voiceFile(7));
  }
  runOn(together, "*.VOC", 3);
  runOn(apart, "KICK", 1);
  runOn(apart, "KICK~1", 1);
  runOn(apart, "BIRD", 1);
  EXPECT_EQ(filesOf(apart), filesOf(together));
  const auto files = filesOf(together);
  EXPECT_EQ(files.at("KICK.SDS"), dumpOfSound(3));  // kick.voc, whose DOS name is its own
  EXPECT_EQ(files.at("KICK.VOC.SDS"), dumpOfSound(5));  // KICK.VOC, seen as KICK~1.VOC
  EXPECT_EQ(files.at("BIRD.SDS"), dumpOfSound(7));
}

}  // namespace
}  // namespace quentar
