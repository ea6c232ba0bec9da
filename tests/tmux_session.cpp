/*
 * Drives tmux through its command line: each operation builds a shell command, runs it with popen
 * and, where needed, parses the text it prints. The constructor starts a detached server under a
 * socket name of its own, and later calls reach that server by the same name until the destructor
 * kills it. Nothing is pushed back to the caller, so the wait functions poll every 20 milliseconds
 * until their deadline.
 */
#include "tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quentar::testing {
namespace {

std::string quoted(const std::string& s) {
  std::string out = "'";
  // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
  // escaped quote and reopens: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string capture(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  // The exit status is dropped; a command that fails without printing yields an empty string.
  return out;
}

}  // namespace

bool TmuxSession::available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::filesystem::path& directory, const std::string& script, int width,
                         int height) {
  static std::atomic<int> counter{0};
  // The process id separates test programs running at once, the counter the sessions within one
  // program.
  socket_ = "quentar-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  config_ = std::filesystem::temp_directory_path() / (socket_ + ".conf");
  // The temporary stream closes at the end of this statement, so the file is complete before tmux
  // reads it. A status line would take one of the window's rows.
  std::ofstream(config_) << "set -g status off\nset -g history-limit 0\n";
  // The sleep keeps the pane open after the script ends, so its last screen can still be captured.
  // The script is quoted here for the inner shell and again in tmux() for popen's shell.
  tmux({"new-session", "-d", "-x", std::to_string(width), "-y", std::to_string(height), "-c",
        directory.string(), "sh -c " + quoted(script + "\nsleep 600")});
}

TmuxSession::~TmuxSession() {
  tmux({"kill-server"});
  std::error_code ignored;
  std::filesystem::remove(config_, ignored);
}

std::string TmuxSession::tmux(const std::vector<std::string>& arguments) const {
  std::string command = "tmux -u -L " + socket_ + " -f " + quoted(config_.string());
  for (const auto& a : arguments) command += " " + quoted(a);
  return capture(command + " 2>/dev/null");
}

std::string TmuxSession::paneTerminal() const {
  std::string path = tmux({"display-message", "-p", "#{pane_tty}"});
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  return path;
}

std::vector<std::string> TmuxSession::screen() const {
  std::vector<std::string> rows;
  std::istringstream text(tmux({"capture-pane", "-p"}));
  for (std::string line; std::getline(text, line);) rows.push_back(line);
  return rows;
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) const {
  std::vector<std::string> arguments{"send-keys"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  tmux(arguments);
}

void TmuxSession::resize(int width, int height) const {
  tmux({"resize-window", "-x", std::to_string(width), "-y", std::to_string(height)});
}

bool TmuxSession::waitForScreen(const std::function<bool(const std::vector<std::string>&)>& seen,
                                double seconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (seen(screen())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look, for a change that came during the final sleep.
  return seen(screen());
}

int TmuxSession::childPid(const std::string& name) const {
  const std::string pane = tmux({"display-message", "-p", "#{pane_pid}"});
  const std::string children =
      capture("pgrep -P " + std::to_string(std::atoi(pane.c_str())) + " -x " + quoted(name));
  // pgrep prints nothing when no direct child of the pane's process has exactly this name, and
  // atoi turns that into 0; of several matches the first counts.
  return std::atoi(children.c_str());
}

bool TmuxSession::waitForChild(const std::string& name, double seconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (childPid(name) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool waitForFile(const std::filesystem::path& path, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::filesystem::exists(path);
}

}  // namespace quentar::testing
