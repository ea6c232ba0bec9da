// The benchmark's sampler: a pseudo-terminal pair stands in for the MIDI
// port, and this program, on its other side, acknowledges every message at
// once. It runs a sender on the port and tells how long the dump took and
// the sender's peak memory.
//   acking_sampler [--drop N] DUMP -- SENDER [ARGUMENTS...]   (PORT in ARGUMENTS is the port)
//   acking_sampler DUMP --floor                   (a minimal sender of its own)
// With --drop N, message N (0 the header) gets no reply: the sender must go
// on by itself after the packet's reply time.
// Prints: packets, seconds, milliseconds per packet, the sender's peak RSS in
// KiB, and the milliseconds from the dropped message's end to the next
// message's first byte (0 without --drop).

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The floor: writes each message and reads until its reply's end, nothing more.
int minimalSender(const char* port, const char* dump) {
  const int fd = ::open(port, O_RDWR | O_NOCTTY);
  const int in = ::open(dump, O_RDONLY);
  if (fd < 0 || in < 0) return 1;
  termios raw{};
  ::tcgetattr(fd, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(fd, TCSANOW, &raw);
  std::vector<char> message(127);
  for (std::size_t size = 21;; size = 127) {
    if (::read(in, message.data(), size) != static_cast<ssize_t>(size)) break;
    if (::write(fd, message.data(), size) != static_cast<ssize_t>(size)) return 1;
    char byte = 0;
    while (::read(fd, &byte, 1) == 1 && byte != '\xF7') {
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long drop = -1;
  if (argc > 2 && std::strcmp(argv[1], "--drop") == 0) {
    drop = std::strtol(argv[2], nullptr, 10);
    argv += 2;
    argc -= 2;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: acking_sampler DUMP -- SENDER [ARGUMENTS...] | acking_sampler DUMP --floor\n");
    return 2;
  }
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 1;
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  char name[256];
  ::ttyname_r(slave, name, sizeof name);
  const bool floor = std::strcmp(argv[2], "--floor") == 0;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    ::close(slave);
    if (floor) ::_exit(minimalSender(name, argv[1]));
    std::vector<std::string> store;
    for (int i = 3; i < argc; ++i) store.push_back(std::strcmp(argv[i], "PORT") == 0 ? name : argv[i]);
    std::vector<char*> arguments;
    for (auto& a : store) arguments.push_back(a.data());
    arguments.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::execv(arguments[0], arguments.data());
    ::_exit(127);
  }
  // The slave stays open here, so that the master reads nothing but what
  // the sender writes until the sender has ended.
  // Every message is acknowledged the moment its end arrives.
  long messages = 0;
  std::string pending;
  std::chrono::steady_clock::time_point droppedAt{};
  double gap = 0;
  char buffer[65536];
  int status = 0;
  rusage usage{};
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 1) != 1) {
      if (::wait4(child, &status, WNOHANG, &usage) == child) break;
      continue;
    }
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) continue;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\xF0' && messages == drop + 1 && drop >= 0 && gap == 0) {
        gap = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - droppedAt).count();
      }
      pending += buffer[i];
      if (buffer[i] != '\xF7') continue;
      if (messages == drop) {
        droppedAt = std::chrono::steady_clock::now();
        pending.clear();
        ++messages;
        continue;
      }
      const auto begin = pending.rfind('\xF0');
      const char number = begin != std::string::npos && pending.size() - begin == 127 ? pending[begin + 4] : 0;
      const char ack[] = {'\xF0', '\x7E', '\x00', '\x7F', number, '\xF7'};
      if (::write(master, ack, sizeof ack) != sizeof ack) return 1;
      pending.clear();
      ++messages;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long packets = messages - 1;
  std::printf("%ld %.4f %.4f %ld %.3f\n", packets, seconds,
              packets > 0 ? seconds / static_cast<double>(packets) * 1000 : 0.0, usage.ru_maxrss, gap);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
