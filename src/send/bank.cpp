/*
 * Gives each file of a run its sample number, or a problem and no numbers at all. A first number
 * counts upward through the list; without one the headers' own numbers stand, and the first
 * repeated one ends the search.
 */
#include "send/bank.h"

#include <map>

#include "sds_messages/messages.h"

namespace quentar::send {

BankNumbers numberBank(const std::vector<BankFile>& files, std::optional<std::uint16_t> first) {
  BankNumbers out;
  if (first) {
    // With no files nothing is subtracted, so the sum does not fall below the first number. Three
    // files from 16382 end at 16384 and are refused.
    const std::size_t last = *first + files.size() - (files.empty() ? 0 : 1);
    if (last > sds_messages::kLargest14) {
      out.problem = "--sample " + std::to_string(*first) + " numbers the last of " +
                    std::to_string(files.size()) + " files " + std::to_string(last) + ", past 16383";
      return out;
    }
    for (std::size_t i = 0; i < files.size(); ++i)
      out.numbers.push_back(static_cast<std::uint16_t>(*first + i));
    return out;
  }
  std::map<std::uint16_t, const std::string*> taken;
  for (const BankFile& file : files) {
    // A file without a number gets a 0 to hold its place, and is left out of the search for
    // repeats.
    out.numbers.push_back(file.sample.value_or(0));
    if (!file.sample) continue;
    const auto [at, fresh] = taken.emplace(*file.sample, &file.name);
    if (!fresh) {
      out.problem = *at->second + " and " + file.name + " would both go to sample " +
                    std::to_string(*file.sample) +
                    " (the second replacing the first): give --sample N to send them as N, N+1, ...";
      out.numbers.clear();
      return out;
    }
  }
  return out;
}

}  // namespace quentar::send
