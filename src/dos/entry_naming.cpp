#include "dos/entry_naming.h"

#include <vector>

#include "dos/naming.h"

namespace quentar {

std::string dosNameOf(const HostNameList& hostNames, std::size_t which, const CreationKeys& creationKeys) {
  const DosName stem = aliasStemOf(hostNames.at(which));
  // Only the entries of the stems that share the first `length` characters
  // of its own, and own names that could meet an alias (every alias holds a
  // "~"), bear on its alias while every number given there keeps `length`
  // characters of its stem: below 10 for six, below 100 for five, and so
  // on. No number given exceeds the count of those entries, so the longest
  // length whose limit lies above that count is named, once.
  // Each entry's longest length, or kAlways.
  constexpr std::uint8_t kAlways = 7;
  std::vector<std::uint8_t> bearing(hostNames.size());
  std::vector<std::size_t> counts(kAlways + 1, 0);
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    const std::string_view name = hostNames.at(i);
    std::uint8_t longest = kAlways;
    if (i != which && name.find('~') == std::string_view::npos) {
      const DosName other = aliasStemOf(name);
      longest = 6;
      while (longest > 0 && !StemFilter{stem, longest}.admits(other)) --longest;
    }
    bearing[i] = longest;
    ++counts[longest];
  }
  std::uint32_t limit = 10;
  std::size_t members = counts[kAlways];
  for (std::size_t length = 7; length-- > 0; limit = limit < 100000000 ? limit * 10 : limit) {
    members += counts[length];
    if (length > 0 && members >= limit) continue;
    const StemFilter filter{stem, length};
    NameText text;
    std::vector<NameRef> refs;
    std::vector<std::size_t> from;
    refs.reserve(members);
    from.reserve(members);
    std::size_t at = 0;
    for (std::size_t i = 0; i < hostNames.size(); ++i) {
      if (bearing[i] < length) continue;
      if (i == which) at = from.size();
      refs.push_back(text.add(hostNames.at(i)));
      from.push_back(i);
    }
    DosNameBook book(std::move(text));
    book.reserve(members);
    for (const NameRef ref : refs) book.addUnnamed(ref);
    const CreationKeys keys = [&](std::size_t i) { return creationKeys(from[i]); };
    // A filter of length 0 admits every stem.
    const std::uint32_t highest = nameAdmitted(book, keys, filter, at);
    if ((length == 0 || highest < limit) && !book.dosName(at).empty()) return std::string(book.dosName(at));
  }
  return {};
}

}  // namespace quentar
