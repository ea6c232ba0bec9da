#include "driver/file_spec.h"

namespace quentar {

Text resolveFileSpec(std::string_view spec, std::string_view extension, DirectorySearch& search) {
  const bool endsInColon = !spec.empty() && spec.back() == ':';
  const Text candidates[] = {
      Text(spec),
      endsInColon ? Text(spec) : join(spec, join(".", extension)),
      join(spec, join("*.", extension)),
      join(spec, join("\\*.", extension)),
  };
  for (const Text& candidate : candidates) {
    if (!search.findFirstMatch(candidate).empty()) return candidate;
  }
  return Text();
}

Text directoryPrefix(std::string_view spec) {
  const auto last = spec.find_last_of("\\/:");
  const std::size_t nameStart = last == std::string_view::npos ? 0 : last + 1;
  // A pattern that ends in ".." searches the parent directory: the prefix
  // names that directory, so that its files are opened there.
  if (spec.substr(nameStart) == "..") return join(spec, "\\");
  return Text(spec.substr(0, nameStart));
}

}  // namespace quentar
