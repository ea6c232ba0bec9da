#pragma once
// A temporary directory for one test, removed with everything in it.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace quentar::testing {

class TempDir {
 public:
  explicit TempDir(std::string_view hostName = "quentar-test-XXXXXX");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(std::string_view relative) const { return (path_ / relative).string(); }

  // Writes a file below the directory, making its directories.
  void write(std::string_view relative, std::string_view bytes) const;
  std::string read(std::string_view relative) const;
  bool exists(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace quentar::testing
