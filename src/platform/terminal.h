#pragma once
// What the program needs of a terminal on standard input and output.

namespace quentar {

bool isTerminal(int fd);

// Empties the terminal's input queue, waits for one key without echoing it,
// and empties the queue again.
void waitForKeyPress(int fd);

}  // namespace quentar
