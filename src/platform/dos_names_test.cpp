#include "platform/dos_names.h"

#include <gtest/gtest.h>

namespace quentar {
namespace {

TEST(DosNames, ValidNamesAndAliases) {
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
  // The same content always gives the same names.
  EXPECT_EQ(assignDosNames(hosts), assignDosNames(hosts));
}

TEST(DosNames, AliasesSkipTakenNames) {
  EXPECT_EQ(assignDosNames({"LONGNA~1.VOC", "longname.voc1"}),
            (std::vector<std::string>{"LONGNA~1.VOC", "LONGNA~2.VOC"}));
  EXPECT_EQ(assignDosNames({".hidden"}), (std::vector<std::string>{"~1.HID"}));
}

TEST(DosNames, Validity) {
  EXPECT_TRUE(isValidDosName("A"));
  EXPECT_TRUE(isValidDosName("ABCDEFGH.ABC"));
  EXPECT_TRUE(isValidDosName("!#$%&'()"));
  EXPECT_FALSE(isValidDosName("ABCDEFGHI"));
  EXPECT_FALSE(isValidDosName("A.ABCD"));
  EXPECT_FALSE(isValidDosName("A."));
  EXPECT_FALSE(isValidDosName(".A"));
  EXPECT_FALSE(isValidDosName("A B"));
  EXPECT_FALSE(isValidDosName("A*"));
  EXPECT_FALSE(isValidDosName("A;B"));
}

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
