#pragma once
// A hash index of items kept elsewhere (in a vector, by position): the table
// holds only their positions, and the caller tells each item's hash and
// whether an item is the one looked for. Open addressing, at most half full.

#include <cstdint>
#include <optional>
#include <vector>

namespace quentar {

class IndexTable {
 public:
  std::size_t size() const { return count_; }

  // The position of the item of `hash` for which `matches(position)` holds.
  template <class Matches>
  std::optional<std::uint32_t> find(std::size_t hash, Matches matches) const {
    if (slots_.empty()) return std::nullopt;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const std::uint32_t slot = slots_[at];
      if (slot == 0) return std::nullopt;
      if (matches(slot - 1)) return slot - 1;
    }
  }

  // Adds the item at `position`, whose hash is `hash`; `hashOf(position)`
  // gives the hash of any item added before, for growing the table.
  template <class HashOf>
  void insert(std::uint32_t position, std::size_t hash, HashOf hashOf) {
    if ((count_ + 1) * 2 > slots_.size()) {
      std::vector<std::uint32_t> old(slots_.empty() ? 16 : slots_.size() * 2, 0);
      old.swap(slots_);
      for (const std::uint32_t slot : old) {
        if (slot != 0) place(slot, hashOf(slot - 1));
      }
    }
    place(position + 1, hash);
    ++count_;
  }

 private:
  void place(std::uint32_t slot, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }

  std::vector<std::uint32_t> slots_;  // position + 1; 0 for an empty slot
  std::size_t count_ = 0;
};

}  // namespace quentar
