#include "driver/directory_search.h"

#include <algorithm>

#include "failure/failure.h"
#include "dos/dos_names.h"
#include "dos/name_expansion.h"

namespace quentar {

Text DirectorySearch::findFirstMatch(std::string_view pattern) {
  std::optional<HostStatus> current;
  std::string expanded = fileSystem_.expand(pattern, &current);
  if (endsAtSeparator(expanded)) expanded += "*.*";
  const std::string_view last = lastComponent(expanded);
  matches_.clear();
  next_ = 0;
  if (const DirectoryView* view = fileSystem_.directory(directoryPart(expanded), current)) {
    for (const DosEntry& entry : view->entries()) {
      if (entry.regularFile && entry.hostName.front() != '.' &&
          matchesDosPattern(last, entry.dosName)) {
        matches_.push_back(entry.dosName);
      }
    }
  }
  std::sort(matches_.begin(), matches_.end());
  searchActive_ = true;
  return findNextMatch();
}

Text DirectorySearch::findNextMatch() {
  if (!searchActive_) raiseFailure(kIllegalFunctionCall);
  if (next_ == matches_.size()) {
    searchActive_ = false;
    matches_.clear();
    return Text();
  }
  return matches_[next_++];
}

}  // namespace quentar
