/*
 * Orders two creation keys: birth times before inode numbers, with nanoseconds deciding only
 * between equal seconds.
 */
#include "dos/creation_order.h"

namespace quentar {

bool madeBefore(const CreationKey& a, const CreationKey& b) {
  if (a.hasBirth != b.hasBirth) return a.hasBirth;
  if (a.hasBirth) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.nanoseconds < b.nanoseconds;
  }
  return a.inode < b.inode;
}

}  // namespace quentar
