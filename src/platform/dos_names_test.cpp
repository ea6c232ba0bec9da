/*
 * Pins the 8.3 naming rules with literal expectations. The alias tests hand a whole directory's
 * names to assignDosNames at once, because an entry's alias depends on its neighbours. One test
 * also sends the same names through a DirectoryView over an in-memory host, to show that listing
 * order has no influence. Validity and pattern matching are checked one name at a time.
 */
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "memory_host_files.h"
#include "platform/directory_view.h"

namespace quentar {
namespace {

TEST(DosNames, ValidNamesAndAliases) {
  // In "caf\xc3\xa9.voc" the accented letter is two bytes, and each becomes its own "_". "a.b.c"
  // is split at its last dot, so the base "a.b" loses its dot and gives AB.
  const std::vector<std::string> hosts = {
      "BIRD.VOC",     "Bird.voc",        "My Long Name.voc", "My Long Nose.voc",
      "README",       "a.b.c",           "bird.voc",         "caf\xc3\xa9.voc",
      "dir.withext",  "x+y.voc",         "~1.X",             "verylongname1234567890",
  };
  const std::vector<std::string> expected = {
      "BIRD.VOC",     "BIRD~1.VOC",      "MYLONG~1.VOC",     "MYLONG~2.VOC",
      "README",       "AB~1.C",          "BIRD~2.VOC",       "CAF__~1.VOC",
      "DIR~1.WIT",    "X_Y~1.VOC",       "~1.X",             "VERYLO~1",
  };
  EXPECT_EQ(assignDosNames(hosts), expected);
}

// The names every user has seen so far, pinned.
TEST(DosNames, AliasesAsTheyHaveAlwaysBeen) {
  // ".hidden" has an empty base, so its first alias would be "~1.HID". The last entry here owns
  // that as a valid name, and valid names are claimed before any alias is made, so it gets
  // "~2.HID".
  std::vector<std::pair<std::string, std::string>> cases = {
      {".hidden", "~2.HID"},             // hidden entries take part
      {"BIRD.VOC", "BIRD.VOC"},          // case twins: the first in byte order keeps the name
      {"Bird.Voc", "BIRD~1.VOC"},
      {"MYLONG~2.VOC", "MYLONG~2.VOC"},  // an entry's own valid name is never an alias
      {"My Long Name.voc", "MYLONG~1.VOC"},
      {"My Long Nose.voc", "MYLONG~3.VOC"},
      {"a.b.c", "AB~1.C"},
      {"bird.voc", "BIRD~2.VOC"},
      {"x.vocx", "X~1.VOC"},             // extensions cut to three characters
      {"~1.HID", "~1.HID"},
  };
  for (int i = 1; i <= 120; ++i) {
    char host[32];
    // Three digits with leading zeros keep byte order equal to numeric order, so sample i receives
    // number i.
    std::snprintf(host, sizeof host, "sample %03d.wav", i);
    char dos[16];
    // From ~10 and from ~100 on, the base gives up a character to the number.
    std::snprintf(dos, sizeof dos, "%.*s~%d.WAV", i < 10 ? 6 : i < 100 ? 5 : 4, "SAMPLE", i);
    cases.emplace_back(host, dos);
  }
  // assignDosNames needs ascending byte order. Sorting the pairs by host name keeps each
  // expectation beside its host.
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
    const DosEntry* entry = view.find(dos);
    ASSERT_NE(entry, nullptr) << dos;
    EXPECT_EQ(entry->hostName, host);
  }
}

TEST(DosNames, AliasesSkipTakenNames) {
  // The four-character extension makes the second name invalid. Its alias LONGNA~1.VOC is already
  // an entry's own name, so the number moves on to 2.
  EXPECT_EQ(assignDosNames({"LONGNA~1.VOC", "longname.voc1"}),
            (std::vector<std::string>{"LONGNA~1.VOC", "LONGNA~2.VOC"}));
  EXPECT_EQ(assignDosNames({".hidden"}), (std::vector<std::string>{"~1.HID"}));
}

TEST(DosNames, Validity) {
  EXPECT_TRUE(isValidDosName("A"));
  EXPECT_TRUE(isValidDosName("ABCDEFGH.ABC"));
  // Exactly eight characters, the longest base allowed.
  EXPECT_TRUE(isValidDosName("!#$%&'()"));
  EXPECT_FALSE(isValidDosName("ABCDEFGHI"));
  EXPECT_FALSE(isValidDosName("A.ABCD"));
  EXPECT_FALSE(isValidDosName("A."));
  EXPECT_FALSE(isValidDosName(".A"));
  EXPECT_FALSE(isValidDosName("A B"));
  EXPECT_FALSE(isValidDosName("A*"));
  EXPECT_FALSE(isValidDosName("A;B"));
}

// Both sides are padded to 8 and 3 characters before comparing. "*" alone therefore asks for a
// blank extension and misses BIRD.VOC, "BIRD?" matches BIRD through the padding, and whatever
// follows a "*" in the same part is ignored, so "BI*D" matches BIXX.
TEST(DosNames, Matching) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.VOC", "BIRD.VOC", true},   {"*.VOC", "BIRD.SDS", false}, {"*.*", "README", true},
      {"*", "README", true},         {"*", "BIRD.VOC", false},     {"B?RD.VOC", "BIRD.VOC", true},
      {"BIRD?.VOC", "BIRD.VOC", true}, {"BIRD.V??", "BIRD.V", true}, {"BI*D.VOC", "BIXX.VOC", true},
      {"BIRD.VOC", "BIRDS.VOC", false}, {"BIRD", "BIRD", true},     {"BIRD", "BIRD.VOC", false},
      {"A*.VOC", "B.VOC", false},    {"????????.???", "X", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace quentar
