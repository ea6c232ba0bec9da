#pragma once
// The DOS name of one entry of a directory, named without naming the whole
// directory: only the entries that compete with it are named.

#include <cstddef>
#include <string>
#include <string_view>

#include "dos/creation_order.h"

namespace quentar {

// The host names of a directory, by position.
class HostNameList {
 public:
  virtual ~HostNameList() = default;
  virtual std::size_t size() const = 0;
  virtual std::string_view at(std::size_t i) const = 0;
};

// The DOS name that the naming of a fresh book gives hostNames[which],
// found with the creation keys of only the entries it competes with, each
// asked once.
std::string dosNameOf(const HostNameList& hostNames, std::size_t which, const CreationKeys& creationKeys);

}  // namespace quentar
