#include "driver/directory_search.h"

#include <algorithm>

#include "failure/failure.h"
#include "dos/dos_names.h"
#include "dos/name_expansion.h"

namespace quentar {

void DirectorySearch::addMatching(std::string_view pattern, std::uint32_t prefix) {
  std::optional<HostStatus> current;
  std::string expanded = fileSystem_.expand(pattern, &current);
  if (endsAtSeparator(expanded)) expanded += "*.*";
  const std::string_view last = lastComponent(expanded);
  const auto first = static_cast<std::ptrdiff_t>(matches_.size());
  if (const DirectoryView* view = fileSystem_.directory(directoryPart(expanded), current)) {
    const auto matches = [&](const DosEntry& entry) {
      return entry.regularFile && entry.hostName.front() != '.' && matchesDosPattern(last, entry.dosName);
    };
    std::size_t count = 0;
    for (const DosEntry& entry : view->entries()) {
      if (matches(entry)) ++count;
    }
    matches_.reserve(matches_.size() + count);
    for (const DosEntry& entry : view->entries()) {
      if (matches(entry)) matches_.push_back({prefix, DosName(entry.dosName)});
    }
  }
  std::sort(matches_.begin() + first, matches_.end(),
            [](const Match& a, const Match& b) { return a.name < b.name; });
}

Text DirectorySearch::findFirstMatch(std::string_view pattern) {
  prefixes_ = {""};
  std::vector<Match>().swap(matches_);
  addMatching(pattern, 0);
  next_ = 0;
  searchActive_ = true;
  return findNextMatch();
}

bool DirectorySearch::startHostNames(const std::vector<std::string_view>& hostNames) {
  std::vector<DosFileSystem::NamedHostEntry> named;
  for (const std::string_view name : hostNames) {
    auto entry = fileSystem_.dosPathOf(name);
    if (!entry) return false;
    named.push_back(std::move(*entry));
  }
  matches_.clear();
  prefixes_.clear();
  for (const auto& entry : named) {
    const auto prefix = static_cast<std::uint32_t>(prefixes_.size());
    if (!entry.directory) {
      prefixes_.push_back(entry.dosPath);
      matches_.push_back({prefix, DosName()});
      continue;
    }
    prefixes_.push_back(endsAtSeparator(entry.dosPath) ? entry.dosPath : entry.dosPath + "\\");
    addMatching(prefixes_.back() + "*.VOC", prefix);
  }
  next_ = 0;
  // Names that hold no voice file leave the run to its usage screen.
  searchActive_ = !matches_.empty();
  return searchActive_;
}

Text DirectorySearch::findNextMatch() {
  if (!searchActive_) raiseFailure(kIllegalFunctionCall);
  if (next_ == matches_.size()) {
    searchActive_ = false;
    matches_.clear();
    prefixes_.clear();
    return Text();
  }
  const Match& match = matches_[next_++];
  Text name = prefixes_[match.prefix];
  name += match.name.view();
  return name;
}

}  // namespace quentar
