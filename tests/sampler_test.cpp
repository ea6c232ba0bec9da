// quentar-sampler as its users meet it: how it ends with its command and
// when stopped, and how it judges the dumps it is sent.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "dump_builder.h"
#include "run_program.h"
#include "sampler/sampler_model.h"
#include "sds_messages/messages.h"
#include "temp_dir.h"

namespace quentar {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using testing::rawStatusWithin;

int startSampler(const testing::TempDir& dir, const std::vector<std::string>& arguments) {
  const int out = ::open((dir / ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int pid = testing::startProgram(QUENTAR_SAMPLER_EXECUTABLE, dir.path(), arguments, out, out);
  ::close(out);
  return pid;
}

// It ends as its command ended, so that `quentar-sampler -- ... && next`
// goes on only where the command succeeded.
TEST(Sampler, EndsAsItsCommandEnded) {
  testing::TempDir dir;
  const struct {
    const char* script;
    bool bySignal;
    int number;
  } cases[] = {{"exit 0", false, 0}, {"exit 7", false, 7}, {"kill -USR1 $$", true, SIGUSR1}};
  for (const auto& c : cases) {
    const int raw = rawStatusWithin(startSampler(dir, {"--", "sh", "-c", c.script}));
    EXPECT_EQ(WIFSIGNALED(raw), c.bySignal) << c.script;
    EXPECT_EQ(c.bySignal ? WTERMSIG(raw) : WEXITSTATUS(raw), c.number) << c.script;
  }
  EXPECT_EQ(WEXITSTATUS(rawStatusWithin(startSampler(dir, {"--help"}))), 0);
  EXPECT_EQ(dir.read(".out").rfind("usage: quentar-sampler", 0), 0u);
  // Options it cannot take are refused before anything runs.
  for (const char* bad : {"--bogus", "--fault=nak", "nak=x", "nak=", "silent=3", "wait=2:", "wait=2:x"}) {
    const std::vector<std::string> arguments = std::string(bad).rfind("--", 0) == 0
                                                   ? std::vector<std::string>{bad}
                                                   : std::vector<std::string>{"--fault", bad, "--", "true"};
    EXPECT_EQ(WEXITSTATUS(rawStatusWithin(startSampler(dir, arguments))), 2) << bad;
  }
  for (const auto& bad : std::vector<std::vector<std::string>>{{"--channel", "128"}, {"--slot", "16384=x"}}) {
    EXPECT_EQ(WEXITSTATUS(rawStatusWithin(startSampler(dir, bad))), 2) << bad[0];
  }
}

// What it saves and logs goes to new files only: a log or a saved dump
// over a file that is there is refused, the file kept, and the run fails.
TEST(Sampler, SavesAndLogsNeverOverAFile) {
  testing::TempDir dir;
  dir.write("LOG", "mine");
  EXPECT_EQ(WEXITSTATUS(rawStatusWithin(startSampler(dir, {"--log", "LOG", "--", "true"}))), 1);
  EXPECT_EQ(dir.read("LOG"), "mine");
  EXPECT_NE(dir.read(".out").find("LOG: a file of that name is there"), std::string::npos)
      << dir.read(".out");
  dir.write("saved/S00000.SDS", "mine");
  const std::string dump = testing::wholeDump(2);
  dir.write("D.SDS", dump);
  const std::string send = std::string(QUENTAR_SEND_EXECUTABLE) + " \"$PORT\" D.SDS";
  for (const std::string sample : {"0", "1"}) {
    const int raw = rawStatusWithin(startSampler(
        dir, {"--save", "saved", "--", "sh", "-c", send + " --sample " + sample + " 2>/dev/null"}));
    EXPECT_EQ(WEXITSTATUS(raw), sample == "0" ? 1 : 0) << dir.read(".out");
  }
  EXPECT_EQ(dir.read("saved/S00000.SDS"), "mine");
  std::string one = dump;
  one[4] = 1;
  EXPECT_EQ(dir.read("saved/S00001.SDS"), one);
}

// Stopped, it ends its command first and dies by the signal that stopped it.
TEST(Sampler, AStopEndsTheCommandAndDiesByTheSignal) {
  testing::TempDir dir;
  for (const int signal : {SIGINT, SIGTERM}) {
    const int pid = startSampler(dir, {"--", "sh", "-c", "echo $$ > child; exec sleep 600"});
    const auto deadline = Clock::now() + 30s;
    while (dir.read("child").find('\n') == std::string::npos && Clock::now() < deadline)
      ::poll(nullptr, 0, 10);
    const pid_t child = std::stoi(dir.read("child"));
    ::kill(pid, signal);
    const int raw = rawStatusWithin(pid);
    EXPECT_TRUE(WIFSIGNALED(raw)) << signal;
    EXPECT_EQ(WTERMSIG(raw), signal);
    EXPECT_NE(::kill(child, 0), 0) << "the command still runs";
    ::unlink((dir / "child").c_str());
  }
}

// Headers outside the standard's ranges are refused with CANCEL and never
// kept; a dump of no packets cancelled after its header leaves its slot as
// it was.
TEST(Sampler, JudgesTheHeadersItIsSent) {
  namespace m = sds_messages;
  const auto header = [](std::uint8_t bits, std::uint32_t period, std::uint32_t words, std::uint16_t sample) {
    m::HeaderFields f;
    f.sample = sample;
    f.bits = bits;
    f.period = period;
    f.length = words;
    f.loopEnd = words;
    return f;
  };
  const auto cancel = m::replyMessage(0, m::Reply::cancel, 0);
  const auto ack = m::replyMessage(0, m::Reply::ack, 0);
  const struct {
    const char* what;
    m::HeaderFields fields;
    bool kept;
  } cases[] = {
      {"a probe: 0 bits, 0 words", header(0, 20000, 0, 1000), false},
      {"40 bits", header(40, 20000, 0, 3), false},
      {"a period of 0", header(16, 0, 0, 3), false},
      {"an empty sound", header(16, 20000, 0, 3), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sampler::SamplerModel model(0, Clock::duration::zero());
    const m::Header bytes = m::encodeHeader(c.fields);
    model.hear(bytes.data(), bytes.size(), Clock::time_point{});
    const sampler::Bytes answer = model.advance(Clock::time_point{} + 1s);
    EXPECT_EQ(answer,
              c.kept ? sampler::Bytes(ack.begin(), ack.end()) : sampler::Bytes(cancel.begin(), cancel.end()));
    EXPECT_EQ(model.slots.count(c.fields.sample), c.kept ? 1u : 0u);
  }
  // The empty sound over slot 3, then cancelled: slot 3 is as it was.
  sampler::SamplerModel model(0, Clock::duration::zero());
  model.slots[3] = {1, 2, 3};
  const m::Header bytes = m::encodeHeader(header(16, 20000, 0, 3));
  model.hear(bytes.data(), bytes.size(), Clock::time_point{});
  model.hear(cancel.data(), cancel.size(), Clock::time_point{} + 1ms);
  EXPECT_EQ(model.slots[3], (sampler::Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace quentar
