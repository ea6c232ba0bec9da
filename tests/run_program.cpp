#include "run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "temp_dir.h"

namespace quentar::testing {
namespace {

ProgramRun waitFor(pid_t child, const TempDir& files) {
  int raw = 0;
  if (::waitpid(child, &raw, 0) != child) throw std::runtime_error("waitpid failed");
  ProgramRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  run.output = files.read("stdout");
  return run;
}

int openOrDie(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) std::_Exit(120);
  return fd;
}

}  // namespace

ProgramRun runQuentar(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                      const std::optional<std::string>& input) {
  TempDir files("quentar-run-XXXXXX");
  if (input) files.write("stdin", *input);
  const std::string in = files / "stdin";
  const std::string out = files / "stdout";
  std::vector<std::string> argvStore{QUENTAR_EXECUTABLE};
  argvStore.insert(argvStore.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) std::_Exit(121);
    if (input) {
      ::dup2(openOrDie(in, O_RDONLY), STDIN_FILENO);
    } else {
      ::close(STDIN_FILENO);
    }
    ::dup2(openOrDie(out, O_WRONLY | O_CREAT | O_TRUNC), STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    std::_Exit(122);
  }
  return waitFor(child, files);
}

ProgramRun runChildFunction(void (*body)(void*), void* context) {
  TempDir files("quentar-child-XXXXXX");
  const std::string out = files / "stdout";
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(openOrDie("/dev/null", O_RDONLY), STDIN_FILENO);
    ::dup2(openOrDie(out, O_WRONLY | O_CREAT | O_TRUNC), STDOUT_FILENO);
    body(context);
    std::_Exit(0);
  }
  return waitFor(child, files);
}

}  // namespace quentar::testing
