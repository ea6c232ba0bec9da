/*
 * Opens the host's MIDI devices and turns their non-blocking descriptors into the complete write
 * and the read with a deadline that MidiPort promises. openMidiPort maps the user's name to a
 * path, opens it and hands the descriptor to a DevicePort, which owns it from then on and closes
 * it when destroyed. Waiting for bytes or for room is done in poll. listMidiPorts stands apart: it
 * joins directory entries with card names and opens no device.
 */
#include "send/midi_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

namespace quentar::send {
namespace {

class DevicePort : public MidiPort {
 public:
  explicit DevicePort(int fd) : fd_(fd) {
    // A serial or pseudo-terminal device passes every byte as it is.
    if (::tcgetattr(fd_, &saved_) == 0) {
      termios raw = saved_;
      ::cfmakeraw(&raw);
      // With both at 0 a terminal read returns at once, with 0 bytes when nothing is there; the
      // waiting is left to poll.
      raw.c_cc[VMIN] = 0;
      raw.c_cc[VTIME] = 0;
      // Stays false for a device that is no terminal, so the destructor restores only settings
      // that were really replaced.
      terminal_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
  }
  ~DevicePort() override {
    if (terminal_) {
      ::tcdrain(fd_);
      ::tcsetattr(fd_, TCSANOW, &saved_);
    }
    ::close(fd_);
  }

  int write(const std::uint8_t* bytes, std::size_t size) override {
    while (size > 0) {
      const ssize_t n = ::write(fd_, bytes, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A full output buffer shows up as EAGAIN on this non-blocking descriptor; the wait for
        // room has no time limit.
        pollfd room{fd_, POLLOUT, 0};
        ::poll(&room, 1, -1);
        continue;
      }
      if (n < 0) return errno;
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
    return 0;
  }

  long read(std::uint8_t* into, std::size_t size, Clock::time_point deadline) override {
    for (;;) {
      int timeout = -1;
      if (deadline != Clock::time_point::max()) {
        // Rounded up, so 0.4 ms left waits 1 ms instead of ending before the deadline. A deadline
        // already past gives 0, which still picks up bytes that have arrived.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        timeout = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
      }
      pollfd ready{fd_, POLLIN, 0};
      const int got = ::poll(&ready, 1, timeout);
      if (got < 0) return errno == EINTR ? 0 : -errno;
      if (got == 0) return 0;
      if (ready.revents & (POLLERR | POLLNVAL)) return -EIO;
      const ssize_t n = ::read(fd_, into, size);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
      if (n < 0) return -errno;
      if (n == 0) {
        // A device that hung up (a pseudo-terminal's other side gone).
        if (ready.revents & POLLHUP) return -EIO;
        continue;
      }
      return static_cast<long>(n);
    }
  }

 private:
  int fd_;
  termios saved_{};
  bool terminal_ = false;
};

}  // namespace

void SteadyClock::sleepUntil(Clock::time_point when) { std::this_thread::sleep_until(when); }

std::string portPath(const std::string& name) {
  unsigned card = 0;
  unsigned device = 0;
  char end = 0;
  // A third conversion means trailing text: hw:1,0 gives 2 and becomes /dev/snd/midiC1D0, while
  // hw:1,0a gives 3 and is kept as a path.
  if (std::sscanf(name.c_str(), "hw:%u,%u%c", &card, &device, &end) == 2) {
    return "/dev/snd/midiC" + std::to_string(card) + "D" + std::to_string(device);
  }
  return name;
}

std::unique_ptr<MidiPort> openMidiPort(const std::string& name, int& error, std::string& path) {
  path = portPath(name);
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  error = 0;
  return std::make_unique<DevicePort>(fd);
}

std::vector<std::string> listMidiPorts(const std::string& deviceDirectory, const std::string& cardsFile) {
  // Card numbers and names: " 1 [Short          ]: Driver - Long name".
  std::map<unsigned, std::string> cards;
  std::ifstream in(cardsFile);
  for (std::string line; std::getline(in, line);) {
    unsigned number = 0;
    if (std::sscanf(line.c_str(), " %u [", &number) != 1) continue;
    const auto dash = line.find(" - ");
    cards[number] = dash == std::string::npos ? line.substr(line.find(':') + 1) : line.substr(dash + 3);
  }
  std::vector<std::pair<std::pair<unsigned, unsigned>, std::string>> ports;
  if (DIR* dir = ::opendir(deviceDirectory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      unsigned card = 0;
      unsigned device = 0;
      char end = 0;
      if (std::sscanf(entry->d_name, "midiC%uD%u%c", &card, &device, &end) != 2) continue;
      const std::string hw = "hw:" + std::to_string(card) + "," + std::to_string(device);
      ports.push_back({{card, device}, hw + "  " + deviceDirectory + "/" + entry->d_name + "  " + cards[card]});
    }
    ::closedir(dir);
  }
  // The numeric key puts hw:2,0 before hw:10,0, which sorting the text would reverse.
  std::sort(ports.begin(), ports.end());
  std::vector<std::string> out;
  for (auto& [key, line] : ports) out.push_back(std::move(line));
  return out;
}

}  // namespace quentar::send
