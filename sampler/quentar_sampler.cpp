// quentar-sampler: the project's simulated sampler on a pseudo-terminal,
// for trying quentar-send and quentar-receive without hardware (and for
// their tests and benchmark). It holds dumps in slots, takes the dumps sent
// to it and answers Dump Requests with the Sample Dump Standard's
// handshake. Its options and faults: kUsage below, and its manual page.
//
// Without a command it prints its port and serves until Ctrl-C. With one,
// it runs the command with the port in $PORT (and in place of an argument
// PORT), serves until the command ends, and ends as the command ended (its
// status, or death by its signal). Stopped itself, it ends the command
// first and dies by the signal that stopped it.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sampler/sampler_model.h"

namespace {

using namespace quentar::sampler;

volatile std::sig_atomic_t stopped = 0;
void onStop(int signal) { stopped = signal; }

constexpr const char* kUsage =
    "usage: quentar-sampler [--slot N=FILE]... [--channel N] [--fault NAME]... [--stats] [-- COMMAND...]\n"
    "       quentar-sampler --help | --version\n"
    "A sampler on a pseudo-terminal: it prints its port (or runs COMMAND with it in $PORT and in place\n"
    "of an argument PORT), keeps the dumps sent to it in slots by their sample numbers and sends a slot's\n"
    "dump when asked for it, with the Sample Dump Standard's handshake.\n"
    "  --slot N=FILE   slot N holds the dump file FILE\n"
    "  --channel N     answers on channel N (0 to 127; 0)\n"
    "  --stats         after COMMAND, prints its seconds and its peak memory in KiB\n"
    "  --fault NAME    how it misbehaves when it sends a dump (K: a packet, from 0):\n"
    "    open-loop       sends without waiting for replies\n"
    "    noise           mixes real-time bytes and other devices' messages in\n"
    "    nak-empty       refuses a request for an empty slot with NAK (else silence)\n"
    "    cancel-empty    ... with CANCEL\n"
    "    corrupt=K       sends packet K with a wrong checksum the first time\n"
    "    corrupt-always=K  ... every time\n"
    "    repeat=K        sends packet K once more after its ACK\n"
    "    repeat-always=K ... after every ACK, for ever\n"
    "    stop=K          falls silent before packet K\n"
    "    cancel=K        sends CANCEL in place of packet K\n"
    "    lose=K          never sends packet K (with open-loop)\n";

// Ends the process as `status` from waitpid says the command ended.
[[noreturn]] void endAs(int status) {
  if (WIFEXITED(status)) std::exit(WEXITSTATUS(status));
  const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGTERM;
  // The command's core, if any, is the command's; none of ours.
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);
}

// Ends the command: SIGTERM, then up to 5 s for it to go, then SIGKILL.
void endCommand(pid_t child) {
  ::kill(child, SIGTERM);
  for (int waited = 0; waited < 500; ++waited) {
    if (::waitpid(child, nullptr, WNOHANG) == child) return;
    ::poll(nullptr, 0, 10);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

bool fault(const std::string& text, Faults& faults) {
  const auto equals = text.find('=');
  const std::string name = text.substr(0, equals);
  const std::size_t k = equals == std::string::npos ? 0 : std::strtoul(text.c_str() + equals + 1, nullptr, 10);
  if (name == "open-loop") faults.openLoop = true;
  else if (name == "noise") faults.noise = true;
  else if (name == "nak-empty") faults.emptySlot = Faults::EmptySlot::nak;
  else if (name == "cancel-empty") faults.emptySlot = Faults::EmptySlot::cancel;
  else if (name == "corrupt") faults.corrupt.insert(k);
  else if (name == "corrupt-always") faults.corruptAlways.insert(k);
  else if (name == "repeat") faults.repeat.insert(k);
  else if (name == "repeat-always") faults.repeatAlways.insert(k);
  else if (name == "stop") faults.stopAt = k;
  else if (name == "cancel") faults.cancelAt = k;
  else if (name == "lose") faults.lose.insert(k);
  else return false;
  return true;
}

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::uint16_t, std::string>> slotFiles;
  Faults faults;
  unsigned channel = 0;
  bool stats = false;
  std::vector<std::string> command;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      command.assign(argv + i + 1, argv + argc);
      break;
    }
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("quentar-sampler %s\n", QUENTAR_VERSION);
      return 0;
    }
    if (a == "--stats") {
      stats = true;
    } else if (a == "--slot" && i + 1 < argc) {
      const std::string spec = argv[++i];
      const auto equals = spec.find('=');
      if (equals == std::string::npos) return usage();
      if (::access(spec.c_str() + equals + 1, R_OK) != 0) {
        std::fprintf(stderr, "quentar-sampler: cannot read %s\n", spec.c_str() + equals + 1);
        return 1;
      }
      slotFiles.emplace_back(static_cast<std::uint16_t>(std::strtoul(spec.c_str(), nullptr, 10)),
                             spec.substr(equals + 1));
    } else if (a == "--channel" && i + 1 < argc) {
      channel = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10)) & 0x7F;
    } else if (a == "--fault" && i + 1 < argc) {
      if (!fault(argv[++i], faults)) return usage();
    } else {
      return usage();
    }
  }

  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 1;
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  char name[256];
  if (::ttyname_r(slave, name, sizeof name) != 0) return 1;

  struct sigaction stop {};
  stop.sa_handler = onStop;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signal, &stop, nullptr);

  pid_t child = -1;
  const auto started = Clock::now();
  if (command.empty()) {
    std::printf("%s\n", name);
    std::fflush(stdout);
  } else {
    child = ::fork();
    if (child == 0) {
      ::setenv("PORT", name, 1);
      std::vector<char*> arguments;
      for (std::string& c : command) {
        if (c == "PORT") c = name;
        arguments.push_back(c.data());
      }
      arguments.push_back(nullptr);
      ::execvp(arguments[0], arguments.data());
      std::perror(arguments[0]);
      ::_exit(127);
    }
  }
  // Loaded after the command has started, so that the command's peak
  // memory owes nothing to the slots.
  SamplerModel model(static_cast<std::uint8_t>(channel), Clock::duration::zero());
  model.faults = faults;
  for (const auto& [slot, file] : slotFiles) {
    std::ifstream in(file, std::ios::binary);
    model.slots[slot] = Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int status = 0;
  rusage usage{};
  // The slave stays open here, so that the master reads nothing but what
  // the programs write, and no hang-up when one of them ends.
  while (!stopped) {
    const auto now = Clock::now();
    int timeout = child > 0 ? 20 : -1;
    if (const auto next = model.nextEvent()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
      timeout = static_cast<int>(std::max<long long>(0, std::min<long long>(left, timeout < 0 ? left : timeout)));
    }
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, timeout) == 1) {
      std::uint8_t bytes[4096];
      const ssize_t n = ::read(master, bytes, sizeof bytes);
      if (n > 0) model.hear(bytes, static_cast<std::size_t>(n), Clock::now());
    }
    const Bytes out = model.advance(Clock::now());
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(master, out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (child > 0 && ::wait4(child, &status, WNOHANG, &usage) == child) break;
  }
  if (stopped) {
    if (child > 0) endCommand(child);
    endAs(W_EXITCODE(0, stopped));
  }
  if (child > 0 && stats) {
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::fprintf(stderr, "%.4f %ld\n", seconds, usage.ru_maxrss);
  }
  if (child > 0) endAs(status);
  return 0;
}
