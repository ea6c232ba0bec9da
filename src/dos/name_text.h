#pragma once
// Host names kept end to end in blocks that never move, each found again by
// a small reference: a directory of many entries holds its names in a few
// allocations, and a name once added stays where it is.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace quentar {

struct NameRef {
  std::uint32_t offset = 0;  // the block in the high 16 bits, the place in it below
  std::uint16_t size = 0;
};

class NameText {
 public:
  // The longest name kept: longer than any file system's.
  static constexpr std::size_t kLongest = 65535;
  // The most blocks a reference numbers.
  static constexpr std::size_t kMostBlocks = 65536;

  // `mostBlocks` (at most kMostBlocks) for tests of the limit.
  explicit NameText(std::size_t mostBlocks = kMostBlocks) : mostBlocks_(mostBlocks) {}

  // `name` is at most kLongest bytes; past that, or past 65,536 blocks
  // (4 GiB of names), the run fails with "Out of memory".
  NameRef add(std::string_view name);
  std::string_view operator[](NameRef ref) const {
    return {blocks_[ref.offset >> 16].get() + (ref.offset & 0xFFFF), ref.size};
  }

 private:
  std::size_t mostBlocks_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t blockSize_ = 0;
  std::size_t used_ = 0;
};

}  // namespace quentar
