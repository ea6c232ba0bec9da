// Standard streams that are pipes set non-blocking by someone else: the run
// waits for them and loses nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "run_program.h"
#include "temp_dir.h"
#include "voc_builder.h"

namespace quentar {
namespace {

using testing::VocBuilder;

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Voice files whose listing is long: many text blocks.
void writeLongListing(const testing::TempDir& dir) {
  VocBuilder many;
  many.header();
  for (int i = 0; i < 3000; ++i) many.text("a text block of the listing, number " + std::to_string(i));
  dir.write("A.VOC", many.terminator().bytes());
  dir.write("B.VOC", VocBuilder().header().marker(1).terminator().bytes());
}

TEST(Streams, NonBlockingOutputWithASlowReaderGetsEveryByte) {
  testing::TempDir dir;
  writeLongListing(dir);
  const std::string expected = testing::runQuentar(dir.path(), {"*"}).output;
  ASSERT_GT(expected.size(), 100000u);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  setNonBlocking(ends[1]);
  dir.write(".keys", "kk");
  const int keys = ::open((dir / ".keys").c_str(), O_RDONLY);
  const int pid = testing::startQuentar(dir.path(), {"*"}, keys, ends[1]);
  ::close(keys);
  ::close(ends[1]);
  std::string received;
  char buffer[2048];
  for (;;) {
    const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // a reader slower than the run
  }
  ::close(ends[0]);
  EXPECT_EQ(testing::waitForExit(pid), 0);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

TEST(Streams, NonBlockingInputWaitsForItsBytes) {
  testing::TempDir dir;
  dir.write("A.VOC", "");
  dir.write("B.VOC", "");
  const std::string expected = testing::runQuentar(dir.path(), {"*"}, "kk").output;

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  setNonBlocking(ends[0]);
  dir.write(".out", "");
  const int out = ::open((dir / ".out").c_str(), O_WRONLY | O_TRUNC);
  const int pid = testing::startQuentar(dir.path(), {"*"}, ends[0], out);
  ::close(out);
  ::close(ends[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the keys come late
  // A run that ended already leaves nobody to read them.
  const auto oldHandler = std::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(::write(ends[1], "kk", 2), 2);
  std::signal(SIGPIPE, oldHandler);
  ::close(ends[1]);
  EXPECT_EQ(testing::waitForExit(pid), 0);
  EXPECT_EQ(dir.read(".out"), expected);
}

// A program driving QUENTAR through pipes sees each file's listing before
// it gives the key for the next file: the report goes out at each key poll.
TEST(Streams, APipeGetsTheReportAtEachKeyPoll) {
  testing::TempDir dir;
  dir.write("A.VOC", VocBuilder().header().marker(7).terminator().bytes());
  dir.write("B.VOC", VocBuilder().header().marker(8).terminator().bytes());
  int in[2];
  int out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  const int pid = testing::startQuentar(dir.path(), {"*"}, in[0], out[1]);
  ::close(in[0]);
  ::close(out[1]);
  ASSERT_EQ(::write(in[1], "k", 1), 1);
  // Only once A's listing has come is the key for B given.
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (received.find("Marker=7") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{out[0], POLLIN, 0};
    if (::poll(&ready, 1, 100) != 1) continue;
    char buffer[4096];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_NE(received.find("Marker=7"), std::string::npos) << received;
  EXPECT_EQ(received.find("Marker=8"), std::string::npos);
  ASSERT_EQ(::write(in[1], "k", 1), 1);
  ::close(in[1]);
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    received.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  EXPECT_EQ(testing::waitForExit(pid), 0);
  EXPECT_NE(received.find("Marker=8"), std::string::npos);
}

}  // namespace
}  // namespace quentar
