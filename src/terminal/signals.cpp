/*
 * Ignores four signals, so that an oversized or broken-pipe write fails with an error instead.
 */
#include "terminal/signals.h"

#include <csignal>
#include <initializer_list>

namespace quentar {

void ignoreRunSignals() {
  struct sigaction ignore {};
  sigemptyset(&ignore.sa_mask);
  ignore.sa_handler = SIG_IGN;
  for (int signal : {SIGINT, SIGQUIT, SIGXFSZ, SIGPIPE}) ::sigaction(signal, &ignore, nullptr);
}

}  // namespace quentar
