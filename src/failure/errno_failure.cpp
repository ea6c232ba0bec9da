/*
 * Maps system error numbers to the program's failure numbers, several to one; a number without a
 * case counts as a device I/O error.
 */
#include "failure/errno_failure.h"

#include <cerrno>

#include "failure/failure.h"

namespace quentar {

int failureForErrno(int errorNumber, bool whileWriting) {
  switch (errorNumber) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      // Only a write can report a full disk; met in another operation, these errors become a
      // device I/O error.
      return whileWriting ? kDiskFull : kDeviceIoError;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
    case EDEADLK:
    case ENOLCK:
      return kPermissionDenied;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kPathFileAccessError;
    case ENOENT:
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return kDeviceIoError;
  }
}

}  // namespace quentar
