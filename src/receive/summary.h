#pragma once
// The line quentar-receive tells on standard error at the end of each sample.

#include <cstdint>
#include <string>

#include "receive/receiver.h"

namespace quentar::receive {

// "S00005.SDS: sample 5 received, 5557 words of 16 bits at 11111 Hz, 139
// packets, 0 asked again, 1.2 s", or what became of the sample.
std::string summaryText(const std::string& name, std::uint16_t sample, const SampleOutcome& outcome);

}  // namespace quentar::receive
