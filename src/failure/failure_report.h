#pragma once

#include <string>

#include "failure/failure.h"

namespace quentar {

// The report line of a failure, with the line end before and after it:
// CR LF, the message, " in module QUENTAR  at address HHHH:HHHH", CR LF.
std::string failureReportText(int number, FailureLocation location);

}  // namespace quentar
