#pragma once

namespace quentar {

// The failure number for a system error number met by a file operation.
int failureForErrno(int errorNumber, bool whileWriting);

}  // namespace quentar
