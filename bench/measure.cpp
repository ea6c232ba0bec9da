// Runs a command and reports its wall time and peak resident memory, as a
// small parent whose own memory does not count in the child's.
//   measure REPORT STDIN STDOUT -- COMMAND ARGS...
// STDIN or STDOUT "-" keeps the descriptor as inherited.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
    std::fprintf(stderr, "usage: measure REPORT STDIN STDOUT -- COMMAND ARGS...\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (std::strcmp(argv[2], "-") != 0) ::dup2(::open(argv[2], O_RDONLY), 0);
    if (std::strcmp(argv[3], "-") != 0) ::dup2(::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ::execv(argv[5], argv + 5);
    std::_Exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::FILE* report = std::fopen(argv[1], "w");
  if (!report) return 1;
  std::fprintf(report, "%.6f %ld %d\n", seconds, usage.ru_maxrss,
               WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  std::fclose(report);
  return 0;
}
