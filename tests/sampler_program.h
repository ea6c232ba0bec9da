#pragma once
// quentar-sampler serving on its own in a test's directory, its port read
// from its output; stopped (and so its --save and --log written) when the
// test asks or ends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

namespace quentar::testing {

class SamplerProgram {
 public:
  SamplerProgram(const TempDir& dir, const std::vector<std::string>& arguments) : dir_(dir) {
    using namespace std::chrono_literals;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = startProgram(QUENTAR_SAMPLER_EXECUTABLE, dir.path(), arguments, out[1], -1);
    ::close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (port.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{out[0], POLLIN, 0};
      if (::poll(&ready, 1, 100) != 1) continue;
      char buffer[256];
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      port.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (!port.empty()) port.pop_back();
  }
  SamplerProgram(const SamplerProgram&) = delete;
  SamplerProgram& operator=(const SamplerProgram&) = delete;
  ~SamplerProgram() { stop(); }

  // Ends it as Ctrl-C does, waiting until it has.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    rawStatusWithin(pid_);
    pid_ = -1;
  }
  // Waits until its --log (in the test's directory) holds `line`.
  bool logged(const std::string& log, const std::string& line) const {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (dir_.read(log).find(" " + line + "\n") != std::string::npos) return true;
      ::poll(nullptr, 0, 5);
    }
    return false;
  }

  std::string port;

 private:
  const TempDir& dir_;
  int pid_ = -1;
};

}  // namespace quentar::testing
