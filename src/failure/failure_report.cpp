/*
 * Joins a failure's message and location into the report line, which it returns without printing.
 */
#include "failure/failure_report.h"

#include "failure/failure_messages.h"

namespace quentar {
namespace {

// Its last blank and the first of " at address " make two.
constexpr std::string_view kModuleName = "QUENTAR ";

void appendHex4(std::string& out, std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  // Highest digit first, leading zeros kept: 0x0001 gives 0001.
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string failureReportText(int number, FailureLocation location) {
  std::string out = "\r\n";
  out += failureMessage(number);
  out += " in ";
  out += "module ";
  out += kModuleName;
  out += " at address ";
  appendHex4(out, location.high);
  out += ':';
  appendHex4(out, location.low);
  out += "\r\n";
  return out;
}

}  // namespace quentar
