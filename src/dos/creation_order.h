#pragma once
// When host entries were made, and their order: the order aliases are
// numbered in.

#include <cstdint>
#include <functional>

namespace quentar {

// When a host entry was made: the file system's birth time where it keeps
// one, otherwise its inode number.
struct CreationKey {
  bool hasBirth = false;
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  std::uint64_t inode = 0;
};
// Made before: birth times where both have one, otherwise inode numbers
// (an entry with a birth time counts as the older).
bool madeBefore(const CreationKey& a, const CreationKey& b);

// The creation key of the entry at a position. The naming asks it once for
// each entry whose order matters, before it orders them.
using CreationKeys = std::function<CreationKey(std::size_t)>;

// A creation key as one ordered value: birth times first, in their order
// (their seconds turned into unsigned numbers of the same order), then
// inode numbers. Equal keys are made at the same time.
struct Made {
  std::uint64_t first = 0;
  std::uint64_t rest = 0;  // nanoseconds, or the inode without a birth time

  explicit Made(const CreationKey& key)
      : first(key.hasBirth ? static_cast<std::uint64_t>(key.seconds) ^ (std::uint64_t{1} << 63) : UINT64_MAX),
        rest(key.hasBirth ? static_cast<std::uint64_t>(key.nanoseconds) : key.inode) {}
  friend bool operator<(const Made& a, const Made& b) {
    return a.first != b.first ? a.first < b.first : a.rest < b.rest;
  }
};

}  // namespace quentar
