#pragma once
// A hash index of items kept elsewhere (in a vector, by position): the table
// holds only their positions and a few bits of their hashes, and the caller
// tells each item's hash and whether an item is the one looked for. Open
// addressing, at most two thirds full.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "dos/page_vector.h"

namespace quentar {

class IndexTable {
 public:
  // A slot holds eight bits of its item's hash beside the position, so that
  // a lookup compares (and reads) almost only the item it looks for; a
  // position past `taggedPositions` (at most 2^24 - 2) makes every slot
  // hold the position alone, as wide as it is.
  IndexTable() = default;
  explicit IndexTable(std::uint32_t taggedPositions) : taggedPositions_(taggedPositions) {}

  std::size_t size() const { return count_; }

  // Room for `count` items in all before the table grows; only while empty.
  void reserve(std::size_t count) {
    if (count_ == 0 && slots_.size() < count * 3 / 2 + 1) slots_.assign(count * 3 / 2 + 1, 0);
  }

  // The position of the item of `hash` for which `matches(position)` holds.
  template <class Matches>
  std::optional<std::uint32_t> find(std::size_t hash, Matches matches) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint32_t tag = tagOf(hash);
    for (std::size_t at = start(hash);; at = next(at)) {
      const std::uint32_t slot = slots_[at];
      if (slot == 0) return std::nullopt;
      if (wide_) {
        if (matches(slot - 1)) return slot - 1;
      } else if ((slot & ~kPositionMask) == tag && matches((slot & kPositionMask) - 1)) {
        return (slot & kPositionMask) - 1;
      }
    }
  }

  // Adds the item at `position`, whose hash is `hash`; `hashOf(position)`
  // gives the hash of any item added before, for growing the table.
  template <class HashOf>
  void insert(std::uint32_t position, std::size_t hash, HashOf hashOf) {
    const bool grow = (count_ + 1) * 3 > slots_.size() * 2;
    const bool widen = !wide_ && position >= taggedPositions_;
    if (grow || widen)
      rebuild(grow ? (slots_.empty() ? 16 : slots_.size() * 2) : slots_.size(), widen, hashOf);
    place(position, hash);
    highest_ = std::max(highest_, position);
    ++count_;
  }

 private:
  static constexpr std::uint32_t kPositionMask = 0x00FFFFFF;

  // The table need not be a power of two long: the hash's high bits pick
  // the first slot, its low bits are the tag.
  static std::uint32_t folded(std::size_t hash) {
    // The hash folded to 32 bits, whatever the width of size_t.
    const std::uint64_t wide = hash;
    return static_cast<std::uint32_t>(wide ^ (wide >> 32));
  }
  static std::uint32_t tagOf(std::size_t hash) { return (folded(hash) & 0xFF) << 24; }
  std::size_t start(std::size_t hash) const {
    return static_cast<std::size_t>((std::uint64_t{folded(hash)} * slots_.size()) >> 32);
  }
  std::size_t next(std::size_t at) const { return at + 1 == slots_.size() ? 0 : at + 1; }
  // The items again in a table of `size` slots, in the order of their
  // positions: the items are read in turn (in the slots' order they would
  // be read at random, a cache miss each in a large directory).
  template <class HashOf>
  void rebuild(std::size_t size, bool widen, HashOf hashOf) {
    PageVector<std::uint32_t> old(size, 0);
    old.swap(slots_);
    std::vector<std::uint64_t> present(count_ == 0 ? 0 : std::size_t{highest_} / 64 + 1, 0);
    for (const std::uint32_t slot : old) {
      if (slot == 0) continue;
      const std::uint32_t at = (wide_ ? slot : slot & kPositionMask) - 1;
      present[at / 64] |= std::uint64_t{1} << (at % 64);
    }
    wide_ = wide_ || widen;
    for (std::size_t word = 0; word < present.size(); ++word) {
      for (std::uint64_t bits = present[word]; bits != 0; bits &= bits - 1) {
        const auto at =
            static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        place(at, hashOf(at));
      }
    }
  }
  void place(std::uint32_t position, std::size_t hash) {
    std::size_t at = start(hash);
    while (slots_[at] != 0) at = next(at);
    slots_[at] = wide_ ? position + 1 : tagOf(hash) | (position + 1);
  }

  // Position + 1, below the tag unless `wide_`; 0 for an empty slot.
  PageVector<std::uint32_t> slots_;
  std::size_t count_ = 0;
  std::uint32_t taggedPositions_ = kPositionMask - 1;
  std::uint32_t highest_ = 0;  // the highest position added
  bool wide_ = false;
};

}  // namespace quentar
