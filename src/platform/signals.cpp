/*
 * Makes the process ignore four signals that would otherwise end it.
 */
#include "platform/signals.h"

#include <csignal>
#include <initializer_list>

namespace quentar {

void ignoreRunSignals() {
  for (int signal : {SIGINT, SIGQUIT, SIGXFSZ, SIGPIPE}) std::signal(signal, SIG_IGN);
}

}  // namespace quentar
