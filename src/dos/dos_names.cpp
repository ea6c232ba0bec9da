#include "dos/dos_names.h"

#include "values/name_characters.h"
#include "values/text.h"

namespace quentar {
namespace {

// Name and extension padded to 8 and 3 characters.
std::string padded(std::string_view name, bool isPattern) {
  const auto dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  std::string out;
  auto add = [&](std::string_view part, std::size_t width) {
    std::string field;
    for (char c : part) {
      if (field.size() == width) break;
      if (isPattern && c == '*') {
        field.resize(width, '?');
        break;
      }
      field += c;
    }
    field.resize(width, ' ');
    out += field;
  };
  add(base, 8);
  add(ext, 3);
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
  const std::string p = padded(pattern, true);
  const std::string n = padded(name, false);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

}  // namespace quentar
