/*
 * Holds the name expansion to tables of names with their expected full forms or failures, and to
 * the exact length at which it begins to refuse. The shortcut that expands a name without knowing
 * the directory has no table of its own: the full expansion of the same name serves as its
 * reference. A last test lets the current directory's callback fail, to show when it is asked at
 * all.
 */
#include "dos/name_expansion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "failure_matchers.h"

namespace quentar {
namespace {

// The callback returns a reference, so the string lives here until the expansion is done. Without
// the written return type the lambda would return a copy, and the reference taken from it would
// dangle.
std::string expandIn(std::string_view current, std::string_view name) {
  const std::string held(current);
  return expandName(name, [&]() -> const std::string& { return held; });
}

TEST(NameExpansion, Expands) {
  // ".." cuts the output back to where the component before it began: with WORK\SUB, "..\X" goes
  // from "C:\WORK\SUB\" (12 characters) to the 8 of "C:\WORK\", then takes X. Separators stay as
  // written, so "/" and "\" can mix in one result.
  const struct {
    const char* current;
    const char* name;
    const char* expanded;
  } cases[] = {
      {"WORK", "bird.voc", "C:\\WORK\\BIRD.VOC"},
      {"", "BIRD", "C:\\BIRD"},
      {"WORK", "c:x", "C:\\WORK\\X"},
      {"WORK", "\\A\\B", "C:\\A\\B"},
      {"WORK", "/a/b", "C:/A/B"},
      {"WORK", "sub/a*.voc", "C:\\WORK\\SUB/A*.VOC"},
      {"WORK", "", "C:\\WORK\\"},
      {"", "", "C:\\"},
      {"WORK", ".\\X", "C:\\WORK\\X"},
      {"WORK\\SUB", "..\\X", "C:\\WORK\\X"},
      {"WORK\\SUB\\DEEP", "..\\..\\X", "C:\\WORK\\X"},
      {"WORK\\SUB", "..\\..", "C:\\"},
      {"WORK", "..", "C:\\"},
      {"WORK", ".", "C:\\WORK\\"},
      {"WORK", "SOUNDS\\", "C:\\WORK\\SOUNDS\\"},
      {"", "VERYLONGNAME", "C:\\VERYLONG.NAM"},
      {"", "FOO.VOCX", "C:\\FOO.VOC"},
      {"", "A?B*.V?", "C:\\A?B*.V?"},
      {"", "a b", "C:\\A B"},
  };
  for (const auto& c : cases) EXPECT_EQ(expandIn(c.current, c.name), c.expanded) << c.name;
}

TEST(NameExpansion, Rejects) {
  // "VERYLONGNAME.VOC" fails although "VERYLONGNAME" expands: its ninth character has already
  // started the extension, so the written dot is a second one. Whatever stands before a ":" in
  // second place counts as a drive, hence the other failure for "@:X" and "1:X".
  const struct {
    const char* name;
    int failure;
  } cases[] = {
      {"A;B", kBadFileName},       {"A+B", kBadFileName},
      {"A,B", kBadFileName},       {"A\"B", kBadFileName},
      {"A<B", kBadFileName},       {"A=B", kBadFileName},
      {"A>B", kBadFileName},       {"A[B", kBadFileName},
      {"A]B", kBadFileName},       {"A|B", kBadFileName},
      {"A\tB", kBadFileName},      {"AB:C", kBadFileName},
      {".VOC", kBadFileName},      {"...", kBadFileName},
      {"A.B.C", kBadFileName},     {"VERYLONGNAME.VOC", kBadFileName},
      {"\\..", kBadFileName},      {"..A", kBadFileName},
      {"B:X", kDeviceUnavailable}, {"@:X", kDeviceUnavailable},
      {"1:X", kDeviceUnavailable},
  };
  for (const auto& c : cases) EXPECT_FAILURE(expandIn("", c.name), c.failure);
  EXPECT_FAILURE(expandIn("WORK\\SUB", "..\\..\\.."), kBadFileName);  // above the root
}

TEST(NameExpansion, LengthLimit) {
  // "C:\" and 126 characters make 129; one more is the 130th.
  std::string name;
  while (name.size() < 126) name += "ABCDEFGH\\";
  // Fourteen rounds of nine characters give exactly 126, so the name ends in a separator and the
  // added X starts a new component.
  name.resize(126);
  EXPECT_EQ(expandIn("", name).size(), 129u);
  EXPECT_FAILURE(expandIn("", name + "X"), kBadFileName);
  // The same where the current directory holds most of them.
  const std::string current = name.substr(0, 124);
  // 3 + 124 + 1 characters come before the X, which is the 129th.
  EXPECT_EQ(expandIn(current, "X").size(), 129u);
  EXPECT_FAILURE(expandIn(current, "XY"), kBadFileName);
  // A directory of 129 characters is too long to be copied whole, so it is taken character by
  // character and fails on the way.
  EXPECT_FAILURE(expandIn(current + "ABCDE", "X"), kBadFileName);
}

// A name that names no directory expands behind any current directory as
// behind the longest it could be: its last component is the whole
// expansion's, and one that needs the directory is left to it.
TEST(NameExpansion, ANameOfTheCurrentDirectoryAloneExpandsAlikeBehindAny) {
  // Far longer than the room, yet it expands to twelve characters: the shortened form has to fit,
  // not the name as given.
  const std::string longName(110, 'n');
  const char* names[] = {"",
                         "*",
                         "*.voc",
                         "bird.voc",
                         "VERYLONGNAME.VOCX",
                         "a b",
                         "A?B*.V?",
                         "x.",
                         "a.b.c",
                         ".",
                         "..",
                         ".voc",
                         "sub\\x",
                         "/x",
                         "c:x",
                         "a+b",
                         "a\x01",
                         "abcdefghi",
                         "abcdefgh.ijkl",
                         "a..b",
                         "ab.c.",
                         "a/"};
  // Nine components leave room for eight characters behind the longest.
  for (const char* current :
       {"", "WORK", "SOUNDS~1\\A\\B", "ABCDEFGH.IJK\\ABCDEFGH.IJK", "A\\B\\C\\D\\E\\F\\G\\H\\I"}) {
    std::size_t components = std::string_view(current).empty() ? 0 : 1;
    for (const char c : std::string_view(current)) components += c == '\\';
    // A component has at most 8 + 1 + 3 characters and a separator, 13 in all, and the last has no
    // separator: two components give 25. Zero is kept apart because the unsigned subtraction would
    // wrap.
    const std::size_t longest = components == 0 ? 0 : components * 13 - 1;
    std::vector<std::string> all(std::begin(names), std::end(names));
    all.push_back(longName);
    for (const std::string& name : all) {
      SCOPED_TRACE(std::string(current) + " | " + name);
      const auto alone = expandInAnyDirectory(name, longest);
      // Stays empty where the full expansion raises a failure.
      std::optional<std::string> whole;
      try {
        std::string expanded = expandIn(current, name);
        whole = endsAtSeparator(expanded) ? "*.*"
                                          : std::string(expanded.substr(expanded.find_last_of("\\/") + 1));
      } catch (const Failure&) {
      }
      if (alone) {
        // Both sides are optionals, so an answer for a name that the full expansion refuses fails
        // here too.
        EXPECT_EQ(alone, whole);
      } else {
        // Left to the whole expansion only where the name's own form or
        // the room behind the directory asks for it.
        const bool ownForm = name.find_first_of("\\/:") != std::string::npos || name.starts_with('.');
        // The room is counted behind the longest directory, not the present one: with nine
        // components 3 + 116 + 1 + 12 is 132, so a twelve-character name may be declined though it
        // fits behind this short path.
        EXPECT_TRUE(ownForm || !whole || 3 + longest + 1 + whole->size() > kMaxExpandedLength);
      }
    }
  }
  EXPECT_EQ(expandInAnyDirectory(longName, 12), std::string(8, 'N') + "." + std::string(3, 'N'));
  // A directory of 116 characters takes 120 with the drive, root and separator: eight more fit
  // within 129, the ten of the next name do not.
  EXPECT_EQ(expandInAnyDirectory("abcdefgh", 116), "ABCDEFGH");
  EXPECT_EQ(expandInAnyDirectory("abcdefgh.i", 116), std::nullopt);
}

TEST(NameExpansion, CurrentDirectoryThatCannotBeTold) {
  // Raises instead of returning, so an expansion that asks for the directory cannot go on.
  auto unknown = []() -> const std::string& { raiseFailure(kDeviceUnavailable); };
  EXPECT_FAILURE(expandName("X", unknown), kDeviceUnavailable);
  EXPECT_EQ(expandName("\\X", unknown), "C:\\X");  // an absolute name needs no current directory
}

}  // namespace
}  // namespace quentar
