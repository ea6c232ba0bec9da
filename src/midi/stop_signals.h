#pragma once
// The signals that stop a transfer: Ctrl-C (SIGINT), SIGTERM, SIGHUP and
// Ctrl-\ (SIGQUIT). The handler only notes the signal and makes a pipe
// readable, so that every wait on the port, which also watches the pipe,
// ends at once. The program then cleans up and dies by the same signal,
// so that a shell loop around it stops too.

#include <csignal>

namespace quentar::midi {

class StopSignals {
 public:
  // Installs the handlers (one set per process) and ignores SIGPIPE.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal that came, 0 while none has.
  const volatile std::sig_atomic_t& caught() const;
  // Readable once a stop signal has come; -1 where no pipe could be made.
  int wakeFd() const;

  // Ends the process by `signal` with its default action.
  [[noreturn]] static void dieBy(int signal);
};

}  // namespace quentar::midi
