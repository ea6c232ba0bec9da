#pragma once

namespace quentar {

// For the whole run: the break keys (Ctrl-C, Ctrl-\) never interrupt it, a
// file size limit behaves like a full disk, and a broken output pipe does
// not end it.
void ignoreRunSignals();

}  // namespace quentar
