#include "midi/device_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "midi/crash_cleanup.h"
#include "midi/port_kind.h"
#include "midi/port_names.h"
#include "midi/serial_speed.h"

namespace quentar::midi {
namespace {

using Status = PortResult::Status;

// Milliseconds for poll until `deadline`, rounded up.
int msUntil(Clock::time_point deadline) {
  if (deadline == Clock::time_point::max()) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

class DevicePort : public MidiPort {
 public:
  struct Setup {
    int fd = -1;
    int wakeFd = -1;
    bool terminal = false;
    SavedLine saved;  // a terminal's modes and speeds as found
    Clock::duration byteTime{};
  };
  explicit DevicePort(const Setup& setup) : s_(setup) {}
  ~DevicePort() override {
    if (s_.terminal) {
      // What is still queued may leave for a while, then it is dropped:
      // a stalled line must not hold the end (nor close) for ever.
      int queued = 0;
      const auto until = Clock::now() + std::chrono::milliseconds(500);
      while (::ioctl(s_.fd, TIOCOUTQ, &queued) == 0 && queued > 0 && Clock::now() < until)
        ::poll(nullptr, 0, 2);
      if (queued > 0) ::tcflush(s_.fd, TCOFLUSH);
      restoreLine(s_.fd, s_.saved);
      crashCleanup::releasePort();
    }
    ::close(s_.fd);
  }

  PortResult write(const std::uint8_t* bytes, std::size_t size, Clock::time_point deadline) override {
    return writeAll(bytes, size, deadline, true);
  }

  void offer(const std::uint8_t* bytes, std::size_t size, Clock::time_point deadline) override {
    writeAll(bytes, size, deadline, false);
  }

  PortResult read(std::uint8_t* into, std::size_t size, Clock::time_point deadline) override {
    for (;;) {
      const PortResult ready = wait(POLLIN, deadline, true);
      if (ready.status != Status::done) return ready;
      const ssize_t n = ::read(s_.fd, into, size);
      if (n > 0) return {Status::done, static_cast<std::size_t>(n), 0};
      if (n == 0) return {Status::hungUp, 0, 0};
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return failure(errno);
    }
  }

  Clock::duration byteTime() const override { return s_.byteTime; }

 private:
  static PortResult failure(int error) {
    // A pseudo-terminal whose other side closed, or an unplugged device.
    if (error == EIO || error == EPIPE || error == ENODEV || error == ENXIO)
      return {Status::hungUp, 0, error};
    return {Status::failed, 0, error};
  }

  // Until the port is ready for `events`, the deadline passes or (where
  // `hearStop`) the user stops the run.
  PortResult wait(short events, Clock::time_point deadline, bool hearStop) {
    for (;;) {
      pollfd fds[2] = {{s_.fd, events, 0}, {s_.wakeFd, POLLIN, 0}};
      const nfds_t count = hearStop && s_.wakeFd >= 0 ? 2 : 1;
      const int got = ::poll(fds, count, msUntil(deadline));
      // A signal: the wake pipe tells whether it was a stop.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return failure(errno);
      if (count == 2 && (fds[1].revents & POLLIN)) return {Status::stopped, 0, 0};
      if (got == 0) return {Status::timedOut, 0, 0};
      if (fds[0].revents & POLLNVAL) return {Status::failed, 0, EBADF};
      if (fds[0].revents & events) return {Status::done, 0, 0};
      if (fds[0].revents & (POLLHUP | POLLERR)) return {Status::hungUp, 0, 0};
      // Anything else the device tells is no byte to take: it failed.
      if (fds[0].revents != 0) return {Status::failed, 0, EIO};
    }
  }

  PortResult writeAll(const std::uint8_t* bytes, std::size_t size, Clock::time_point deadline,
                      bool hearStop) {
    while (size > 0) {
      const ssize_t n = ::write(s_.fd, bytes, size);
      if (n > 0) {
        bytes += n;
        size -= static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return failure(errno);
      const PortResult room = wait(POLLOUT, deadline, hearStop);
      if (room.status == Status::timedOut) return {Status::stalled, 0, 0};
      if (room.status != Status::done) return room;
    }
    return {};
  }

  Setup s_;
};

// Whether the line took raw mode as asked: no character changed or taken
// on the way in or out, 8 bits a byte, reads that never wait.
bool tookRawMode(const termios& asked, const termios& got) {
  constexpr tcflag_t inputChanges = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON;
  constexpr tcflag_t localModes = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
  return (got.c_iflag & inputChanges) == 0 && (got.c_oflag & OPOST) == 0 && (got.c_lflag & localModes) == 0 &&
         (got.c_cflag & (CSIZE | PARENB)) == (asked.c_cflag & (CSIZE | PARENB)) && got.c_cc[VMIN] == 0 &&
         got.c_cc[VTIME] == 0;
}

// The devices of the terminals this program runs in: its controlling
// terminal and each standard stream that is a terminal.
std::vector<dev_t> ownTerminals(const std::string& root) {
  std::vector<dev_t> own;
  if (const dev_t controlling = controllingTerminal(root)) own.push_back(controlling);
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat status {};
    if (::isatty(fd) == 1 && ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode))
      own.push_back(status.st_rdev);
  }
  return own;
}

// Sets up a terminal: raw mode, read back, and the speed asked for.
std::string setUpLine(const std::string& name, PortKind::Kind kind, std::optional<unsigned> baud,
                      DevicePort::Setup& setup) {
  const int fd = setup.fd;
  termios raw{};
  if (!saveLine(fd, setup.saved) || ::tcgetattr(fd, &raw) != 0)
    return name + ": its modes cannot be read: " + std::strerror(errno);
  const bool pty = kind == PortKind::Kind::pseudoTerminal;
  ::cfmakeraw(&raw);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  termios got{};
  if (::tcsetattr(fd, TCSANOW, &raw) != 0 || ::tcgetattr(fd, &got) != 0 || !tookRawMode(raw, got)) {
    return name + " does not take raw mode (every byte as it is); its modes are put back";
  }
  // A pseudo-terminal has no line of its own.
  setup.byteTime = pty ? Clock::duration::zero() : kMidiByteTime;
  if (!baud && pty) return "";
  const unsigned wanted = baud.value_or(kMidiBaud);
  const bool set = setLineSpeed(fd, wanted);
  const std::optional<unsigned> now = lineSpeed(fd);
  // MIDI allows 1 % from its speed.
  if (!set || !now || *now * 100ull < wanted * 99ull || *now * 100ull > wanted * 101ull) {
    std::string problem = name + " does not take " + std::to_string(wanted) + " baud";
    if (now) problem += " (it runs at " + std::to_string(*now) + ")";
    return problem;
  }
  if (!pty)
    setup.byteTime =
        std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(10'000'000) / *now);
  return "";
}

}  // namespace

PortOpening openMidiPort(const std::string& name, std::optional<unsigned> baud, int wakeFd,
                         const std::string& usage, const std::string& root) {
  const PortPath where = portPath(name);
  if (!where.problem.empty()) return {nullptr, where.problem};
  // First only looked at: what it is is decided on this handle, and the
  // port is then opened through it, so the name cannot be swapped between.
  const int probe = ::open(where.path.c_str(), O_PATH | O_CLOEXEC);
  if (probe < 0) return {nullptr, where.path + ": " + std::strerror(errno)};
  struct stat before {};
  struct statfs fileSystem {};
  if (::fstat(probe, &before) != 0 || ::fstatfs(probe, &fileSystem) != 0) {
    const int error = errno;
    ::close(probe);
    return {nullptr, where.path + ": " + std::strerror(error)};
  }
  constexpr long kDevptsMagic = 0x1cd1;
  const DeviceFacts facts{before.st_mode, before.st_rdev,
                          static_cast<long>(fileSystem.f_type) == kDevptsMagic};
  const PortKind kind = decidePort(name, facts, root, ownTerminals(root), usage);
  if (kind.kind == PortKind::Kind::refused) {
    ::close(probe);
    return {nullptr, kind.problem};
  }
  int fd =
      ::open(("/proc/self/fd/" + std::to_string(probe)).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) fd = ::open(where.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const int openError = errno;
  ::close(probe);
  if (fd < 0) return {nullptr, where.path + ": " + std::strerror(openError)};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode) || status.st_rdev != before.st_rdev ||
      (kind.terminal() && ::isatty(fd) != 1)) {
    ::close(fd);
    return {nullptr, name + " changed while it was opened; nothing was sent"};
  }
  DevicePort::Setup setup;
  setup.fd = fd;
  setup.wakeFd = wakeFd;
  setup.byteTime = kMidiByteTime;
  if (kind.terminal()) {
    if (const std::string problem = setUpLine(name, kind.kind, baud, setup); !problem.empty()) {
      restoreLine(fd, setup.saved);
      ::close(fd);
      return {nullptr, problem};
    }
    setup.terminal = true;
    crashCleanup::holdPort(fd, setup.saved);
  }
  return {std::make_unique<DevicePort>(setup), ""};
}

}  // namespace quentar::midi
