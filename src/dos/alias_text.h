#pragma once
// What an alias is made of: the text rules that turn host names into the
// parts of DOS names (upper case, the stem that competes for an alias, the
// numbered base, the extension), and back from DOS names to the host names
// of files made under them.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_names.h"

namespace quentar {

// A name's hash, for the index tables of the naming: its bytes eight at a
// time (the last eight overlapping the ones before), each word mixed in
// as SplitMix64 mixes its state.
inline std::size_t nameHash(std::string_view s) {
  const auto mix = [](std::uint64_t h) {
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9u;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBu;
    return h ^ (h >> 31);
  };
  const auto word = [](const char* bytes) {
    std::uint64_t w;
    std::memcpy(&w, bytes, 8);
    return w;
  };
  const std::size_t size = s.size();
  std::uint64_t h = 0x9E3779B97F4A7C15u * (std::uint64_t{size} + 1);
  if (size < 8) {
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < size; ++i) w |= std::uint64_t{static_cast<unsigned char>(s[i])} << (8 * i);
    return static_cast<std::size_t>(mix(h ^ w));
  }
  for (std::size_t i = 0; i + 8 < size; i += 8) h = mix(h ^ word(s.data() + i));
  return static_cast<std::size_t>(mix(h ^ word(s.data() + size - 8)));
}

// A host name's base (up to its last dot) and extension.
std::string_view hostBaseOf(std::string_view host);
std::string_view hostExtensionOf(std::string_view host);
// What an alias makes of host characters: upper case, blanks and dots
// dropped, other unusable bytes turned into "_"; at most `longest` of them.
DosName aliasPart(std::string_view s, std::size_t longest);
// The stem of an alias: what competes for one alias, the first six
// characters of the alias base, all that a numbered base keeps of it.
DosName aliasStemOfBase(std::string_view hostBase);
DosName aliasStemOf(std::string_view host);
DosName aliasExtensionOf(std::string_view host);
DosName joined(std::string_view base, std::string_view extension);
// The stem with "~n", cut to eight characters in all.
DosName numberedBase(const DosName& stem, std::uint32_t n);
// The host name in upper case when that is a valid 8.3 name.
std::optional<DosName> validUpperCase(std::string_view host);
bool lessIgnoringCase(std::string_view a, std::string_view b);

// The host base that an alias base stands for, and the extension of its
// first file, whose letter case a new file of that base takes.
struct HostBase {
  std::string_view name;
  std::string_view firstExtension;
};

// The host name of a file made under `dosName` whose base is the alias base
// of `hostBase`: the host base with the extension in the letter case of its
// first file ("MYSOUN~1.SDS" is "My Sound.sds"); without one, the DOS name
// as it stands.
std::string hostNameForNew(std::string_view dosName, const std::optional<HostBase>& hostBase);

// The host name of the file that `hostName`'s alias base gives a new file
// with the extension `dosExtension` ("SDS"): its host base and the
// extension in the letter case of its own ("My Sound.voc" gives "My
// Sound.sds").
std::string sameBaseHostName(std::string_view hostName, std::string_view dosExtension);

// The host name of the dump of a voice file that is seen under another DOS
// name than its own name in capitals (a case twin holds that): its whole
// host name and the extension in the letter case of its own ("KICK.VOC"
// gives "KICK.VOC.SDS", "Kick.Voc" gives "Kick.Voc.Sds"). No DOS name of a
// valid 8.3 name finds it, and two such voice files never share it.
std::string wholeNameHostName(std::string_view hostName, std::string_view dosExtension);

// The base of a DOS name: up to its dot.
std::string_view dosBaseOf(std::string_view dosName);

}  // namespace quentar
