#include "dos/naming.h"
#include "dos/entry_naming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "dos/directory_view.h"
#include "memory_host_files.h"
#include "naming_helpers.h"

namespace quentar {
namespace {

// The names of an archive, and names that differ in one byte anywhere
// (every length up to 24), hash apart, and spread over the low byte an
// index keeps.
TEST(NameHash, NamesHashApart) {
  std::vector<std::string> names;
  char text[32];
  for (int i = 0; i < 10000; ++i) {
    std::snprintf(text, sizeof text, "S%07d.VOC", i);
    names.emplace_back(text);
    std::snprintf(text, sizeof text, "sound number %05d.voc", i);
    names.emplace_back(text);
  }
  for (std::size_t size = 0; size <= 24; ++size) {
    names.emplace_back(size, 'a');
    for (std::size_t at = 0; at < size; ++at) {
      std::string other(size, 'a');
      other[at] = 'b';
      names.push_back(other);
    }
  }
  std::vector<std::size_t> hashes;
  std::vector<int> lowBytes(256, 0);
  for (const std::string& name : names) {
    hashes.push_back(nameHash(name));
    ++lowBytes[nameHash(name) & 0xFF];
  }
  std::sort(hashes.begin(), hashes.end());
  EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end());
  const auto [fewest, most] = std::minmax_element(lowBytes.begin(), lowBytes.end());
  EXPECT_GT(*fewest, 40);  // about 79 each
  EXPECT_LT(*most, 120);
}

TEST(DosAliases, ValidNamesAndAliases) {
  const std::vector<std::string> hosts = {
      "BIRD.VOC",
      "Bird.voc",
      "My Long Name.voc",
      "My Long Nose.voc",
      "README",
      "a.b.c",
      "bird.voc",
      "caf\xc3\xa9.voc",
      "dir.withext",
      "x+y.voc",
      "~1.X",
      "verylongname1234567890",
  };
  const std::vector<std::string> expected = {
      "BIRD.VOC",   "BIRD~1.VOC",  "MYLONG~1.VOC", "MYLONG~2.VOC", "README", "AB~1.C",
      "BIRD~2.VOC", "CAF__~1.VOC", "DIR~1.WIT",    "X_Y~1.VOC",    "~1.X",   "VERYLO~1",
  };
  EXPECT_EQ(assignDosNames(hosts), expected);
}

// The names every user has seen so far, pinned.
TEST(DosAliases, AliasesAsTheyHaveAlwaysBeen) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {".hidden", "~2.HID"},  // hidden entries take part
      {"BIRD.VOC", "BIRD.VOC"},  // case twins: the first in byte order keeps the name
      {"Bird.Voc", "BIRD~1.VOC"},
      {"MYLONG~2.VOC", "MYLONG~2.VOC"},  // an entry's own valid name is never an alias
      {"My Long Name.voc", "MYLONG~1.VOC"},
      {"My Long Nose.voc", "MYLONG~3.VOC"},
      {"a.b.c", "AB~1.C"},
      {"bird.voc", "BIRD~2.VOC"},
      {"x.vocx", "X~1.VOC"},  // extensions cut to three characters
      {"~1.HID", "~1.HID"},
  };
  for (int i = 1; i <= 120; ++i) {
    char host[32];
    std::snprintf(host, sizeof host, "sample %03d.wav", i);
    char dos[16];
    // From ~10 and from ~100 on, the base gives up a character to the number.
    std::snprintf(dos, sizeof dos, "%.*s~%d.WAV", i < 10 ? 6 : i < 100 ? 5 : 4, "SAMPLE", i);
    cases.emplace_back(host, dos);
  }
  std::sort(cases.begin(), cases.end());
  std::vector<std::string> hosts;
  std::vector<std::string> expected;
  for (const auto& [host, dos] : cases) {
    hosts.push_back(host);
    expected.push_back(dos);
  }
  EXPECT_EQ(assignDosNames(hosts), expected);

  // Whatever order the host lists a directory in, each entry gets the same name.
  testing::MemoryHostFiles memory;  // lists its entries backwards
  memory.addDirectory("/d");
  for (const std::string& host : hosts) memory.addFile("/d/" + host, "");
  int error = 0;
  const DirectoryView view = readDirectoryView(memory, "/d", {}, error);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(view.entries().size(), cases.size());
  for (const auto& [host, dos] : cases) {
    const auto entry = view.find(dos);
    ASSERT_TRUE(entry) << dos;
    EXPECT_EQ(entry->hostName, host);
  }
}

TEST(DosAliases, AliasesSkipTakenNames) {
  EXPECT_EQ(assignDosNames({"LONGNA~1.VOC", "longname.voc1"}),
            (std::vector<std::string>{"LONGNA~1.VOC", "LONGNA~2.VOC"}));
  EXPECT_EQ(assignDosNames({".hidden"}), (std::vector<std::string>{"~1.HID"}));
}

// Host names in the order they were made, and the DOS names they get.
struct Directory {
  std::vector<std::string> made;
  std::vector<std::string> dos;
};

TEST(DosAliases, NumberedInTheOrderTheEntriesWereMade) {
  const Directory cases[] = {
      // A file made later never renames the one before, whatever the byte order.
      {{"My Old Sound.voc", "My Old Song.voc"}, {"MYOLDS~1.VOC", "MYOLDS~2.VOC"}},
      {{"My Old Song.voc", "My Old Sound.voc"}, {"MYOLDS~1.VOC", "MYOLDS~2.VOC"}},
      // Files of one host base share its alias base, whenever they came.
      {{"My Old Sound.voc", "My Old Song.voc", "My Old Sound.sds"},
       {"MYOLDS~1.VOC", "MYOLDS~2.VOC", "MYOLDS~1.SDS"}},
      // An alias that meets another entry's own name moves on, for all of
      // the base's files at once.
      {{"MYOLDS~1.SDS", "My Old Sound.voc", "My Old Sound.sds"},
       {"MYOLDS~1.SDS", "MYOLDS~2.VOC", "MYOLDS~2.SDS"}},
      // Case twins: the one made first keeps the name.
      {{"bird.voc", "BIRD.VOC", "Bird.voc"}, {"BIRD.VOC", "BIRD~1.VOC", "BIRD~2.VOC"}},
      // Two files whose aliases would be one name: the second is a base of its own.
      {{"long name.vocx", "long name.voc"}, {"LONGNA~1.VOC", "LONGNA~2.VOC"}},
      // A kind of its own takes the first free number.
      {{"LONGNA~1.VOC", "longname.voc1", "other thing"}, {"LONGNA~1.VOC", "LONGNA~2.VOC", "OTHERT~1"}},
      {{".hidden", "~1.HID"}, {"~2.HID", "~1.HID"}},
  };
  for (const Directory& c : cases) {
    EXPECT_EQ(assignDosNames(c.made), c.dos) << c.made[0] << " ...";
  }
}

// What the names are made of: listing order plays no part, the birth time
// decides where the host keeps one and the inode number where it does not.
TEST(DosAliases, CreationOrderFromTheHost) {
  for (const bool birthTimes : {true, false}) {
    testing::MemoryHostFiles host;  // lists its entries backwards
    if (!birthTimes) host.keepNoBirthTimes(true);  // inodes from the top down
    host.addDirectory("/d");
    for (const char* name : {"sample b.wav", "sample c.wav", "sample a.wav"})
      host.addFile(std::string("/d/") + name, "");
    int error = 0;
    const DirectoryView view = readDirectoryView(host, "/d", {}, error);
    ASSERT_EQ(error, 0);
    // Without birth times the inodes, handed out downwards here, give the
    // reverse order.
    const char* expected[] = {"sample b.wav", "sample c.wav", "sample a.wav"};
    for (int i = 0; i < 3; ++i) {
      const auto entry = view.find("SAMPLE~" + std::to_string(birthTimes ? i + 1 : 3 - i) + ".WAV");
      ASSERT_TRUE(entry);
      EXPECT_EQ(entry->hostName, expected[i]) << birthTimes;
    }
    // The keys were asked of the directory's handle, closed with the listing.
    EXPECT_EQ(host.openDirectories(), 0);
  }
}

// Within a run a name stays with its entry: entries that come keep away
// from the names given, and the name of one that went is not given again.
TEST(DosAliases, NamesGivenInARunHoldStill) {
  DosNameBook book;
  const auto keys = [](std::size_t i) { return CreationKey{false, 0, 0, i}; };
  const std::vector<std::string> first = {"soundfile_b.voc", "soundfile_c.voc", "soundfile_d.voc"};
  EXPECT_EQ(assignDosNames(first, keys, book),
            (std::vector<std::string>{"SOUNDF~1.VOC", "SOUNDF~2.VOC", "SOUNDF~3.VOC"}));
  // soundfile_a.voc arrives as the entry made first, and SOUNDF~5.VOC by its own name.
  const std::vector<std::string> second = {"soundfile_a.voc", "SOUNDF~4.VOC", "soundfile_b.voc",
                                           "soundfile_c.voc", "soundfile_d.voc"};
  EXPECT_EQ(assignDosNames(second, keys, book),
            (std::vector<std::string>{"SOUNDF~5.VOC", "SOUNDF~4.VOC", "SOUNDF~1.VOC", "SOUNDF~2.VOC",
                                      "SOUNDF~3.VOC"}));
  // soundfile_b.voc goes; a new one takes neither its name nor another given one.
  const std::vector<std::string> third = {"soundfile_c.voc", "soundfile_d.voc", "soundfile_e.voc",
                                          "soundfile_c.wav"};
  EXPECT_EQ(assignDosNames(third, keys, book),
            (std::vector<std::string>{"SOUNDF~2.VOC", "SOUNDF~3.VOC", "SOUNDF~6.VOC", "SOUNDF~2.WAV"}));
}

// An alias base belongs to its host base for the whole run: a newcomer of
// the same letters takes none of its names, whatever the extension.
TEST(DosAliases, AnAliasBaseIsNeverTakenByAnotherBase) {
  DosNameBook book;
  const auto keys = [](std::size_t i) { return CreationKey{false, 0, 0, i}; };
  EXPECT_EQ(assignDosNames({"My Sound.voc"}, keys, book), (std::vector<std::string>{"MYSOUN~1.VOC"}));
  EXPECT_EQ(assignDosNames({"My Sound.voc", "mysoundtrack.sds"}, keys, book),
            (std::vector<std::string>{"MYSOUN~1.VOC", "MYSOUN~2.SDS"}));
  EXPECT_EQ(assignDosNames({"My Sound.voc", "mysoundtrack.sds", "My Sound.sds"}, keys, book),
            (std::vector<std::string>{"MYSOUN~1.VOC", "MYSOUN~2.SDS", "MYSOUN~1.SDS"}));
}

TEST(DosAliases, OneEntryNamedAsTheWholeDirectoryNamesIt) {
  std::vector<std::string> names;
  // Numbers past 9 in one kind, a few in another, one with an own name in
  // its way, and one that competes with nobody.
  for (int i = 1; i <= 12; ++i) names.push_back("take number " + std::to_string(i));
  for (int i = 1; i <= 5; ++i) names.push_back("take two " + std::to_string(i));
  // Another kind of the same first five letters past 9 too: TAKEN~10 is
  // the alias of both kinds' tenth.
  for (int i = 1; i <= 11; ++i) names.push_back("take nap " + std::to_string(i));
  names.push_back("TAKETW~3");
  names.push_back("tape deck");
  std::sort(names.begin(), names.end());
  std::vector<std::size_t> asked;
  const CreationKeys keys = [&](std::size_t i) {
    asked.push_back(i);
    return CreationKey{true, 0, static_cast<std::int64_t>(names.size() - i), 0};
  };
  DosNameBook book;
  const std::vector<std::string> all = assignDosNames(names, keys, book);
  for (std::size_t i = 0; i < names.size(); ++i) {
    asked.clear();
    EXPECT_EQ(dosNameOf(names, i, keys), all[i]) << names[i];
    // The tape deck competes with nobody: no entry's time is asked for it.
    if (names[i] == "tape deck") {
      EXPECT_TRUE(asked.empty());
    }
  }
}

// Larger tables of the same: kinds that share five, four and three
// letters with numbers past 9 and 99, bases with several extensions, own
// names and case twins in the way, made in a scrambled order with ties.
TEST(DosAliases, EveryEntryOfScrambledTablesNamedAloneAsInTheWhole) {
  const char* const kinds[] = {"take number ", "take nap ", "taken ", "tak ", "tape deck ", "TAKE"};
  const char* const extensions[] = {".voc", ".wav", ".sds", ""};
  // Seeds past 6: one kind alone, no "~" in any name (its aliases are
  // numbered in the order the bases were made, nothing in their way).
  for (std::uint32_t seed = 1; seed <= 9; ++seed) {
    SCOPED_TRACE(seed);
    std::uint32_t state = seed * 2654435761u;
    const auto next = [&state](std::uint32_t below) {
      state = state * 1664525u + 1013904223u;
      return (state >> 8) % below;
    };
    std::vector<std::string> names;
    const int count = seed % 2 == 0 ? 140 : 60;  // numbers past 99 with 140
    for (int i = 0; i < count; ++i) {
      const std::uint32_t kind = seed > 6 ? 0 : next(6);
      std::string name = std::string(kinds[kind]) + std::to_string(next(120));
      name += extensions[next(4)];
      names.push_back(name);
    }
    if (seed <= 6) {
      names.push_back("TAKENU~2.VOC");
      names.push_back("TAKE1.VOC");
      names.push_back("take1.voc");
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::int64_t> made(names.size());
    for (auto& time : made) time = static_cast<std::int64_t>(next(40));  // ties among them
    const CreationKeys keys = [&](std::size_t i) { return CreationKey{true, 0, made[i], 0}; };
    DosNameBook book;
    const std::vector<std::string> all = assignDosNames(names, keys, book);
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(dosNameOf(names, i, keys), all[i]) << names[i];
  }
}

// A host base that had to take a second alias base keeps its first for
// the files that come later.
TEST(DosAliases, AHostBaseKeepsItsFirstAliasBase) {
  DosNameBook book;
  const auto keys = [](std::size_t i) { return CreationKey{false, 0, 0, i}; };
  EXPECT_EQ(assignDosNames({"c d.sds", "c d.voc"}, keys, book),
            (std::vector<std::string>{"CD~1.SDS", "CD~1.VOC"}));
  EXPECT_EQ(assignDosNames({"c d.sds"}, keys, book), (std::vector<std::string>{"CD~1.SDS"}));
  // CD~1.VOC went and is given to none: the voice file comes back as CD~2.
  EXPECT_EQ(assignDosNames({"c d.sds", "c d.voc"}, keys, book),
            (std::vector<std::string>{"CD~1.SDS", "CD~2.VOC"}));
  EXPECT_EQ(assignDosNames({"c d.sds", "c d.voc", "c d.wav"}, keys, book),
            (std::vector<std::string>{"CD~1.SDS", "CD~2.VOC", "CD~1.WAV"}));
}

// A file made under the host name of an entry that went is found by its
// DOS name; by host name the entry that stood there first stays found.
TEST(DosAliases, AFileMadeUnderTheHostNameOfOneThatWent) {
  DosNameBook book;
  assignDosNames(
      {"a.voc", "b.voc"},
      [](std::size_t i) {
        return CreationKey{false, 0, 0, i};
      },
      book);
  EXPECT_TRUE(book.add("a.voc", DosName("NEW.VOC")));
  EXPECT_FALSE(book.add("c.voc", DosName("B.VOC")));  // a name given already
  EXPECT_TRUE(book.add("z.voc", DosName("Z.VOC")));
  EXPECT_TRUE(book.add("z.voc", DosName("OTHER.VOC")));
  EXPECT_EQ(book.dosNameOf("a.voc"), "A.VOC");
  EXPECT_EQ(book.dosNameOf("z.voc"), "Z.VOC");
  EXPECT_EQ(book.hostName(*book.findDos("NEW.VOC")), "a.voc");
  EXPECT_EQ(book.hostName(*book.findDos("OTHER.VOC")), "z.voc");
  EXPECT_FALSE(book.findDos("C.VOC"));
}

TEST(DosAliases, ANewFileOfAnAliasBaseTakesItsHostBase) {
  DosNameBook book;
  assignDosNames(
      {"My Old Sound.voc", "soundfile b.VOC", "Mixed Bag.Voc", "no extension here", "BIRD.VOC"},
      [](std::size_t i) {
        return CreationKey{false, 0, 0, i};
      },
      book);
  const struct {
    const char* dos;
    const char* host;
  } cases[] = {
      {"MYOLDS~1.SDS", "My Old Sound.sds"},
      {"SOUNDF~1.SDS", "soundfile b.SDS"},
      {"MIXEDB~1.SDS", "Mixed Bag.Sds"},
      {"NOEXTE~1.SDS", "no extension here.sds"},
      {"BIRD.SDS", "BIRD.SDS"},  // no alias base: as it stands
      {"MYOLDS~2.SDS", "MYOLDS~2.SDS"},  // no host base has that alias base
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hostNameForNew(c.dos, book.hostBaseOf(std::string(dosBaseOf(c.dos)))), c.host) << c.dos;
  }
}

}  // namespace
}  // namespace quentar
