#include "failure/failure.h"

#include <cstdint>

#include "failure/errno_failure.h"
#include "failure/failure_messages.h"

// The linker places this symbol at the first byte of the executable's image,
// which makes code offsets independent of where the image was loaded.
extern "C" const char __executable_start;

namespace quentar {
namespace {

FailureLocation locationOf(const void* returnAddress) {
  const auto offset =
      reinterpret_cast<std::uintptr_t>(returnAddress) - reinterpret_cast<std::uintptr_t>(&__executable_start);
  return {static_cast<std::uint16_t>((offset >> 16) & 0xFFFFu), static_cast<std::uint16_t>(offset & 0xFFFFu)};
}

}  // namespace

const char* Failure::what() const noexcept { return failureMessage(number_).data(); }

__attribute__((noinline)) void raiseFailure(int number) {
  throw Failure(number, locationOf(__builtin_extract_return_addr(__builtin_return_address(0))));
}

__attribute__((noinline)) void raiseSystemFailure(int errorNumber, bool whileWriting) {
  throw Failure(failureForErrno(errorNumber, whileWriting),
                locationOf(__builtin_extract_return_addr(__builtin_return_address(0))));
}

}  // namespace quentar
