#include "terminal/terminal_owner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <map>

namespace quentar {
namespace {

constexpr int kKeyboard = 0;
constexpr int kScreen = 1;
constexpr int kControlling = 7;

termios cooked() {
  termios modes{};
  modes.c_lflag = ICANON | ECHO | ISIG;
  modes.c_cc[VMIN] = 1;
  return modes;
}

bool same(const termios& a, const termios& b) {
  return a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// The screen has set its scrolling area through the owner.
void setArea(TerminalOwner& owner, int bottom) {
  std::string bytes;
  owner.setScrollingArea(bottom, bytes);
}

// A terminal held in memory: the modes of each descriptor that is one, what
// was written, and the reads a test scripts.
class ScriptedTerminal : public TerminalDevice {
 public:
  std::map<int, termios> modesOf{{kKeyboard, cooked()}, {kScreen, cooked()}};
  std::string written;
  bool everyWriteWaited = true;
  bool someWriteWaited = false;
  std::function<long(int fd, char* buffer, int timeoutMs)> onRead = [](int, char*, int) { return 0L; };
  std::function<void()> onSetModes = [] {};
  int width = 80;
  int height = 25;
  bool hasControllingTerminal = false;
  std::size_t discardedAt = std::string::npos;  // how much was written when output was dropped

  bool isTerminal(int fd) override { return modesOf.count(fd) > 0; }
  bool modes(int fd, termios& modes) override {
    if (!modesOf.count(fd)) return false;
    modes = modesOf[fd];
    return true;
  }
  bool setModes(int fd, const termios& modes) override {
    onSetModes();
    modesOf[fd] = modes;
    return true;
  }
  void write(int, const char* bytes, std::size_t size, bool waits) override {
    written.append(bytes, size);
    everyWriteWaited = everyWriteWaited && waits;
    someWriteWaited = someWriteWaited || waits;
  }
  long read(int fd, char* buffer, std::size_t, int timeoutMs) override {
    return onRead(fd, buffer, timeoutMs);
  }
  void discardInput(int) override {}
  void discardOutput(int) override { discardedAt = written.size(); }
  bool windowSize(int, int& w, int& h) override {
    w = width;
    h = height;
    return true;
  }
  int openControllingTerminal() override {
    if (!hasControllingTerminal) return -1;
    modesOf[kControlling] = cooked();
    return kControlling;
  }
  void close(int) override {}
  bool foreground = true;
  bool inForeground(int) override { return foreground; }
};

TEST(TerminalOwner, TakesTheTerminalOverAndPutsItBack) {
  ScriptedTerminal terminal;
  terminal.onRead = [](int, char* buffer, int) {
    const std::string report = "x\x1b[7;12R";  // a key typed ahead, then the report
    report.copy(buffer, report.size());
    return static_cast<long>(report.size());
  };
  {
    TerminalOwner owner(terminal);
    const TerminalStart& start = owner.start(kKeyboard, kScreen, true);
    EXPECT_EQ(start.row, 7);
    EXPECT_EQ(start.column, 12);
    EXPECT_EQ(start.typedAhead, "x");
    EXPECT_EQ(terminal.modesOf[kKeyboard].c_lflag & (ICANON | ECHO), 0u);
    setArea(owner, 24);
    owner.restore();
    EXPECT_TRUE(same(terminal.modesOf[kKeyboard], cooked()));
    EXPECT_EQ(terminal.written,
              "\x1b[6n\x1b"
              "7\x1b[r\x1b"
              "8");
    terminal.modesOf[kKeyboard].c_lflag = 0;  // someone else's change: a second restore leaves it
    owner.restore();
    EXPECT_EQ(terminal.modesOf[kKeyboard].c_lflag, 0u);
  }
}

// A cursor report that comes after the query gave up is read at the end,
// in the run's modes, and never left for the shell.
TEST(TerminalOwner, ALateCursorReportIsReadAndDroppedAtTheEnd) {
  ScriptedTerminal terminal;
  bool ending = false;
  std::string left = "\x1b[3;4R";
  terminal.onRead = [&](int fd, char* buffer, int) {
    if (!ending) return 0L;  // the query gives up
    EXPECT_EQ(fd, kKeyboard);
    EXPECT_EQ(terminal.modesOf[kKeyboard].c_lflag & ICANON, 0u);
    const long n = static_cast<long>(left.copy(buffer, left.size()));
    left.clear();
    return n;
  };
  TerminalOwner owner(terminal);
  owner.start(kKeyboard, kScreen, true);
  ending = true;
  owner.restore();
  EXPECT_EQ(left, "");
  EXPECT_TRUE(same(terminal.modesOf[kKeyboard], cooked()));
}

// A signal's restore first drops the output the terminal has not taken.
TEST(TerminalOwner, ASignalsRestoreFirstDropsWhatTheTerminalHasNotTaken) {
  ScriptedTerminal terminal;
  terminal.onRead = [](int, char* buffer, int) {
    const std::string report = "\x1b[7;12R";
    report.copy(buffer, report.size());
    return static_cast<long>(report.size());
  };
  TerminalOwner owner(terminal);
  owner.start(kKeyboard, kScreen, true);
  setArea(owner, 24);
  const std::size_t before = terminal.written.size();
  owner.restoreForSignal();
  EXPECT_EQ(terminal.discardedAt, before);
  EXPECT_EQ(terminal.written[before], '\x18');
}

// A signal during the cursor query on the controlling terminal, with
// standard input redirected: the controlling terminal's modes come back.
TEST(TerminalOwner, ASignalDuringTheCursorQueryPutsTheControllingTerminalBack) {
  ScriptedTerminal terminal;
  terminal.modesOf.erase(kKeyboard);
  terminal.hasControllingTerminal = true;
  TerminalOwner owner(terminal);
  bool queried = false;
  terminal.onRead = [&](int fd, char*, int) {
    if (queried) return 0L;  // the late report looked for at the end
    EXPECT_EQ(fd, kControlling);
    EXPECT_EQ(terminal.modesOf[kControlling].c_lflag & ICANON, 0u);
    owner.restoreForSignal();
    queried = true;
    EXPECT_TRUE(same(terminal.modesOf[kControlling], cooked()));
    return 0L;
  };
  const TerminalStart& start = owner.start(kKeyboard, kScreen, true);
  EXPECT_TRUE(queried);
  EXPECT_EQ(start.row, 25);  // no report: the bottom row
  EXPECT_TRUE(same(terminal.modesOf[kControlling], cooked()));
}

// While the restore changes what the handlers read, their signals wait.
TEST(TerminalOwner, TheRestoreHoldsTheTerminalSignals) {
  ScriptedTerminal terminal;
  TerminalOwner owner(terminal);
  owner.start(kKeyboard, kScreen, true);
  std::vector<int> held;
  terminal.onSetModes = [&] {
    sigset_t mask;
    ::sigprocmask(SIG_BLOCK, nullptr, &mask);
    for (int signal : {SIGTSTP, SIGTERM, SIGHUP, SIGCONT, SIGWINCH}) {
      if (sigismember(&mask, signal)) held.push_back(signal);
    }
  };
  owner.restore();
  EXPECT_EQ(held, (std::vector<int>{SIGTSTP, SIGTERM, SIGHUP, SIGCONT, SIGWINCH}));
  // A stop that comes once the restore is done finds nothing to take back.
  owner.resumeAfterStop();
  EXPECT_TRUE(same(terminal.modesOf[kKeyboard], cooked()));
}

// An ending signal ignored when the run starts (nohup, a background job)
// stays ignored, the others are served, and a crash signal is served
// whatever it was.
TEST(TerminalOwner, AnEndingSignalIgnoredAtTheStartStaysIgnored) {
  const int signals[] = {SIGUSR1, SIGUSR2, SIGRTMIN + 3, SIGRTMIN + 4, SIGBUS};
  struct sigaction saved[std::size(signals)];
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    struct sigaction action {};
    action.sa_handler = i % 2 == 0 ? SIG_IGN : SIG_DFL;
    ::sigaction(signals[i], &action, &saved[i]);
  }
  const auto handlerOf = [](int signal) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
  };
  {
    ScriptedTerminal terminal;
    TerminalOwner owner(terminal);
    owner.cleanUpOnSignals({});
    EXPECT_EQ(handlerOf(SIGUSR1), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGRTMIN + 3), SIG_IGN);
    for (int served : {SIGUSR2, SIGRTMIN + 4, SIGBUS}) {
      EXPECT_NE(handlerOf(served), SIG_IGN) << served;
      EXPECT_NE(handlerOf(served), SIG_DFL) << served;
    }
  }
  for (std::size_t i = 0; i < std::size(signals); ++i) ::sigaction(signals[i], &saved[i], nullptr);
}

// What a signal that ends the run writes: never waiting, the cursor at the
// start of a line below the last thing drawn, the whole screen scrolling.
TEST(TerminalOwner, ASignalLeavesTheCursorBelowTheLastRowDrawn) {
  const struct {
    int row;
    int column;
    const char* written;
  } cases[] = {
      {24, 73,
       "\x18\x1b[24;73H\r\n\x1b"
       "7\x1b[r\x1b"
       "8"},
      {10, 1,
       "\x18\x1b[10;1H\x1b"
       "7\x1b[r\x1b"
       "8"},
      {0, 0,
       "\x18\x1b"
       "7\x1b[r\x1b"
       "8"},  // nothing drawn yet
  };
  for (const auto& c : cases) {
    ScriptedTerminal terminal;
    TerminalOwner owner(terminal);
    owner.start(kKeyboard, kScreen, true);
    setArea(owner, 24);
    owner.noteCursor(c.row, c.column);
    terminal.written.clear();
    terminal.everyWriteWaited = true;
    terminal.someWriteWaited = false;
    owner.restoreForSignal();
    EXPECT_EQ(terminal.written, c.written);
    EXPECT_FALSE(terminal.someWriteWaited);
    EXPECT_TRUE(same(terminal.modesOf[kKeyboard], cooked()));
  }
}

// After a stop and a continue, the modes in force before the stop come
// back: at the key prompt, the prompt's, which wait for a key.
TEST(TerminalOwner, TheKeyPromptWaitsAgainAfterAStop) {
  ScriptedTerminal terminal;
  TerminalOwner owner(terminal);
  owner.start(kKeyboard, kScreen, true);
  int reads = 0;
  terminal.onRead = [&](int, char* buffer, int timeoutMs) {
    if (++reads > 1) return 0L;  // nothing after the key
    EXPECT_EQ(timeoutMs, -1);  // the wait has no end but a key
    owner.restoreForSignal();
    EXPECT_TRUE(same(terminal.modesOf[kKeyboard], cooked()));
    owner.resumeAfterStop();
    const termios now = terminal.modesOf[kKeyboard];
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(now.c_cc[VMIN], 1);
    buffer[0] = 'k';
    return 1L;
  };
  owner.waitForKeyPress(kKeyboard);
  EXPECT_GE(reads, 2);
  // The run's modes again afterwards, until the restore.
  EXPECT_EQ(terminal.modesOf[kKeyboard].c_cc[VMIN], 0);
  owner.restore();
  EXPECT_TRUE(same(terminal.modesOf[kKeyboard], cooked()));
}

TEST(TerminalOwner, AResumeRedrawsAtTheSizeInForce) {
  ScriptedTerminal terminal;
  TerminalOwner owner(terminal);
  owner.start(kKeyboard, kScreen, true);
  setArea(owner, 24);
  int width = 0;
  int height = 0;
  EXPECT_FALSE(owner.takeResized(width, height));
  owner.restoreForSignal();
  terminal.width = 100;
  terminal.height = 30;
  terminal.written.clear();
  owner.resumeAfterStop();
  EXPECT_EQ(terminal.written, "\x1b[1;24r");
  EXPECT_EQ(terminal.modesOf[kKeyboard].c_lflag & ICANON, 0u);
  EXPECT_TRUE(owner.takeResumed());
  EXPECT_FALSE(owner.takeResumed());
  ASSERT_TRUE(owner.takeResized(width, height));
  EXPECT_EQ(width, 100);
  EXPECT_EQ(height, 30);
  owner.noteResize();  // SIGWINCH
  EXPECT_TRUE(owner.takeResized(width, height));
  EXPECT_FALSE(owner.takeResized(width, height));
}

// Continued only to end (a signal that ends the run waits), or continued in
// the background: nothing is drawn again, the terminal stays as the stop
// left it, and no later restore touches it.
TEST(TerminalOwner, AResumeToEndLeavesTheTerminalAsTheStopLeftIt) {
  for (const bool ending : {true, false}) {
    ScriptedTerminal terminal;
    TerminalOwner owner(terminal);
    owner.start(kKeyboard, kScreen, true);
    setArea(owner, 24);
    owner.restoreForSignal();
    const termios stopped = terminal.modesOf[kKeyboard];
    terminal.written.clear();
    terminal.foreground = ending;
    EXPECT_FALSE(owner.resumeAfterStop(ending));
    EXPECT_FALSE(owner.takeResumed());
    owner.restoreForSignal();
    owner.restore();
    EXPECT_EQ(terminal.written, "") << ending;
    EXPECT_TRUE(same(terminal.modesOf[kKeyboard], stopped));
  }
}

}  // namespace
}  // namespace quentar
