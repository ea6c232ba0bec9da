#pragma once

namespace quentar {

// Gives a closed standard input, output or error the null device, so that a
// file the run opens can never take its descriptor and receive console bytes.
void ensureStandardStreams();

}  // namespace quentar
