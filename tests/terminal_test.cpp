// The program on a real terminal: tmux at 80 by 25, its screen compared as
// text, and the terminal's settings compared before and after the run.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "temp_dir.h"
#include "tmux_session.h"
#include "voc_builder.h"

namespace quentar {
namespace {

using testing::TmuxSession;
using testing::VocBuilder;
using Rows = std::vector<std::string>;

const Rows kBanner = {"QUENTAR - .VOC to MIDI sample dump converter, by the QUENTAR developers",
                      "1.0 02-Mar-93", ""};
const Rows kHeading = {"Blk Type                Bytes     Secs  SmplRate Pack      Other",
                       std::string(79, '-')};

Rows join(std::initializer_list<Rows> parts) {
  Rows out;
  for (const Rows& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The screen's 25 rows from the first rows given.
Rows screenOf(Rows rows) {
  rows.resize(25);
  return rows;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  // Runs quentar on the terminal after `before` (shell commands); the run's
  // status and the terminal settings around it land in hidden files.
  std::unique_ptr<TmuxSession> start(const std::string& arguments, const std::string& before = "",
                                     const std::string& after = "") {
    // The shell survives the break keys with a handler of its own, which the
    // program does not inherit.
    const std::string script = "trap : INT QUIT\n" + before +
                               "\nstty -g > .stty-before\n" QUENTAR_EXECUTABLE " " + arguments +
                               "\necho $? > .status-new; trap '' INT QUIT; stty -g > .stty-after; " + after +
                               "\nmv .status-new .status";
    return std::make_unique<TmuxSession>(dir.path(), script);
  }

  // Waits for the run to end; its exit status.
  int finished() {
    if (!testing::waitForFile(dir.path() / ".status", 20)) return -1;
    return std::stoi(dir.read(".status"));
  }

  // Eight voice files of the largest convertible block, and a FIFO .keys to
  // give the run its keys: it waits for each file's key, as long as the
  // test likes. Start the run with "'*' < .keys", then call openKeys().
  void writeLongRun() {
    const std::string big =
        VocBuilder().header().voice(131, 0, std::string(1310678, '\x7f')).terminator().bytes();
    for (char name = 'A'; name <= 'H'; ++name) dir.write(std::string(1, name) + ".VOC", big);
    ASSERT_EQ(::mkfifo((dir / ".keys").c_str(), 0600), 0);
  }
  // Opens the FIFO's writing end (once the shell opens its reading end).
  int openKeys() { return ::open((dir / ".keys").c_str(), O_WRONLY); }

  // A gate for the shell: `gateCommand()` in the script waits there until
  // `openGate()`, so that keys sent once `atGate()` are typed ahead of the
  // run (and after what the script did before), however long the test
  // takes to send them.
  std::string gateCommand() {
    EXPECT_EQ(::mkfifo((dir / ".gate").c_str(), 0600), 0);
    return ": > .at-gate; read go < .gate";
  }
  bool atGate() { return testing::waitForFile(dir.path() / ".at-gate", 20); }
  void openGate() {
    const int gate = ::open((dir / ".gate").c_str(), O_WRONLY);
    ASSERT_GE(gate, 0);
    ASSERT_EQ(::write(gate, "\n", 1), 1);
    ::close(gate);
  }

  void expectTerminalRestored() {
    EXPECT_FALSE(dir.read(".stty-before").empty());
    EXPECT_EQ(dir.read(".stty-after"), dir.read(".stty-before"));
  }

  testing::TempDir dir;
};

TEST_F(TerminalTest, TypicalConversion) {
  std::string samples(1000, '\x80');
  dir.write("BIRD.VOC", VocBuilder().header().voice(166, 0, samples).terminator().bytes());
  auto session = start("bird");
  ASSERT_EQ(finished(), 0);
  EXPECT_EQ(session->screen(),
            screenOf(join(
                {kBanner,
                 {"", "                              ------BIRD.VOC------", "", "Version:1.10",
                  "Offset to 1st data block: 26"},
                 kHeading,
                 {" 1  Voice Data              1,002   0.0 11,111   Raw 8-bit", "    ---> Converting...Done.",
                  " 2  Terminator                  0   0.0      0   N/A", "", ""}})));
  EXPECT_EQ(dir.read("BIRD.SDS").size(), 21u + 127u * 26u);
  expectTerminalRestored();
}

TEST_F(TerminalTest, RunStartedOnTheBottomRowKeepsThatRowOutOfScrolling) {
  dir.write("A.VOC", "");
  auto session = start("a", "printf 'top'; i=0; while [ $i -lt 24 ]; do echo; i=$((i+1)); done");
  ASSERT_EQ(finished(), 0);
  // Every output line scrolled rows 1 to 24; row 25, where the run started, is left alone.
  const Rows output = join({kBanner,
                            {"", "                                ------A.VOC------", "",
                             "Bogus header, not a .VOC file.", "", "", ""}});
  Rows expected(24 - output.size(), "");
  expected.insert(expected.end(), output.begin(), output.end());
  expected.push_back("");
  EXPECT_EQ(session->screen(), expected);
  expectTerminalRestored();
}

TEST_F(TerminalTest, TextBlockWithControlBytesAndAnEscapeSequence) {
  dir.write("T.VOC", VocBuilder().header().text("a\x1b[2J\x1b]0;x\x07|\x01\xb3\xe4\tZ").terminator().bytes());
  auto session = start("t");
  ASSERT_EQ(finished(), 0);
  const Rows screen = session->screen();
  ASSERT_GE(screen.size(), 13u);
  EXPECT_EQ(screen[0], kBanner[0]);  // nothing was cleared
  EXPECT_EQ(screen[11], "    a\xe2\x86\x90[2J\xe2\x86\x90]0;x|\xe2\x98\xba\xe2\x94\x82\xce\xa3      Z");
  EXPECT_EQ(screen[12], " 2  Terminator                  0   0.0      0   N/A");
  expectTerminalRestored();
}

// A terminal that cannot address its cursor gets the report as bytes, but a
// voice file's text still never reaches it raw: its bytes that are no
// console control show as on a drawn screen.
TEST_F(TerminalTest, TextBytesReachNoTerminalRawWhateverItsType) {
  dir.write("T.VOC", VocBuilder()
                         .header()
                         .text("a\x1b[2J\x1b]0;x\x07|\x01\xb3\x1b"
                               "c\xe4Z")
                         .terminator()
                         .bytes());
  for (const char* term : {"export TERM=dumb", "unset TERM", "export TERM="}) {
    SCOPED_TRACE(term);
    ::unlink((dir / ".status").c_str());
    auto session = start("t", term);
    ASSERT_EQ(finished(), 0);
    const Rows screen = session->screen();
    EXPECT_NE(std::find(screen.begin(), screen.end(), kBanner[0]), screen.end());  // nothing was cleared
    EXPECT_NE(std::find(screen.begin(), screen.end(),
                        "    a\xe2\x86\x90[2J\xe2\x86\x90]0;x|\xe2\x98\xba\xe2\x94\x82\xe2\x86\x90"
                        "c\xce\xa3Z"),
              screen.end())
        << ::testing::PrintToString(screen);
    expectTerminalRestored();
  }
}

TEST_F(TerminalTest, EscapeTypedAheadStopsAfterTheFirstFile) {
  dir.write("A.VOC", VocBuilder().header().marker(1).marker(2).terminator().bytes());
  dir.write("B.VOC", "");
  auto session = start("'*'", "stty -echo; " + gateCommand());
  ASSERT_TRUE(atGate());
  session->sendKeys({"Escape"});  // typed while the shell waits at its gate
  openGate();
  ASSERT_EQ(finished(), 0);
  EXPECT_EQ(
      session->screen(),
      screenOf(join({kBanner,
                     {"", "                                ------A.VOC------", "", "Version:1.10",
                      "Offset to 1st data block: 26"},
                     kHeading,
                     {" 1  Marker                      2   0.0      0   N/A       Marker=1", "", ""}})));
  expectTerminalRestored();
}

TEST_F(TerminalTest, KeysComeFromTheTerminalWhenOutputIsRedirected) {
  dir.write("A.VOC", "");
  dir.write("B.VOC", "");
  auto session = start("'*' > .out", "stty -echo; " + gateCommand());
  ASSERT_TRUE(atGate());
  // The terminal stays in line mode: its line arrives with Enter.
  session->sendKeys({"Escape", "Enter"});
  openGate();
  ASSERT_EQ(finished(), 0);
  EXPECT_EQ(dir.read(".out").find("B.VOC"), std::string::npos);
  EXPECT_NE(dir.read(".out").find("------A.VOC------\r\n"), std::string::npos);
  expectTerminalRestored();
}

TEST_F(TerminalTest, BreakKeysDoNotStopALongConversion) {
  writeLongRun();
  auto session = start("'*' < .keys");
  const int keys = openKeys();
  ASSERT_GE(keys, 0);
  ASSERT_TRUE(session->waitForChild("quentar", 20));
  // Break keys while the run waits for a file's key and while it converts.
  for (int file = 0; file < 8; ++file) {
    session->sendKeys({"C-c"});
    session->sendKeys({"C-\\"});
    ASSERT_EQ(::write(keys, "k", 1), 1);
    session->sendKeys({"C-c"});
    session->sendKeys({"C-\\"});
  }
  ::close(keys);
  ASSERT_EQ(finished(), 0);
  for (char name = 'A'; name <= 'H'; ++name) {
    EXPECT_EQ(std::filesystem::file_size(dir.path() / (std::string(1, name) + ".SDS")), 21u + 127u * 32767u);
  }
  expectTerminalRestored();
}

TEST_F(TerminalTest, FailureWaitsForAKeyOnTheTerminal) {
  auto session = start("'a;b'", "", "echo after the run");
  bool prompted = false;
  for (int i = 0; i < 1000 && !prompted; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const Rows screen = session->screen();
    prompted = screen.size() > 3 && screen[3] == "Hit any key to return to system";
  }
  ASSERT_TRUE(prompted);
  const Rows screen = session->screen();
  EXPECT_EQ(screen[0], "");
  EXPECT_EQ(screen[1].substr(0, 44), "Bad file name in module QUENTAR  at address ");
  EXPECT_EQ(screen[2], "");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".status"));  // still waiting
  // A key, typed again while the terminal is in the prompt's modes (the
  // break keys off): keys typed before the prompt takes them are dropped.
  const int pane = ::open(session->paneTerminal().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(pane, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(dir.path() / ".status") && std::chrono::steady_clock::now() < deadline) {
    termios modes{};
    if (::tcgetattr(pane, &modes) == 0 && (modes.c_lflag & ISIG) == 0) session->sendKeys({"x"});
    ::poll(nullptr, 0, 100);
  }
  ::close(pane);
  EXPECT_EQ(finished(), 255);
  // The terminal's cursor stays below the report.
  EXPECT_EQ(session->screen()[4], "after the run");
  expectTerminalRestored();
}

TEST_F(TerminalTest, TerminalRestoredAfterSigterm) {
  writeLongRun();
  auto session = start("'*' < .keys");
  const int keys = openKeys();
  ASSERT_GE(keys, 0);
  ASSERT_TRUE(session->waitForChild("quentar", 20));
  const int pid = session->childPid();
  ASSERT_EQ(::write(keys, "k", 1), 1);  // one file converts; the run waits at the next
  ASSERT_TRUE(session->waitForScreen(
      [](const Rows& rows) {
        return std::find(rows.begin(), rows.end(), "    ---> Converting...Done.") != rows.end();
      },
      30));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(finished(), 128 + SIGTERM);
  ::close(keys);
  EXPECT_TRUE(dir.exists("A.SDS"));
  expectTerminalRestored();
}

// Ctrl-Z in an interactive shell, then `kill %1`: the run ends by SIGTERM
// at once, never stopped again for drawing from the background, and the
// terminal is as the stop left it.
TEST_F(TerminalTest, ASuspendedRunKilledFromItsShellEnds) {
  if (std::system("command -v bash > /dev/null") != 0) GTEST_SKIP() << "bash is not installed";
  VocBuilder many;
  many.header();
  for (int i = 0; i < 200000; ++i) many.marker(static_cast<std::int16_t>(i));
  dir.write("A.VOC", many.terminator().bytes());
  TmuxSession session(dir.path(), "PS1='$ ' exec bash --norc --noprofile -i");
  session.sendKeys({"stty -g > .stty-before; " QUENTAR_EXECUTABLE " a", "Enter"});
  ASSERT_TRUE(session.waitForChild("quentar", 20));
  const int pid = session.childPid();
  ASSERT_TRUE(session.waitForScreen(
      [](const Rows& rows) {
        return std::any_of(rows.begin(), rows.end(),
                           [](const std::string& r) { return r.find("Marker=") != std::string::npos; });
      },
      30));
  session.sendKeys({"C-z"});
  ASSERT_TRUE(session.waitForScreen(
      [](const Rows& rows) {
        return std::any_of(rows.begin(), rows.end(),
                           [](const std::string& r) { return r.find("Stopped") != std::string::npos; });
      },
      30));
  session.sendKeys({"kill %1", "Enter"});
  // Until the run has ended: a zombie, its wait status in its last field,
  // or reaped, the shell then knowing how it ended. (Before the shell reaps
  // it, the shell may still hold the job as stopped.)
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  const auto zombieStatus = [&]() -> std::optional<int> {
    // Read whole at once: the process may be reaped meanwhile.
    char buffer[4096];
    const int fd = ::open(stat.c_str(), O_RDONLY);
    const ssize_t n = fd < 0 ? -1 : ::read(fd, buffer, sizeof buffer);
    if (fd >= 0) ::close(fd);
    const std::string text = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    const auto close = text.rfind(')');
    if (close == std::string::npos || text.compare(close + 1, 3, " Z ") != 0) return std::nullopt;
    return std::stoi(text.substr(text.find_last_of(' ', text.find_last_not_of(" \n")) + 1));
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::optional<int> raw;
  while (std::filesystem::exists(stat) && !(raw = zombieStatus()) &&
         std::chrono::steady_clock::now() < deadline) {
    ::poll(nullptr, 0, 10);
  }
  if (raw) {
    EXPECT_TRUE(WIFSIGNALED(*raw) && WTERMSIG(*raw) == SIGTERM) << *raw;
  } else {
    ASSERT_FALSE(std::filesystem::exists(stat)) << "the run still goes on";
    session.sendKeys({"wait %1; echo $? > .status", "Enter"});
    EXPECT_EQ(finished(), 128 + SIGTERM);
  }
  session.sendKeys({"stty -g > .stty-after; : > .done", "Enter"});
  ASSERT_TRUE(testing::waitForFile(dir.path() / ".done", 20));
  expectTerminalRestored();
}

// SIGTERM in the middle of a long listing: what comes after the run starts
// a line of its own below the last row drawn.
TEST_F(TerminalTest, AfterSigtermTheShellStartsALineOfItsOwn) {
  // Listings long enough that the signal lands in one of them, however
  // busy the machine.
  VocBuilder many;
  many.header();
  for (int i = 0; i < 100000; ++i) many.marker(static_cast<std::int16_t>(i));
  const std::string listing = many.terminator().bytes();
  for (char name = 'A'; name <= 'H'; ++name) dir.write(std::string(1, name) + ".VOC", listing);
  dir.write(".keys", "kkkkkkkk");
  auto session = start("'*' < .keys", "", "echo after-the-run");
  ASSERT_TRUE(session->waitForChild("quentar", 20));
  const int pid = session->childPid();
  ASSERT_TRUE(session->waitForScreen(
      [](const Rows& rows) {
        return std::any_of(rows.begin(), rows.end(),
                           [](const std::string& row) { return row.find("Marker=") != std::string::npos; });
      },
      30));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(finished(), 128 + SIGTERM);
  expectTerminalRestored();
  ASSERT_TRUE(session->waitForScreen(
      [](const Rows& rows) { return std::find(rows.begin(), rows.end(), "after-the-run") != rows.end(); },
      20));
  // The shell's own words, if it has any, stand at the start of a line of
  // their own too, never behind the last row drawn.
  const Rows screen = session->screen();
  for (const std::string& row : screen) {
    // Also a word cut by the screen's edge ("Termi", "nated").
    if (row.find("Term") != std::string::npos || row.find("ated") != std::string::npos) {
      EXPECT_EQ(row, "Terminated") << ::testing::PrintToString(screen);
    }
  }
  EXPECT_NE(std::find(screen.begin(), screen.end(), "after-the-run"), screen.end());
}

// A window that changes size while the run draws: the run goes on at the
// new size, and its end and what follows come below the last row.
class ResizedTerminalTest : public TerminalTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(ResizedTerminalTest, AWindowThatChangesSizeIsDrawnAtItsNewSize) {
  {
    const auto [width, height] = GetParam();
    writeLongRun();
    auto session = start("'*' < .keys", "", "echo after-the-run");
    const int keys = openKeys();
    ASSERT_GE(keys, 0);
    ASSERT_EQ(::write(keys, "k", 1), 1);
    ASSERT_TRUE(session->waitForScreen(
        [](const Rows& rows) {
          return std::find(rows.begin(), rows.end(), "    ---> Converting...Done.") != rows.end();
        },
        30));
    session->resize(width, height);
    ASSERT_EQ(::write(keys, "kkkkkkk", 7), 7);
    ::close(keys);
    ASSERT_EQ(finished(), 0);
    ASSERT_TRUE(session->waitForScreen(
        [](const Rows& rows) { return std::find(rows.begin(), rows.end(), "after-the-run") != rows.end(); },
        20));
    const Rows screen = session->screen();
    ASSERT_EQ(screen.size(), static_cast<std::size_t>(height));
    // The last file's rows in order, whole, then the two empty lines, then the shell.
    const Rows tail = {" 1  Voice Data          1,310,680 163.8  8,000   Raw 8-bit",
                       "    ---> Converting...Done.",
                       " 2  Terminator                  0   0.0      0   N/A",
                       "",
                       "",
                       "after-the-run"};
    const auto after = std::find(screen.begin(), screen.end(), "after-the-run");
    ASSERT_GE(after - screen.begin(), 5);
    EXPECT_EQ(Rows(after - 5, after + 1), tail);
    // Every row is a whole row of the run, or a piece of one that the
    // narrower screen wrapped.
    Rows known = join({tail, kHeading, {"Version:1.10", "Offset to 1st data block: 26"}});
    for (char name = 'A'; name <= 'H'; ++name) {
      known.push_back("                                ------" + std::string(1, name) + ".VOC------");
    }
    Rows pieces;
    for (const std::string& row : known) {
      for (std::size_t at = 0; at < row.size(); at += static_cast<std::size_t>(width)) {
        std::string piece = row.substr(at, static_cast<std::size_t>(width));
        while (!piece.empty() && piece.back() == ' ') piece.pop_back();
        pieces.push_back(piece);
      }
    }
    for (const std::string& row : screen) {
      EXPECT_TRUE(row.empty() || std::find(pieces.begin(), pieces.end(), row) != pieces.end()) << row;
    }
    expectTerminalRestored();
  }
}

// The window changes size again and again while the files convert, rows
// and columns, growing and shrinking: the progress goes back to where the
// screen's contents went, and no resize ever fails the run.
TEST_F(TerminalTest, ResizesDuringAConversionNeverFailTheRun) {
  writeLongRun();
  auto session = start("'*' < .keys", "", "echo after-the-run");
  const int keys = openKeys();
  ASSERT_GE(keys, 0);
  ASSERT_EQ(::write(keys, "kkkkkkkk", 8), 8);
  ::close(keys);
  const std::pair<int, int> sizes[] = {{80, 10}, {70, 20}, {100, 30}, {80, 25}, {60, 12}, {90, 8}};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (std::size_t i = 0; !dir.exists(".status") && std::chrono::steady_clock::now() < deadline; ++i) {
    const auto [width, height] = sizes[i % std::size(sizes)];
    session->resize(width, height);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  ASSERT_EQ(finished(), 0);
  for (char name = 'A'; name <= 'H'; ++name) {
    EXPECT_EQ(std::filesystem::file_size(dir.path() / (std::string(1, name) + ".SDS")), 21u + 127u * 32767u);
  }
  for (const std::string& row : session->screen())
    EXPECT_EQ(row.find("Illegal function call"), std::string::npos);
  expectTerminalRestored();
}

INSTANTIATE_TEST_SUITE_P(GrowAndShrink, ResizedTerminalTest,
                         ::testing::Values(std::pair{100, 30}, std::pair{60, 12}));

}  // namespace
}  // namespace quentar
