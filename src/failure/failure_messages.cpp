/*
 * Finds a failure's text by walking a small constant table from its start. The texts are string
 * literals, so the view handed out stays valid for the whole run. The table's length is written
 * out: a row beyond it does not compile, while a length too large leaves rows of number 0 with an
 * empty text.
 */
#include "failure/failure_messages.h"

#include <array>
#include <utility>

#include "failure/failure.h"

namespace quentar {
namespace {

// The one table of the failures' texts, by their numbers in failure.h.
constexpr std::array<std::pair<int, std::string_view>, 23> kFailureMessages{{
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kDivisionByZero, "Division by zero"},
    {kTypeMismatch, "Type mismatch"},
    {kOutOfStringSpace, "Out of string space"},
    {kDeviceTimeout, "Device timeout"},
    {kDeviceFault, "Device fault"},
    {kOutOfPaper, "Out of paper"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileAlreadyOpen, "File already open"},
    {kDeviceIoError, "Device I/O error"},
    {kDiskFull, "Disk full"},
    {kBadRecordNumber, "Bad record number"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
    {kUnprintableError, "Unprintable error"},
}};

}  // namespace

std::string_view failureMessage(int number) {
  for (const auto& [n, message] : kFailureMessages) {
    if (n == number) return message;
  }
  // Reached by a number without a row, such as 1; 255 finds the same words in its own row.
  return "Unprintable error";
}

}  // namespace quentar
