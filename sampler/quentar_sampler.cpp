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
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "sampler/sampler_model.h"
#include "sds_messages/extensions.h"

namespace {

using namespace quentar::sampler;
using quentar::sds_messages::Reply;

volatile std::sig_atomic_t stopped = 0;
void onStop(int signal) { stopped = signal; }

constexpr const char* kUsage =
    "usage: quentar-sampler [--slot N=FILE]... [--name N=TEXT]... [--channel N] [--fault NAME]...\n"
    "                       [--save DIR] [--log FILE]\n"
    "                       [--stats] [-- COMMAND...]\n"
    "       quentar-sampler --help | --version\n"
    "A sampler on a pseudo-terminal: it prints its port (or runs COMMAND with it in $PORT and in place\n"
    "of an argument PORT), keeps the dumps sent to it in slots by their sample numbers and sends a slot's\n"
    "dump when asked for it, with the Sample Dump Standard's handshake.\n"
    "  --slot N=FILE   slot N holds the dump file FILE (its name and loops too)\n"
    "  --name N=TEXT   slot N's sample is named TEXT\n"
    "  --channel N     answers on channel N (0 to 127; 0)\n"
    "  --save DIR      when it ends, writes each dump it was sent to DIR/SNNNNN.SDS (never over a file)\n"
    "  --log FILE      writes a line for each whole message it hears and sends, with its time (a new file)\n"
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
    "    lose=K          never sends packet K (with open-loop)\n"
    "  and when it is sent a dump (M: a message of it, 0 the header, K + 1 packet K):\n"
    "    silent          listens without answering\n"
    "    silent-from=M   ... from message M on\n"
    "    nak=M           refuses message M with NAK once (repeatable: once more)\n"
    "    nak-always=M    ... every time\n"
    "    wait=M[:MS]     answers message M with WAIT, then ACK after MS milliseconds (without: never)\n"
    "    answer-cancel=M answers message M with CANCEL, and drops the dump\n"
    "    no-reply=M      keeps message M but never answers it\n"
    "    ack-cancel=M    answers message M with ACK and CANCEL in one write\n"
    "    late=MS         sends every reply MS milliseconds late\n"
    "  and for names and loops:\n"
    "    no-extensions   neither answers their requests nor keeps them, as most samplers\n"
    "    nak-extensions  answers each name and loop sent to it with NAK\n"
    "    cancel-extensions ... with CANCEL\n";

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

// The number a reply to message M carries: 0 for the header.
std::uint8_t packetNumber(std::size_t message) {
  return static_cast<std::uint8_t>(message == 0 ? 0 : (message - 1) % 128);
}

// A count or index as the options give it: digits only.
bool number(const std::string& text, std::size_t& value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoul(text);
  return true;
}

bool fault(const std::string& text, Faults& faults) {
  const auto equals = text.find('=');
  const std::string name = text.substr(0, equals);
  std::string argument = equals == std::string::npos ? "" : text.substr(equals + 1);
  // wait=M:MS: the ACK after MS milliseconds.
  std::optional<Clock::duration> then;
  if (const auto colon = argument.find(':'); name == "wait" && colon != std::string::npos) {
    std::size_t ms = 0;
    if (!number(argument.substr(colon + 1), ms)) return false;
    then = std::chrono::milliseconds(ms);
    argument.resize(colon);
  }
  const bool flag = name == "open-loop" || name == "noise" || name == "nak-empty" || name == "cancel-empty" ||
                    name == "silent" || name == "no-extensions" || name == "nak-extensions" ||
                    name == "cancel-extensions";
  std::size_t k = 0;
  if (flag ? equals != std::string::npos : !number(argument, k)) return false;
  ReplyFaults& replies = faults.replies;
  if (name == "open-loop")
    faults.openLoop = true;
  else if (name == "noise")
    faults.noise = true;
  else if (name == "nak-empty")
    faults.emptySlot = Faults::EmptySlot::nak;
  else if (name == "cancel-empty")
    faults.emptySlot = Faults::EmptySlot::cancel;
  else if (name == "corrupt")
    faults.corrupt.insert(k);
  else if (name == "corrupt-always")
    faults.corruptAlways.insert(k);
  else if (name == "repeat")
    faults.repeat.insert(k);
  else if (name == "repeat-always")
    faults.repeatAlways.insert(k);
  else if (name == "stop")
    faults.stopAt = k;
  else if (name == "cancel")
    faults.cancelAt = k;
  else if (name == "lose")
    faults.lose.insert(k);
  else if (name == "no-extensions")
    faults.noExtensions = true;
  else if (name == "nak-extensions")
    faults.extensionReply = Reply::nak;
  else if (name == "cancel-extensions")
    faults.extensionReply = Reply::cancel;
  else if (name == "silent")
    replies.silentFrom = 0;
  else if (name == "silent-from")
    replies.silentFrom = k;
  else if (name == "nak")
    ++replies.nak[k];
  else if (name == "nak-always")
    replies.nak[k] = std::numeric_limits<int>::max();
  else if (name == "wait")
    replies.wait[k] = then;
  else if (name == "answer-cancel")
    replies.cancelAt = k;
  else if (name == "no-reply")
    replies.lost.insert(k);
  else if (name == "ack-cancel")
    replies.extra.emplace(k, ReplyFaults::Extra{{}, Reply::cancel, packetNumber(k)});
  else if (name == "late")
    replies.after = std::chrono::milliseconds(k);
  else
    return false;
  return true;
}

// --log: one line a whole message, each way, with its time from the start:
// "0.041730 in packet 0", "0.041802 out ack 0".
class MessageLog {
 public:
  MessageLog(int fd, Clock::time_point start) : fd_(fd), start_(start) {}
  void note(const char* way, quentar::sds_messages::MessageScanner& scanner, const std::uint8_t* bytes,
            std::size_t size, Clock::time_point at) {
    for (std::size_t i = 0; i < size; ++i) {
      if (const auto message = scanner.take(bytes[i])) line(way, *message, at);
    }
  }
  bool failed() const { return failed_; }
  quentar::sds_messages::MessageScanner in, out;

 private:
  void line(const char* way, std::span<const std::uint8_t> m, Clock::time_point at) {
    namespace sm = quentar::sds_messages;
    char what[64];
    const std::uint8_t kind = m.size() > 4 && m[1] == sm::kNonRealTime ? m[3] : 0;
    const char* reply = kind == 0x7F   ? "ack"
                        : kind == 0x7E ? "nak"
                        : kind == 0x7D ? "cancel"
                        : kind == 0x7C ? "wait"
                                       : nullptr;
    if (kind == sm::kDumpHeader && m.size() == sm::kHeaderSize)
      std::snprintf(what, sizeof what, "header sample %u", sm::get14(&m[4]));
    else if (kind == sm::kDataPacket && m.size() == sm::kPacketSize)
      std::snprintf(what, sizeof what, "packet %u", m[4]);
    else if (kind == sm::kDumpRequest && m.size() == sm::kRequestSize)
      std::snprintf(what, sizeof what, "request %u", sm::get14(&m[4]));
    else if (reply && m.size() == sm::kReplySize)
      std::snprintf(what, sizeof what, "%s %u", reply, m[4]);
    else if (const auto extension = sm::extensionKind(m, m[sm::kChannelAt]))
      std::snprintf(what, sizeof what, "%s %u",
                    *extension == sm::kNameMessage   ? "name"
                    : *extension == sm::kNameRequest ? "name request"
                    : *extension == sm::kLoopMessage ? "loop"
                                                     : "loop request",
                    sm::get14(&m[sm::kExtensionSampleAt]));
    else
      std::snprintf(what, sizeof what, "message of %zu bytes", m.size());
    char text[128];
    const int n = std::snprintf(text, sizeof text, "%.6f %s %s\n",
                                std::chrono::duration<double>(at - start_).count(), way, what);
    for (int done = 0; done < n && !failed_;) {
      const ssize_t w = ::write(fd_, text + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0)
        failed_ = true;
      else
        done += static_cast<int>(w);
    }
  }
  int fd_;
  Clock::time_point start_;
  bool failed_ = false;
};

// Writes all of `bytes` to `fd`; false on an error.
bool writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// --save: each dump it was sent, as SNNNNN.SDS in the directory, never over
// a file that is there. False when one could not be saved.
bool saveReceived(int directory, const char* shown, const SamplerModel& model) {
  bool saved = true;
  for (const std::uint16_t sample : model.received) {
    char name[16];
    std::snprintf(name, sizeof name, "S%05u.SDS", sample);
    const Bytes dump = model.file(sample);
    const int fd = ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    const bool done = fd >= 0 && writeAll(fd, dump.data(), dump.size());
    const int error = errno;
    if (fd >= 0 && ::close(fd) != 0 && done) {
      std::fprintf(stderr, "quentar-sampler: %s/%s: %s\n", shown, name, std::strerror(errno));
      saved = false;
    } else if (!done) {
      std::fprintf(stderr, "quentar-sampler: %s/%s: %s\n", shown, name,
                   error == EEXIST ? "a file of that name is there: not saved" : std::strerror(error));
      if (fd >= 0) ::unlinkat(directory, name, 0);
      saved = false;
    }
  }
  return saved;
}

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::uint16_t, std::string>> slotFiles;
  std::vector<std::pair<std::uint16_t, std::string>> slotNames;
  Faults faults;
  unsigned channel = 0;
  bool stats = false;
  const char* saveTo = nullptr;
  const char* logTo = nullptr;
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
    } else if (a == "--name" && i + 1 < argc) {
      const std::string spec = argv[++i];
      const auto equals = spec.find('=');
      std::size_t slot = 0;
      if (equals == std::string::npos || !number(spec.substr(0, equals), slot) || slot > 16383 ||
          spec.size() - equals - 1 > 127) {
        return usage();
      }
      slotNames.emplace_back(static_cast<std::uint16_t>(slot), spec.substr(equals + 1));
    } else if (a == "--save" && i + 1 < argc) {
      saveTo = argv[++i];
    } else if (a == "--log" && i + 1 < argc) {
      logTo = argv[++i];
    } else if (a == "--slot" && i + 1 < argc) {
      const std::string spec = argv[++i];
      const auto equals = spec.find('=');
      std::size_t slot = 0;
      if (equals == std::string::npos || !number(spec.substr(0, equals), slot) || slot > 16383)
        return usage();
      if (::access(spec.c_str() + equals + 1, R_OK) != 0) {
        std::fprintf(stderr, "quentar-sampler: cannot read %s\n", spec.c_str() + equals + 1);
        return 1;
      }
      slotFiles.emplace_back(static_cast<std::uint16_t>(slot), spec.substr(equals + 1));
    } else if (a == "--channel" && i + 1 < argc) {
      std::size_t n = 0;
      if (!number(argv[++i], n) || n > 127) return usage();
      channel = static_cast<unsigned>(n);
    } else if (a == "--fault" && i + 1 < argc) {
      if (!fault(argv[++i], faults)) return usage();
    } else {
      return usage();
    }
  }

  // Both decided before the command runs: a directory that is there, and
  // a log that is a new file.
  const int saveDirectory = saveTo ? ::open(saveTo, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (saveTo && saveDirectory < 0) {
    std::fprintf(stderr, "quentar-sampler: %s: %s\n", saveTo, std::strerror(errno));
    return 1;
  }
  const int logFd = logTo ? ::open(logTo, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644) : -1;
  if (logTo && logFd < 0) {
    std::fprintf(
        stderr, "quentar-sampler: %s: %s\n", logTo,
        errno == EEXIST ? "a file of that name is there; name a new one for the log" : std::strerror(errno));
    return 1;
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
  MessageLog log(logFd, started);
  model.faults = faults;
  for (const auto& [slot, file] : slotFiles) {
    std::ifstream in(file, std::ios::binary);
    if (!model.load(slot, Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()))) {
      std::fprintf(stderr, "quentar-sampler: %s holds no dump header: slot %u left empty\n", file.c_str(),
                   slot);
    }
  }
  for (const auto& [slot, text] : slotNames)
    model.names[slot] = quentar::sds_messages::nameMessage(static_cast<std::uint8_t>(channel), slot, text);
  int status = 0;
  rusage usage{};
  // The slave stays open here, so that the master reads nothing but what
  // the programs write, and no hang-up when one of them ends.
  while (!stopped) {
    int timeout = child > 0 ? 20 : -1;
    if (const auto next = model.nextEvent()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
      timeout =
          static_cast<int>(std::max<long long>(0, std::min<long long>(left, timeout < 0 ? left : timeout)));
    }
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, timeout) == 1) {
      std::uint8_t bytes[4096];
      const ssize_t n = ::read(master, bytes, sizeof bytes);
      if (n > 0) {
        const auto at = Clock::now();
        model.hear(bytes, static_cast<std::size_t>(n), at);
        if (logFd >= 0) log.note("in", log.in, bytes, static_cast<std::size_t>(n), at);
      }
    }
    const auto now = Clock::now();
    const Bytes out = model.advance(now);
    if (logFd >= 0) log.note("out", log.out, out.data(), out.size(), now);
    writeAll(master, out.data(), out.size());
    if (child > 0 && ::wait4(child, &status, WNOHANG, &usage) == child) break;
  }
  const auto ended = Clock::now();
  if (stopped && child > 0) endCommand(child);
  // What the command wrote just before it ended may still be on its way
  // through the pseudo-terminal: heard until the port has been quiet a while.
  for (pollfd ready{master, POLLIN, 0}; !stopped && child > 0 && ::poll(&ready, 1, 50) == 1;) {
    std::uint8_t bytes[4096];
    const ssize_t n = ::read(master, bytes, sizeof bytes);
    if (n <= 0) break;
    const auto at = Clock::now();
    model.hear(bytes, static_cast<std::size_t>(n), at);
    if (logFd >= 0) log.note("in", log.in, bytes, static_cast<std::size_t>(n), at);
  }
  if (!stopped && child > 0 && stats) {
    const double seconds = std::chrono::duration<double>(ended - started).count();
    std::fprintf(stderr, "%.4f %ld\n", seconds, usage.ru_maxrss);
  }
  // What it was sent is kept however the run ended; a dump not saved or a
  // log not written makes a run that succeeded fail.
  bool kept = saveDirectory < 0 || saveReceived(saveDirectory, saveTo, model);
  if (logFd >= 0 && (log.failed() || ::close(logFd) != 0)) {
    std::fprintf(stderr, "quentar-sampler: %s: the log could not be written whole\n", logTo);
    kept = false;
  }
  if (stopped) endAs(W_EXITCODE(0, stopped));
  if (!kept && (child <= 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0))) status = W_EXITCODE(1, 0);
  endAs(status);
}
