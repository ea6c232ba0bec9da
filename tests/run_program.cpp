/*
 * Forks a child, sets up its directory and standard streams, then executes a built program there
 * or calls a function in it. The runQuentar overloads and runChildFunction wait for the child and
 * return its status with the output it left in a temporary directory. The start functions return
 * the pid at once, so their caller must reap it, through waitForExit or rawStatusWithin. Setup
 * that fails in the child ends it with a status from 120 to 123, which the parent sees as an
 * ordinary exit.
 */
#include "run_program.h"

#include <gtest/gtest.h>

#include <chrono>

#include <signal.h>

#include <poll.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "temp_dir.h"

namespace quentar::testing {
namespace {

// The files are read only after the child is reaped, when its output is complete. A child ended by
// SIGTERM (15) gives status 143.
ProgramRun waitFor(pid_t child, const TempDir& files) {
  int raw = 0;
  if (::waitpid(child, &raw, 0) != child) throw std::runtime_error("waitpid failed");
  ProgramRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  run.output = files.read("stdout");
  if (files.exists("stderr")) run.errors = files.read("stderr");
  return run;
}

// Called in the forked child only: _Exit skips the exit handlers and stdio buffers copied from the
// test process.
int openOrDie(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) std::_Exit(120);
  return fd;
}

}  // namespace

ProgramRun runQuentar(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                      const std::optional<std::string>& input) {
  RunOptions options;
  // Assigned even when nullopt, since RunOptions would otherwise supply its own 64 bytes of input.
  options.input = input;
  return runQuentar(directory, arguments, options);
}

namespace {

// The one fork and exec of the built program: in the child, the directory
// is changed, `prepare` sets the standard streams up, and nothing else of
// the test's own stays open.
pid_t spawn(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
            const std::function<void()>& prepare, const char* executable = QUENTAR_EXECUTABLE) {
  std::vector<std::string> argvStore{executable};
  argvStore.insert(argvStore.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Pointers are taken once argvStore is full, as growing it could move the strings they point
  // into.
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) std::_Exit(121);
    // Must come before closefrom: the descriptors it duplicates onto 0 to 2 are usually 3 or
    // above.
    prepare();
    ::closefrom(3);
    ::execv(argv[0], argv.data());
    // Reached only when execv fails.
    std::_Exit(122);
  }
  return child;
}

}  // namespace

ProgramRun runQuentar(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
  TempDir files("quentar-run-XXXXXX");
  if (options.input) files.write("stdin", *options.input);
  const std::string in = files / "stdin";
  const std::string out = files / "stdout";
  const std::string errors = files / "stderr";
  int pipeEnds[2] = {-1, -1};
  if (options.output == RunOptions::Output::brokenPipe && ::pipe(pipeEnds) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Closed before the fork, so the child inherits no reading end and its writes fail with SIGPIPE
  // or EPIPE.
  if (pipeEnds[0] >= 0) ::close(pipeEnds[0]);  // nobody reads: the pipe is broken

  const pid_t child = spawn(directory, arguments, [&] {
    if (options.input) {
      ::dup2(openOrDie(in, O_RDONLY), STDIN_FILENO);
    } else {
      ::close(STDIN_FILENO);
    }
    switch (options.output) {
      case RunOptions::Output::file:
        ::dup2(openOrDie(out, O_WRONLY | O_CREAT | O_TRUNC), STDOUT_FILENO);
        break;
      case RunOptions::Output::closed:
        ::close(STDOUT_FILENO);
        break;
      case RunOptions::Output::brokenPipe:
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        break;
      case RunOptions::Output::full:
        ::dup2(openOrDie("/dev/full", O_WRONLY), STDOUT_FILENO);
        break;
    }
    // Follows the switch because the shared case copies whatever standard output has become by
    // then.
    if (options.separateErrors) {
      ::dup2(openOrDie(errors, O_WRONLY | O_CREAT | O_TRUNC), STDERR_FILENO);
    } else {
      ::dup2(STDOUT_FILENO, STDERR_FILENO);
    }
    // The group goes first: once the user is no longer root, setgid would be refused. The output
    // files are already open by now.
    if (options.asPlainUser && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      std::_Exit(123);
    }
  });
  if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
  return waitFor(child, files);
}

int startQuentar(const std::filesystem::path& directory, const std::vector<std::string>& arguments, int input,
                 int output, const std::vector<std::string>& environment, bool ownProcessGroup) {
  return spawn(directory, arguments, [&] {
    if (ownProcessGroup) ::setpgid(0, 0);
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    for (const std::string& setting : environment) {
      // Splits at the first equals sign: "A=b=c" sets A to "b=c", and "A=" sets it empty rather
      // than unsetting it.
      const auto equals = setting.find('=');
      if (equals == std::string::npos) {
        ::unsetenv(setting.c_str());
      } else {
        ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
      }
    }
  });
}

int startProgram(const char* executable, const std::filesystem::path& directory,
                 const std::vector<std::string>& arguments, int output, int errors) {
  return spawn(
      directory, arguments,
      [&] {
        ::close(STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        if (errors >= 0)
          ::dup2(errors, STDERR_FILENO);
        else
          ::close(STDERR_FILENO);
      },
      executable);
}

int startSend(const std::filesystem::path& directory, const std::vector<std::string>& arguments, int output,
              int errors) {
  return startProgram(QUENTAR_SEND_EXECUTABLE, directory, arguments, output, errors);
}

// Blocks without a time limit, and throws if the pid was already reaped.
int waitForExit(int pid) {
  int raw = 0;
  if (::waitpid(pid, &raw, 0) != pid) throw std::runtime_error("waitpid failed");
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// Polls about every 10 ms. After a timeout the returned status is normally that of the SIGKILL,
// and the child is reaped here too.
int rawStatusWithin(int pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int raw = 0;
  while (::waitpid(pid, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "still running";
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &raw, 0);
      break;
    }
    ::poll(nullptr, 0, 10);
  }
  return raw;
}

// The fork copies memory, so `context` stays valid in the child, but changes made through it never
// reach the caller. Standard error is not captured.
ProgramRun runChildFunction(void (*body)(void*), void* context) {
  TempDir files("quentar-child-XXXXXX");
  const std::string out = files / "stdout";
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(openOrDie("/dev/null", O_RDONLY), STDIN_FILENO);
    ::dup2(openOrDie(out, O_WRONLY | O_CREAT | O_TRUNC), STDOUT_FILENO);
    body(context);
    // Stdio buffers are not flushed here, so `body` must flush what it prints through them.
    std::_Exit(0);
  }
  return waitFor(child, files);
}

}  // namespace quentar::testing
