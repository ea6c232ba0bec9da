#pragma once
// Runs the built quentar in a directory with its own standard input, and
// captures its standard output and exit status.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quentar::testing {

struct ProgramRun {
  int status = -1;  // exit status, or 128 + signal
  std::string output;
  std::string errors;  // standard error, where the run's options kept it apart
};

// `input` nullopt leaves standard input closed.
ProgramRun runQuentar(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                      const std::optional<std::string>& input = std::string(64, 'k'));

// Where a run's standard output goes, and who runs it.
struct RunOptions {
  std::optional<std::string> input = std::string(64, 'k');
  enum class Output { file, closed, brokenPipe, full } output = Output::file;  // full: /dev/full
  bool asPlainUser = false;  // as root: become the user nobody first
  bool separateErrors = false;  // standard error to a file of its own, else where standard output goes
};
ProgramRun runQuentar(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                      const RunOptions& options);

// Starts the built quentar in `directory` with `input` and `output` as its
// standard input and output (standard error goes to the output too).
// `environment` holds settings such as "TERM=dumb", or a bare name to unset.
// With `ownProcessGroup` the run is a job of its own that SIGTSTP can stop.
int startQuentar(const std::filesystem::path& directory, const std::vector<std::string>& arguments, int input,
                 int output, const std::vector<std::string>& environment = {}, bool ownProcessGroup = false);
// Starts the built quentar-send in `directory`, standard input closed, and
// standard error too where `errors` is -1.
int startSend(const std::filesystem::path& directory, const std::vector<std::string>& arguments, int output,
              int errors);
// Starts any of the built programs the same way.
int startProgram(const char* executable, const std::filesystem::path& directory,
                 const std::vector<std::string>& arguments, int output, int errors);
// Waits for a started run; its exit status, or 128 + signal.
int waitForExit(int pid);
// The raw wait status of `pid`, waited for up to `seconds`; past that the
// test fails and the child is killed.
int rawStatusWithin(int pid, double seconds = 60);

// Runs `body` in a child process with standard output captured.
template <typename Body>
ProgramRun runInChild(Body body);

ProgramRun runChildFunction(void (*body)(void*), void* context);

template <typename Body>
ProgramRun runInChild(Body body) {
  return runChildFunction([](void* b) { (*static_cast<Body*>(b))(); }, &body);
}

}  // namespace quentar::testing
