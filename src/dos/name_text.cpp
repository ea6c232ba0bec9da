#include "dos/name_text.h"

#include <algorithm>
#include <cstring>

#include "failure/failure.h"

namespace quentar {

namespace {
// Blocks grow from a small first one, for a small directory, to 64 KiB.
constexpr std::size_t kFirstBlock = 1024;
constexpr std::size_t kLargestBlock = 65536;
}  // namespace

NameRef NameText::add(std::string_view name) {
  // A name longer than a reference holds, or a block past the 65,536 that
  // its 16 bits number, would be found again as another name: the run ends
  // instead (out of memory: 4 GiB of names).
  if (name.size() > kLongest) raiseFailure(kOutOfMemory);
  // A place of 64 Ki would not fit the reference.
  if (blocks_.empty() || blockSize_ - used_ < name.size() || used_ == kLargestBlock) {
    if (blocks_.size() >= mostBlocks_) raiseFailure(kOutOfMemory);
    blockSize_ = blocks_.empty() ? kFirstBlock : std::min(blockSize_ * 2, kLargestBlock);
    while (blockSize_ < name.size()) blockSize_ *= 2;  // only a name longer than half a block
    blocks_.push_back(std::make_unique<char[]>(blockSize_));
    used_ = 0;
  }
  const auto offset = static_cast<std::uint32_t>(((blocks_.size() - 1) << 16) | used_);
  if (!name.empty()) std::memcpy(blocks_.back().get() + used_, name.data(), name.size());
  used_ += name.size();
  return {offset, static_cast<std::uint16_t>(name.size())};
}

}  // namespace quentar
