#include "driver/directory_search.h"

#include <algorithm>

#include "dos/dos_names.h"
#include "dos/name_expansion.h"
#include "failure/failure.h"

namespace quentar {

void DirectorySearch::addMatching(std::string_view pattern) {
  // A pattern of the current directory's own is matched there without its
  // DOS names (naming it can take a listing of each parent); any other is
  // expanded whole.
  std::optional<DosFileSystem::CurrentSearch> inCurrent = fileSystem_.searchInCurrent(pattern);
  std::string expanded;
  const DirectoryView* view = nullptr;
  if (inCurrent) {
    expanded = std::move(inCurrent->lastComponent);
    view = inCurrent->view;
  } else {
    std::optional<HostStatus> current;
    expanded = fileSystem_.expand(pattern, &current);
    if (endsAtSeparator(expanded)) expanded += "*.*";
    view = fileSystem_.directory(directoryPart(expanded), current);
  }
  const std::string_view last = lastComponent(expanded);
  const auto first = static_cast<std::ptrdiff_t>(matches_.size());
  if (view) {
    const DosPattern wanted(last);
    const auto matches = [&](const DosEntry& entry) {
      return entry.regularFile && entry.hostName.front() != '.' && wanted.matches(entry.dosName);
    };
    // Counted first: the names take no more room than they need.
    std::size_t count = 0;
    for (const DosEntry& entry : view->entries()) {
      if (matches(entry)) ++count;
    }
    matches_.reserve(matches_.size() + count);
    for (const DosEntry& entry : view->entries()) {
      if (matches(entry)) matches_.emplace_back(entry.dosName);
    }
  }
  // A directory's entries come in the order of their host names, which is
  // often their DOS names' order already.
  if (!std::is_sorted(matches_.begin() + first, matches_.end()))
    std::sort(matches_.begin() + first, matches_.end());
}

Text DirectorySearch::findFirstMatch(std::string_view pattern) {
  prefixes_ = {{"", 0}};
  std::vector<DosName>().swap(matches_);
  addMatching(pattern);
  next_ = 0;
  prefix_ = 0;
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
    if (!entry.directory) {
      prefixes_.push_back({entry.dosPath, matches_.size()});
      matches_.emplace_back();
      continue;
    }
    prefixes_.push_back(
        {endsAtSeparator(entry.dosPath) ? entry.dosPath : entry.dosPath + "\\", matches_.size()});
    addMatching(prefixes_.back().text + "*.VOC");
  }
  next_ = 0;
  prefix_ = 0;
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
  while (prefix_ + 1 < prefixes_.size() && prefixes_[prefix_ + 1].first <= next_) ++prefix_;
  Text name = prefixes_[prefix_].text;
  name += matches_[next_++].view();
  return name;
}

}  // namespace quentar
