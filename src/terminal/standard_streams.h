#pragma once

namespace quentar {

// Gives a closed standard input, output or error the null device, so that a
// file the run opens can never take its descriptor and receive console
// bytes. Where the null device cannot be opened, gives false: the run must
// end before it opens any file.
bool ensureStandardStreams(const char* nullDevice = "/dev/null");

// True when the two descriptors lead to one file (a terminal, a pipe, a file).
bool sameFile(int a, int b);

// True when what is written to `fd` is kept for later, with nobody waiting
// on it meanwhile: a regular file or the null device (no pipe, no terminal).
bool keptForLater(int fd);

}  // namespace quentar
