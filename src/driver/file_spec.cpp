/*
 * Tries a typed specification in up to four forms and stops at the first that finds a file. The
 * search passed in is shared state: each try restarts it, so after a success it stands just behind
 * the returned first match, and another resolution on it would lose that place. directoryPrefix
 * gives the part of the winning pattern that goes before each name found.
 */
#include "driver/file_spec.h"

#include <array>

#include "dos/name_expansion.h"

namespace quentar {

namespace {

std::array<Text, 4> candidatesOf(std::string_view spec, std::string_view extension) {
  const bool endsInColon = !spec.empty() && spec.back() == ':';
  // FOO with VOC gives FOO, FOO.VOC, FOO*.VOC and FOO\*.VOC, tried in this order.
  return {
      Text(spec),
      endsInColon ? Text(spec) : join(spec, join(".", extension)),
      join(spec, join("*.", extension)),
      join(spec, join("\\*.", extension)),
  };
}

}  // namespace

Resolution resolveFileSpec(std::string_view spec, std::string_view extension, DirectorySearch& search) {
  for (const Text& candidate : candidatesOf(spec, extension)) {
    if (Text first = search.findFirstMatch(candidate); !first.empty()) return {candidate, std::move(first)};
  }
  return {};
}

Resolution resolveUpToBadName(std::string_view spec, std::string_view extension, DirectorySearch& search) {
  for (const Text& candidate : candidatesOf(spec, extension)) {
    // Asked form by form, so a bad later form does not matter once an earlier one has matched.
    if (!isDosName(candidate)) return {Text(), Text(), true};
    if (Text first = search.findFirstMatch(candidate); !first.empty()) return {candidate, std::move(first)};
  }
  return {};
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
