#pragma once
// The signals that end a transfer: every one whose default action ends the
// process (Ctrl-C and Ctrl-\ among them, SIGTERM, SIGHUP, SIGUSR1,
// SIGALRM, SIGXCPU, the real-time signals...), but for those ignored when
// the program started (nohup, a shell's background job), which stay
// ignored. The handler only notes the signal and makes a pipe readable, so
// that every wait on the port, which also watches the pipe, ends at once;
// the program then cleans up and dies by the same signal, so that a shell
// loop around it stops too. A crash (a fault, an abort) puts the port and
// the temporary file right inside its handler and dies by its signal.
// SIGPIPE and SIGXFSZ are ignored: a write that fails says so itself.

#include <csignal>

namespace quentar::midi {

class StopSignals {
 public:
  // Installs the handlers (one set per process).
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // False where the wake pipe could not be made: the run cannot hear a stop.
  bool ready() const { return wakeFd() >= 0; }
  // The signal that came, 0 while none has.
  const volatile std::sig_atomic_t& caught() const;
  // Readable once a stop signal has come; -1 where no pipe could be made.
  int wakeFd() const;

  // Ends the process by `signal` with its default action.
  [[noreturn]] static void dieBy(int signal);
};

}  // namespace quentar::midi
