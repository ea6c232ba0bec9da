#pragma once
// The line quentar-send tells on standard error at the end of each file.

#include <string>

#include "send/sender.h"

namespace quentar::send {

// "BIRD.SDS: 139 packets sent, acknowledged, 0 resent, 5.7 s", or how the
// transfer ended early.
std::string summaryText(const std::string& name, const FileOutcome& outcome, bool openLoop);

}  // namespace quentar::send
