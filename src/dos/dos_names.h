#pragma once
// 8.3 names: which host names are DOS names already, and the matching of
// "*" and "?" against a name (the aliases of the others: dos_aliases.h).

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "values/text.h"

namespace quentar {

// A DOS name of at most twelve characters ("MYSOUN~1.VOC"), held in place.
class DosName {
 public:
  static constexpr std::size_t kLongest = 12;

  DosName() = default;
  // A longer `name` keeps its first twelve characters.
  explicit DosName(std::string_view name)
      : size_(static_cast<std::uint8_t>(std::min(name.size(), kLongest))) {
    if (size_ != 0) std::memcpy(text_, name.data(), size_);
  }
  std::string_view view() const { return {text_, size_}; }
  bool empty() const { return size_ == 0; }

  // As their texts compare: the places past a name's end hold 00h, so the
  // twelve places in order, then the sizes, decide without a call.
  friend bool operator==(const DosName& a, const DosName& b) {
    return a.size_ == b.size_ && std::memcmp(a.text_, b.text_, kLongest) == 0;
  }
  friend std::strong_ordering operator<=>(const DosName& a, const DosName& b) {
    if (const auto first = orderKey8(a.text_) <=> orderKey8(b.text_); first != 0) return first;
    if (const auto rest = orderKey(a.text_ + 8, 4) <=> orderKey(b.text_ + 8, 4); rest != 0) return rest;
    return a.size_ <=> b.size_;
  }

 private:
  char text_[kLongest] = {};
  std::uint8_t size_ = 0;
};

// True when `name` is a valid 8.3 name as it stands (upper case is not checked).
bool isValidDosName(std::string_view name);

// DOS matching of one name against the last component of an expanded pattern:
// name and extension separately, "?" any character or none, "*" the rest.
bool matchesDosPattern(std::string_view pattern, std::string_view name);

// The same pattern for many names: laid out once.
class DosPattern {
 public:
  explicit DosPattern(std::string_view pattern);
  bool matches(std::string_view name) const;

 private:
  std::array<char, 11> padded_;
};

}  // namespace quentar
