// Includes point down the layers only: a source of one layer includes its
// own layer's headers and those of the layers it may use.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace quentar {
namespace {

// What each layer may use, from the one list that the build reads too.
std::map<std::string, std::set<std::string>> mayUse() {
  std::ifstream in(std::filesystem::path(QUENTAR_SOURCE_DIR) / "layers.txt");
  std::map<std::string, std::set<std::string>> out;
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(':');
    if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
    std::istringstream uses(line.substr(colon + 1));
    std::set<std::string>& layer = out[line.substr(0, colon)];
    for (std::string use; uses >> use;) layer.insert(use);
  }
  return out;
}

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

// The layer of an include: its folder, or "tests" for a test helper.
std::string layerOf(const std::string& include) {
  const auto slash = include.find('/');
  return slash == std::string::npos ? "tests" : include.substr(0, slash);
}

TEST(Layers, IncludesPointDownOnly) {
  const auto kMayUse = mayUse();
  ASSERT_GT(kMayUse.size(), 10u);
  const std::filesystem::path root(QUENTAR_SOURCE_DIR);
  const std::filesystem::path source = root / "src";
  int checked = 0;
  const auto check = [&](const std::filesystem::path& file, const std::string& layer) {
    const auto allowed = kMayUse.find(layer);
    ASSERT_NE(allowed, kMayUse.end()) << "a folder without a layer: " << layer;
    for (const std::string& include : includesOf(file)) {
      const std::string target = layerOf(include);
      const bool ok = target == layer || allowed->second.count(target) > 0;
      EXPECT_TRUE(ok) << layer << "/" << file.filename().string() << " includes " << include;
      if (layer == "voc" && target == "sds") {
        EXPECT_EQ(include, kVocReachesSdsThrough) << file.filename();
      }
    }
    ++checked;
  };
  for (const auto& item : std::filesystem::recursive_directory_iterator(source)) {
    const std::filesystem::path& file = item.path();
    if (!item.is_regular_file() || file.parent_path() == source) continue;  // main.cpp may use all
    if (file.filename().string().find("_test.cpp") != std::string::npos) continue;
    check(file, file.parent_path().filename().string());
  }
  for (const char* folder : {"sampler", "fuzz", "bench"}) {
    for (const auto& item : std::filesystem::directory_iterator(root / folder)) {
      const std::string name = item.path().filename().string();
      if (item.is_regular_file() && (name.ends_with(".cpp") || name.ends_with(".h")))
        check(item.path(), folder);
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace quentar
