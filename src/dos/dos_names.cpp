#include "dos/dos_names.h"

#include <algorithm>

#include "values/name_characters.h"
#include "values/text.h"

namespace quentar {
namespace {

// A pattern's name and extension padded to 8 and 3 characters, "*"
// filling the rest of its part with "?".
std::array<char, 11> paddedPattern(std::string_view name) {
  std::array<char, 11> out;
  out.fill(' ');
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  const auto add = [&](std::string_view part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(at + i),
                  out.begin() + static_cast<std::ptrdiff_t>(at + width), '?');
        return;
      }
      out[at + i] = part[i];
    }
  };
  add(base, 0, 8);
  add(ext, 8, 3);
  return out;
}

}  // namespace

bool isValidDosName(std::string_view name) {
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos) {
    const std::string_view ext = name.substr(dot + 1);
    if (ext.empty() || ext.size() > 3) return false;
    for (char c : ext) {
      if (!isDosNameCharacter(c)) return false;
    }
  }
  for (char c : base) {
    if (!isDosNameCharacter(c)) return false;
  }
  return true;
}

bool matchesDosPattern(std::string_view pattern, std::string_view name) {
  return DosPattern(pattern).matches(name);
}

DosPattern::DosPattern(std::string_view pattern) : padded_(paddedPattern(pattern)) {}

bool DosPattern::matches(std::string_view name) const {
  // The name padded as the pattern is, one place at a time: its base up to
  // the first dot, then the three characters after that dot.
  const std::size_t dot = std::min(name.find('.'), name.size());
  for (std::size_t i = 0; i < 11; ++i) {
    const char wanted = padded_[i];
    if (wanted == '?') continue;
    const std::size_t at = i < 8 ? i : dot + 1 + (i - 8);
    const bool inPart = i < 8 ? at < dot : at < name.size();
    if (wanted != (inPart ? name[at] : ' ')) return false;
  }
  return true;
}

}  // namespace quentar
