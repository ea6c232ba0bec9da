#pragma once
// The end of a failed run: the report line, every file closed, the key
// prompt on a console, exit status 255.

#include <functional>

#include "console/console.h"
#include "failure/failure.h"
#include "files/file_table.h"

namespace quentar {

inline constexpr int kFailureExitStatus = 255;

// `restoreTerminal` puts back what the run changed on the terminal.
[[noreturn]] void reportFailure(const Failure& failure, Console& console, FileTable& files,
                                const std::function<void()>& restoreTerminal = {});

}  // namespace quentar
