#pragma once
// The look inside a sampler, as quentar-receive --contents prints it: a
// heading, one line for each sample that is there (its number, its name
// where told, words, bits, rate, loop type and points) and one line for
// each run of empty slots.

#include <cstdint>
#include <string>

#include "receive/receiver.h"

namespace quentar::receive {

std::string contentsHeading();
std::string contentsLine(std::uint16_t sample, const SlotContents& slot);
// Slots `first` to `last` empty: "4-127  empty".
std::string emptyRun(std::uint16_t first, std::uint16_t last);

}  // namespace quentar::receive
