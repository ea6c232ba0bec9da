#include "failure/failure_messages.h"

#include <array>
#include <utility>

namespace quentar {
namespace {

constexpr std::array<std::pair<int, std::string_view>, 23> kFailureMessages{{
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {255, "Unprintable error"},
}};

}  // namespace

std::string_view failureMessage(int number) {
  for (const auto& [n, message] : kFailureMessages) {
    if (n == number) return message;
  }
  return "Unprintable error";
}

}  // namespace quentar
