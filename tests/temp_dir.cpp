/*
 * Makes a uniquely named directory under the system's temporary directory, reads and writes files
 * by paths relative to it, and deletes the whole tree on destruction.
 */
#include "temp_dir.h"

#include <stdlib.h>

#include <iterator>
#include <stdexcept>

namespace quentar::testing {

TempDir::TempDir(std::string_view hostName) {
  std::string pattern = (std::filesystem::temp_directory_path() / hostName).string();
  // mkdtemp needs a template ending in six X's, so "abc" becomes "abc-XXXXXX"; it then writes the
  // chosen name into pattern in place.
  if (pattern.size() < 6 || pattern.substr(pattern.size() - 6) != "XXXXXX") pattern += "-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Without owner access the directory's entries could not be listed or removed. Errors land in
  // ignored, since a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(std::string_view relative, std::string_view bytes) const {
  const auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(std::string_view relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::exists(std::string_view relative) const { return std::filesystem::exists(path_ / relative); }

}  // namespace quentar::testing
