#pragma once
// A failure ends the run. It is raised where it happens, carries its number
// and the place in the code that raised it, and is caught at the top only.

#include <cstdint>
#include <exception>

namespace quentar {

// The failure numbers of the message table. The program raises most of
// them; a few (printer and diskette errors, for instance) belong to
// operations it never performs and keep their messages for the table.
enum FailureNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNameOrNumber = 52,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kUnprintableError = 255,  // the text of every number not above
};

// Where a failure was raised: the offset of the raising call's return address
// from the start of the executable's image, as two 16-bit halves.
struct FailureLocation {
  std::uint16_t high = 0;
  std::uint16_t low = 0;
};

class Failure : public std::exception {
 public:
  Failure(int number, FailureLocation location) : number_(number), location_(location) {}
  int number() const { return number_; }
  FailureLocation location() const { return location_; }
  const char* what() const noexcept override;

 private:
  int number_;
  FailureLocation location_;
};

// Raises failure `number`; its location is the code just behind this call.
[[noreturn]] void raiseFailure(int number);

// Raises the failure for a system error number (see errno_failure.h).
[[noreturn]] void raiseSystemFailure(int errorNumber, bool whileWriting);

}  // namespace quentar
