#pragma once
// A hash index of items kept elsewhere (in a vector, by position): the table
// holds only their positions, and the caller tells each item's hash and
// whether an item is the one looked for. Open addressing, at most two
// thirds full.

#include <cstdint>
#include <optional>
#include "dos/page_vector.h"

namespace quentar {

class IndexTable {
 public:
  std::size_t size() const { return count_; }

  // Room for `count` items in all before the table grows; only while empty.
  void reserve(std::size_t count) {
    if (count_ == 0 && slots_.size() < count * 3 / 2 + 1) slots_.assign(count * 3 / 2 + 1, 0);
  }

  // The position of the item of `hash` for which `matches(position)` holds.
  template <class Matches>
  std::optional<std::uint32_t> find(std::size_t hash, Matches matches) const {
    if (slots_.empty()) return std::nullopt;
    for (std::size_t at = start(hash);; at = next(at)) {
      const std::uint32_t slot = slots_[at];
      if (slot == 0) return std::nullopt;
      if (matches(slot - 1)) return slot - 1;
    }
  }

  // Adds the item at `position`, whose hash is `hash`; `hashOf(position)`
  // gives the hash of any item added before, for growing the table.
  template <class HashOf>
  void insert(std::uint32_t position, std::size_t hash, HashOf hashOf) {
    if ((count_ + 1) * 3 > slots_.size() * 2) {
      PageVector<std::uint32_t> old(slots_.empty() ? 16 : slots_.size() * 2, 0);
      old.swap(slots_);
      for (const std::uint32_t slot : old) {
        if (slot != 0) place(slot, hashOf(slot - 1));
      }
    }
    place(position + 1, hash);
    ++count_;
  }

 private:
  // The table need not be a power of two long: the hash's high bits pick
  // the first slot.
  std::size_t start(std::size_t hash) const {
    // The hash folded to 32 bits, whatever the width of size_t.
    const std::uint64_t wide = hash;
    const auto folded = static_cast<std::uint32_t>(wide ^ (wide >> 32));
    return static_cast<std::size_t>((std::uint64_t{folded} * slots_.size()) >> 32);
  }
  std::size_t next(std::size_t at) const { return at + 1 == slots_.size() ? 0 : at + 1; }
  void place(std::uint32_t slot, std::size_t hash) {
    std::size_t at = start(hash);
    while (slots_[at] != 0) at = next(at);
    slots_[at] = slot;
  }

  PageVector<std::uint32_t> slots_;  // position + 1; 0 for an empty slot
  std::size_t count_ = 0;
};

}  // namespace quentar
