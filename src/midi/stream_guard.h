#pragma once
// Descriptors 0 to 2 stay the standard streams: where one is closed, it is
// opened on /dev/null, so that no port or file opened later takes its
// number and receives what is meant for the user.

namespace quentar::midi {

// False where a closed one could not be filled.
bool guardStandardStreams();

}  // namespace quentar::midi
