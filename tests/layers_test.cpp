// Includes point down the layers only: a source of one layer includes its
// own layer's headers and those of the layers it may use.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace quentar {
namespace {

const std::map<std::string, std::set<std::string>> kMayUse = {
    {"driver", {"voc", "console", "files", "terminal", "dos", "values", "failure"}},
    {"voc", {"sds", "console", "files", "values", "failure"}},
    {"sds", {"sds_messages", "console", "files", "values", "failure"}},
    {"console", {"terminal", "values", "failure"}},
    {"files", {"dos", "values", "failure"}},
    // Two rooms on one level: neither uses the other.
    {"terminal", {"values", "failure"}},
    {"dos", {"values", "failure"}},
    {"values", {"failure"}},
    // The transfer programs: their MIDI room, the format, nothing of the
    // DOS layers.
    {"send", {"midi", "sds_messages", "values"}},
    {"receive", {"midi", "sds_messages", "values"}},
    {"midi", {"sds_messages", "values"}},
    // The format, pure: below every layer that speaks it.
    {"sds_messages", {}},
    {"failure", {}},
};

// The one header of sds that voc may include.
constexpr const char* kVocReachesSdsThrough = "sds/convert_voice_block.h";

// The project's includes of a source file: what stands between the quotes.
std::vector<std::string> includesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    const std::string directive = "#include \"";
    if (line.rfind(directive, 0) != 0) continue;
    const auto end = line.find('"', directive.size());
    if (end != std::string::npos) out.push_back(line.substr(directive.size(), end - directive.size()));
  }
  return out;
}

TEST(Layers, IncludesPointDownOnly) {
  const std::filesystem::path source = std::filesystem::path(QUENTAR_SOURCE_DIR) / "src";
  int checked = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(source)) {
    const std::filesystem::path& file = item.path();
    if (!item.is_regular_file() || file.parent_path() == source) continue;  // main.cpp may use all
    const std::string name = file.filename().string();
    if (name.find("_test.cpp") != std::string::npos) continue;
    const std::string layer = file.parent_path().filename().string();
    const auto allowed = kMayUse.find(layer);
    ASSERT_NE(allowed, kMayUse.end()) << "a folder without a layer: " << layer;
    for (const std::string& include : includesOf(file)) {
      const std::string target = include.substr(0, include.find('/'));
      const bool ok = target == layer || allowed->second.count(target) > 0;
      EXPECT_TRUE(ok) << layer << "/" << name << " includes " << include;
      if (layer == "voc" && target == "sds") {
        EXPECT_EQ(include, kVocReachesSdsThrough) << name;
      }
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace quentar
