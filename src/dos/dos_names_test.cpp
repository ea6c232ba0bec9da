/*
 * Checks which texts are valid 8.3 names, that DosName orders as plain text does, and how "*" and
 * "?" match a name.
 */
#include "dos/dos_names.h"

#include <gtest/gtest.h>

namespace quentar {
namespace {

TEST(DosNames, Validity) {
  EXPECT_TRUE(isValidDosName("A"));
  EXPECT_TRUE(isValidDosName("ABCDEFGH.ABC"));
  // Eight punctuation characters fill the base exactly.
  EXPECT_TRUE(isValidDosName("!#$%&'()"));
  EXPECT_FALSE(isValidDosName("ABCDEFGHI"));
  EXPECT_FALSE(isValidDosName("A.ABCD"));
  // A dot calls for at least one character after it.
  EXPECT_FALSE(isValidDosName("A."));
  EXPECT_FALSE(isValidDosName(".A"));
  EXPECT_FALSE(isValidDosName("A B"));
  EXPECT_FALSE(isValidDosName("A*"));
  EXPECT_FALSE(isValidDosName("A;B"));
}

// Names order and compare as their texts do.
TEST(DosNames, OrderOfTheTexts) {
  // "A" and "A\0" hold the same twelve places, so their sizes must tell them apart. "\x80" sorts
  // after "Z" only when bytes compare as unsigned. The .VOC and .VOD names differ in the twelfth
  // place alone.
  const std::string names[] = {"",
                               "A",
                               "A.VOC",
                               "AB",
                               "A~1",
                               "ABCDEFGH",
                               "ABCDEFGH.VOC",
                               "ABCDEFGH.VOD",
                               "ABCDEFGHIJKL",
                               "ABCDEFGHIJKM",
                               "\x80",
                               "Z",
                               std::string("A\0", 2),
                               std::string("A\0B", 3)};
  for (const std::string& a : names) {
    // Pairs run both ways and include each name with itself.
    for (const std::string& b : names) {
      EXPECT_EQ(DosName(a) <=> DosName(b), std::string_view(a) <=> std::string_view(b)) << a << " " << b;
      EXPECT_EQ(DosName(a) == DosName(b), a == b) << a << " " << b;
    }
  }
}

TEST(DosNames, Matching) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.VOC", "BIRD.VOC", true},
      {"*.VOC", "BIRD.SDS", false},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "BIRD.VOC", false},
      {"B?RD.VOC", "BIRD.VOC", true},
      {"BIRD?.VOC", "BIRD.VOC", true},
      {"BIRD.V??", "BIRD.V", true},
      {"BI*D.VOC", "BIXX.VOC", true},
      {"BIRD.VOC", "BIRDS.VOC", false},
      {"BIRD", "BIRD", true},
      {"BIRD", "BIRD.VOC", false},
      {"A*.VOC", "B.VOC", false},
      {"????????.???", "X", true},
      {"*.VOC", "SOUNDN~1.VOC", true},
      {"A.B", "A.BC", false},
      {"A.???", "A", true},
      {"????????", "ABCDEFGH.X", false},
      {"ABCDEFGH.X", "ABCDEFGH.X", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace quentar
