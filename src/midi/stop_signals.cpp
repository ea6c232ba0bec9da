#include "midi/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quentar::midi {
namespace {

// What the handler needs; the one state of the process that is not passed
// down, because a handler cannot be given it.
volatile std::sig_atomic_t caughtSignal = 0;
int wakePipe[2] = {-1, -1};

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void onStop(int signal) {
  const int saved = errno;
  if (caughtSignal == 0) caughtSignal = signal;
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

StopSignals::StopSignals() {
  if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  struct sigaction stop {};
  stop.sa_handler = onStop;
  sigemptyset(&stop.sa_mask);
  for (const int s : kStopSignals) sigaddset(&stop.sa_mask, s);
  // No SA_RESTART: a wait that the signal interrupts returns at once.
  for (const int s : kStopSignals) ::sigaction(s, &stop, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

StopSignals::~StopSignals() {
  for (const int s : kStopSignals) ::signal(s, SIG_DFL);
  for (int& fd : wakePipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

const volatile std::sig_atomic_t& StopSignals::caught() const { return caughtSignal; }

int StopSignals::wakeFd() const { return wakePipe[0]; }

void StopSignals::dieBy(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace quentar::midi
