#pragma once
// The end of a failed run: the report line, every file closed, the key
// prompt on a console, exit status 255.

#include "console/console.h"
#include "failure/failure.h"
#include "files/file_table.h"

namespace quentar {

inline constexpr int kFailureExitStatus = 255;

[[noreturn]] void reportFailure(const Failure& failure, Console& console, FileTable& files);

}  // namespace quentar
