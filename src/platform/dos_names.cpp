#include "platform/dos_names.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "values/name_characters.h"
#include "values/text.h"

namespace quentar {
namespace {

// Upper case, blanks and dots dropped, other unusable bytes turned into "_".
std::string aliasPart(std::string_view s) {
  std::string out;
  for (char c : upperCase(s)) {
    if (c == ' ' || c == '.') continue;
    out += isDosNameCharacter(c) ? c : '_';
  }
  return out;
}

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

std::vector<std::string> assignDosNames(const std::vector<std::string>& hostNames) {
  std::vector<std::string> names(hostNames.size());
  std::unordered_set<std::string> taken;
  taken.reserve(hostNames.size());
  // A valid name is its own DOS name; of several that upper-case alike, the
  // first in byte order keeps it.
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    std::string candidate = upperCase(hostNames[i]);
    if (isValidDosName(candidate) && taken.insert(candidate).second) names[i] = std::move(candidate);
  }
  std::unordered_map<std::string, int> nextNumber;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!names[i].empty()) continue;
    const std::string& host = hostNames[i];
    const auto dot = host.rfind('.');
    const std::string base = aliasPart(host.substr(0, dot));
    const std::string ext =
        dot == std::string::npos ? std::string() : aliasPart(host.substr(dot + 1, 3));
    // The aliases tried for a base depend only on its first six characters
    // and the extension; what was taken stays taken, so the next entry of
    // the same kind goes on where the last one found its number.
    int& n = nextNumber[base.substr(0, 6) + "." + ext];
    for (n = std::max(n, 1);; ++n) {
      const std::string tail = "~" + std::to_string(n);
      std::string alias = base.substr(0, 8 - tail.size()) + tail;
      if (!ext.empty()) alias += "." + ext;
      if (taken.insert(alias).second) {
        names[i] = std::move(alias);
        ++n;
        break;
      }
    }
  }
  return names;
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
