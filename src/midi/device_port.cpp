#include "midi/device_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
    termios saved{};
    std::optional<unsigned> savedSpeed;  // set where the speed was changed
    Clock::duration byteTime{};
  };
  explicit DevicePort(const Setup& setup) : s_(setup) {}
  ~DevicePort() override {
    if (s_.terminal) {
      // What is still queued may leave for a while, then it is dropped:
      // a stalled line must not hold the end (nor close) for ever.
      int queued = 0;
      const auto until = Clock::now() + std::chrono::milliseconds(500);
      while (::ioctl(s_.fd, TIOCOUTQ, &queued) == 0 && queued > 0 && Clock::now() < until) ::poll(nullptr, 0, 2);
      if (queued > 0) ::tcflush(s_.fd, TCOFLUSH);
      ::tcsetattr(s_.fd, TCSANOW, &s_.saved);
      if (s_.savedSpeed) setLineSpeed(s_.fd, *s_.savedSpeed);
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
    if (error == EIO || error == EPIPE || error == ENODEV || error == ENXIO) return {Status::hungUp, 0, error};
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

  PortResult writeAll(const std::uint8_t* bytes, std::size_t size, Clock::time_point deadline, bool hearStop) {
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

// "quentar-send: " is added by the caller.
std::string refusal(const std::string& name, const struct stat& status, const std::string& usage) {
  std::string text = name + " is " + kindOf(status.st_mode) + ", not a MIDI port";
  if (S_ISREG(status.st_mode)) text += " (the port comes first: " + usage + ")";
  return text;
}

}  // namespace

std::string kindOf(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISCHR(mode)) return "a character device";
  return "no device";
}

bool isPseudoTerminal(dev_t device) {
  const unsigned major = ::major(device);
  // UNIX98 slaves 136-143, masters 128-135, /dev/ptmx 5:2, BSD ptys 2 and 3.
  return (major >= 128 && major <= 143) || major == 2 || major == 3 || (major == 5 && ::minor(device) == 2);
}

bool isSoundDevice(dev_t device) { return ::major(device) == 116; }

PortOpening openMidiPort(const std::string& name, std::optional<unsigned> baud, int wakeFd,
                         const std::string& usage) {
  const PortPath where = portPath(name);
  if (!where.problem.empty()) return {nullptr, where.problem};
  // First only looked at: a file that is no device is never opened for
  // writing, nor a FIFO opened at all.
  const int probe = ::open(where.path.c_str(), O_PATH | O_CLOEXEC);
  if (probe < 0) return {nullptr, where.path + ": " + std::strerror(errno)};
  struct stat before {};
  const int statError = ::fstat(probe, &before) == 0 ? 0 : errno;
  ::close(probe);
  if (statError != 0) return {nullptr, where.path + ": " + std::strerror(statError)};
  if (!S_ISCHR(before.st_mode)) return {nullptr, refusal(name, before, usage)};

  const int fd = ::open(where.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {nullptr, where.path + ": " + std::strerror(errno)};
  struct stat status {};
  const bool terminal = ::isatty(fd) == 1;
  if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode) || status.st_rdev != before.st_rdev ||
      (!terminal && !isSoundDevice(status.st_rdev))) {
    ::close(fd);
    return {nullptr, refusal(name, status, usage)};
  }
  DevicePort::Setup setup;
  setup.fd = fd;
  setup.wakeFd = wakeFd;
  setup.byteTime = kMidiByteTime;
  if (terminal) {
    setup.terminal = ::tcgetattr(fd, &setup.saved) == 0;
    termios raw = setup.saved;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (setup.terminal) ::tcsetattr(fd, TCSANOW, &raw);
    const bool pty = isPseudoTerminal(status.st_rdev);
    // A pseudo-terminal has no line: its bytes leave at once.
    if (pty) setup.byteTime = Clock::duration::zero();
    if (baud || !pty) {
      const unsigned wanted = baud.value_or(kMidiBaud);
      const std::optional<unsigned> old = lineSpeed(fd);
      const bool set = setLineSpeed(fd, wanted);
      const std::optional<unsigned> now = lineSpeed(fd);
      // MIDI allows 1 % from its speed.
      if (!set || !now || *now * 100 < wanted * 99 || *now * 100 > wanted * 101) {
        if (setup.terminal) ::tcsetattr(fd, TCSANOW, &setup.saved);
        if (old) setLineSpeed(fd, *old);
        ::close(fd);
        std::string problem = name + " does not take " + std::to_string(wanted) + " baud";
        if (now) problem += " (it runs at " + std::to_string(*now) + ")";
        return {nullptr, problem};
      }
      setup.savedSpeed = old;
      if (!pty) setup.byteTime = std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(10'000'000) / *now);
    }
  }
  return {std::make_unique<DevicePort>(setup), ""};
}

}  // namespace quentar::midi
