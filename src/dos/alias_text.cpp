/*
 * Converts names in both directions from their characters alone, without looking at a directory.
 * Host names are split at their last dot and filtered into a stem of up to six characters and an
 * extension of up to three, to be joined with or without a number. On the way back, the host base
 * is kept as given and only the extension's letter case is worked out.
 */
#include "dos/alias_text.h"

#include <algorithm>
#include <charconv>

#include "values/name_characters.h"
#include "values/text.h"

namespace quentar {

std::string_view hostBaseOf(std::string_view host) { return host.substr(0, host.rfind('.')); }
std::string_view hostExtensionOf(std::string_view host) {
  const auto dot = host.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
}

// `longest` must not exceed DosName::kLongest, the size of the buffer. Dropped characters do not
// count towards it: with 6, "My Sound" gives "MYSOUN".
DosName aliasPart(std::string_view s, std::size_t longest) {
  char out[DosName::kLongest];
  std::size_t size = 0;
  for (char c : s) {
    if (size == longest) break;
    if (c == ' ' || c == '.') continue;
    const char upper = upperCaseLetter(c);
    out[size++] = isDosNameCharacter(upper) ? upper : '_';
  }
  return DosName(std::string_view(out, size));
}

DosName aliasStemOfBase(std::string_view hostBase) { return aliasPart(hostBase, 6); }
DosName aliasStemOf(std::string_view host) { return aliasStemOfBase(hostBaseOf(host)); }
// Cut to three bytes before blanks are dropped, so the extension "a bcd" gives "AB", not "ABC".
DosName aliasExtensionOf(std::string_view host) { return aliasPart(hostExtensionOf(host).substr(0, 3), 3); }

DosName joined(std::string_view base, std::string_view extension) {
  char out[DosName::kLongest + 1];
  std::size_t size = std::min(base.size(), DosName::kLongest);
  std::copy_n(base.data(), size, out);
  if (!extension.empty()) {
    out[size++] = '.';
    const std::size_t rest = std::min(extension.size(), DosName::kLongest + 1 - size);
    std::copy_n(extension.data(), rest, out + size);
    size += rest;
  }
  return DosName(std::string_view(out, size));
}

DosName numberedBase(const DosName& stem, std::uint32_t n) {
  char out[24];
  char tail[12] = {'~'};
  const auto tailSize = static_cast<std::size_t>(std::to_chars(tail + 1, tail + sizeof tail, n).ptr - tail);
  // The number takes its room from the stem: "MYSOUN" gives "MYSOUN~1" for 1 but "MYSOU~12" for
  // 12. A tail of eight or more keeps none of it, as the unsigned subtraction would wrap beyond
  // eight.
  const std::size_t kept = std::min(stem.view().size(), tailSize < 8 ? 8 - tailSize : 0);
  std::copy_n(stem.view().data(), kept, out);
  std::copy_n(tail, tailSize, out + kept);
  return DosName(std::string_view(out, kept + tailSize));
}

std::optional<DosName> validUpperCase(std::string_view host) {
  // Must precede the copy, which fills a buffer of just this size.
  if (host.size() > DosName::kLongest) return std::nullopt;
  char upper[DosName::kLongest];
  for (std::size_t i = 0; i < host.size(); ++i) upper[i] = upperCaseLetter(host[i]);
  const std::string_view name(upper, host.size());
  if (!isValidDosName(name)) return std::nullopt;
  return DosName(name);
}

bool lessIgnoringCase(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const char x = upperCaseLetter(a[i]);
    const char y = upperCaseLetter(b[i]);
    // Compared unsigned, so that bytes above 127 sort after ASCII whether or not char is signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

std::string_view dosBaseOf(std::string_view dosName) { return dosName.substr(0, dosName.find('.')); }

std::string hostNameForNew(std::string_view dosName, const std::optional<HostBase>& base) {
  const auto dot = dosName.find('.');
  if (!base) return std::string(dosName);
  if (dot == std::string_view::npos) return std::string(base->name);
  // Letter by letter in the case of the first file's extension; past its
  // end, or without one, in the case of its last letter or of the base.
  std::string extension(dosName.substr(dot + 1));
  const std::string_view model = base->firstExtension;
  bool lower = std::any_of(base->name.begin(), base->name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  // `lower` carries over from letter to letter: the model "Vo" turns "SDS" into "Sds", the last S
  // following the o. A digit in the model leaves it unchanged.
  for (std::size_t i = 0; i < extension.size(); ++i) {
    if (i < model.size() && isAsciiLetter(model[i])) {
      lower = model[i] >= 'a' && model[i] <= 'z';
    }
    if (lower && extension[i] >= 'A' && extension[i] <= 'Z')
      extension[i] = static_cast<char>(extension[i] + 32);
  }
  return std::string(base->name) + "." + extension;
}

std::string sameBaseHostName(std::string_view hostName, std::string_view dosExtension) {
  const HostBase base{hostBaseOf(hostName), hostExtensionOf(hostName)};
  // The X never reaches the result: given a base, hostNameForNew takes only what follows the dot.
  return hostNameForNew("X." + std::string(dosExtension), base);
}

std::string wholeNameHostName(std::string_view hostName, std::string_view dosExtension) {
  const HostBase base{hostName, hostExtensionOf(hostName)};
  return hostNameForNew("X." + std::string(dosExtension), base);
}

}  // namespace quentar
