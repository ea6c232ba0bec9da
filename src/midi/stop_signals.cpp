/*
 * Turns the signals that would end the process into a stored number and a readable pipe. The
 * constructor makes the pipe before it installs a handler; onStop then fills both, and the run
 * reads them through caught() and wakeFd() until it ends itself with dieBy. Crash signals take
 * another path: onCrash cleans up inside the handler and raises the signal again. The destructor
 * takes the handlers away before it closes the pipe they write to.
 */
#include "midi/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "midi/crash_cleanup.h"

namespace quentar::midi {
namespace {

// What the handler needs; the one state of the process that is not passed
// down, because a handler cannot be given it.
volatile std::sig_atomic_t caughtSignal = 0;
int wakePipe[2] = {-1, -1};

constexpr int kNamedStops[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                               SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

std::vector<int> stopSignals() {
  std::vector<int> all(std::begin(kNamedStops), std::end(kNamedStops));
  // The C library sets the bounds of the real-time range at run time, so these cannot stand in the
  // constant table.
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) all.push_back(s);
  return all;
}

void onStop(int signal) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  // The first signal wins: SIGINT followed by SIGTERM still ends the run as SIGINT.
  if (caughtSignal == 0) caughtSignal = signal;
  if (wakePipe[1] >= 0) {
    // The pipe does not block, so a full one cannot hang the handler; the lost byte does not
    // matter, since a full pipe is readable already.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
  }
  errno = saved;
}

void onCrash(int signal) {
  crashCleanup::run();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

bool ignoredAtStart(int signal) {
  struct sigaction old {};
  return ::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

}  // namespace

StopSignals::StopSignals() {
  if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  const std::vector<int> stops = stopSignals();
  struct sigaction stop {};
  stop.sa_handler = onStop;
  sigemptyset(&stop.sa_mask);
  for (const int s : stops) sigaddset(&stop.sa_mask, s);
  // No SA_RESTART: a wait that the signal interrupts returns at once.
  for (const int s : stops) {
    if (!ignoredAtStart(s)) ::sigaction(s, &stop, nullptr);
  }
  struct sigaction crash {};
  crash.sa_handler = onCrash;
  // With the signals blocked, the one onCrash raises stays pending and ends the process when the
  // handler returns.
  sigfillset(&crash.sa_mask);
  crash.sa_flags = static_cast<int>(SA_RESETHAND);
  for (const int s : kCrashes) ::sigaction(s, &crash, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

StopSignals::~StopSignals() {
  for (const int s : stopSignals()) {
    struct sigaction now {};
    // Signals ignored at the start never got onStop, and so stay ignored here.
    if (::sigaction(s, nullptr, &now) == 0 && now.sa_handler == onStop) ::signal(s, SIG_DFL);
  }
  for (const int s : kCrashes) ::signal(s, SIG_DFL);
  for (int& fd : wakePipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

const volatile std::sig_atomic_t& StopSignals::caught() const { return caughtSignal; }

int StopSignals::wakeFd() const { return wakePipe[0]; }

void StopSignals::dieBy(int signal) {
  ::signal(signal, SIG_DFL);
  // A blocked signal would stay pending and raise() would return, so it is unblocked first. If the
  // process still lives, the exit status follows the shell's custom: 130 for SIGINT, which is 2.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace quentar::midi
