#pragma once
// A real terminal for tests: a tmux server of the test's own, one window of a
// fixed size, running a shell script in a directory.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quentar::testing {

class TmuxSession {
 public:
  static bool available();

  // Runs `script` with sh in `directory` on a terminal of width x height.
  TmuxSession(const std::filesystem::path& directory, const std::string& script, int width = 80,
              int height = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The screen's rows, trailing blanks removed.
  std::vector<std::string> screen() const;
  void sendKeys(const std::vector<std::string>& keys) const;
  // The window's new size, as a user dragging its edge would make it.
  void resize(int width, int height) const;
  // Waits until some row of the screen satisfies `seen`; false after `seconds`.
  bool waitForScreen(const std::function<bool(const std::vector<std::string>&)>& seen, double seconds) const;
  // The process id of the program named `name` that the pane's shell runs
  // now, or 0.
  int childPid(const std::string& name = "quentar") const;
  // Waits until the pane's shell runs `name`; false after `seconds`.
  bool waitForChild(const std::string& name, double seconds) const;
  // The path of the pane's terminal (/dev/pts/N).
  std::string paneTerminal() const;

 private:
  std::string tmux(const std::vector<std::string>& arguments) const;

  std::string socket_;
  std::filesystem::path config_;
};

// Waits up to `seconds` for a file to exist; true when it does.
bool waitForFile(const std::filesystem::path& path, double seconds);

}  // namespace quentar::testing
