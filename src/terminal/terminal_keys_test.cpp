#include "terminal/terminal_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "terminal/terminal_owner.h"

namespace quentar {
namespace {

std::string extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

TEST(TerminalKeys, OneKeyAtATimeFromEscapeSequences) {
  const std::pair<std::string, std::string> cases[] = {
      {"a", "a"},
      {"\x1b", "\x1b"},
      {"\r", "\r"},
      {"\x1bOP", extended(0x3B)},  // F1
      {"\x1b[11~", extended(0x3B)},  // F1, the other way
      {"\x1b[24~", extended(0x86)},  // F12
      {"\x1b[A", extended(0x48)},  // up
      {"\x1b[1;5C", extended(0x4D)},  // Ctrl+right: the modifier is dropped
      {"\x1b[3~", extended(0x53)},  // delete
      {"\x1b[H", extended(0x47)},  // home
      {"\x1b[99~", ""},  // names no key: dropped
      {"\x1b[99999999999~", ""},  // numbers stop growing: no overflow
      {"\x1b[99999999999;99999999999A", extended(0x48)},
  };
  for (const auto& [typed, key] : cases) {
    std::string bytes = typed;
    EXPECT_EQ(takeKey(bytes), key) << typed.substr(1);
    EXPECT_EQ(bytes, "") << typed.substr(1);
  }
}

TEST(TerminalKeys, KeysStayInTheOrderTyped) {
  std::string bytes = "x\x1b[Bz\x1b";
  EXPECT_EQ(takeKey(bytes), "x");
  EXPECT_EQ(takeKey(bytes), extended(0x50));
  EXPECT_EQ(takeKey(bytes), "z");
  EXPECT_EQ(takeKey(bytes), "\x1b");
  EXPECT_EQ(bytes, "");
}

// What a terminal delivers, decoded alike in every mode: a cursor or
// function key is a key, never an Escape; Escape is an ESC alone, or one
// before a line end.
TEST(TerminalKeys, EveryModeDecodesKeysAlike) {
  const struct {
    std::string delivered;
    std::vector<std::string> keys;
  } cases[] = {
      {"\x1b[A", {extended(0x48)}},  // character mode, as a pager leaves it
      {"\x1b[6~\n", {extended(0x51), "\n"}},  // PgDn and Enter in line mode
      {"\x1bOP", {extended(0x3B)}},  // F1
      {"\x1b\n", {"\x1b", "\n"}},  // Escape in line mode
      {"\x1b", {"\x1b"}},  // Escape alone
  };
  for (const auto& c : cases) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], c.delivered.data(), c.delivered.size()),
              static_cast<ssize_t>(c.delivered.size()));
    PosixTerminalDevice device;
    TerminalKeys keys(device, ends[0]);
    std::vector<std::string> got;
    for (std::size_t i = 0; i < c.keys.size(); ++i) got.push_back(keys.poll().value_or("end"));
    EXPECT_EQ(got, c.keys) << c.delivered.substr(1);
    EXPECT_EQ(keys.poll(), std::string());
    ::close(ends[0]);
    ::close(ends[1]);
  }
  // Whose rest may still be on the way, and is waited for a moment.
  const std::pair<const char*, bool> partial[] = {
      {"\x1b", true},    {"\x1b[", true},  {"\x1b[1;", true}, {"\x1bO", true},
      {"\x1b[A", false}, {"\x1bx", false}, {"a\x1b", false},  {"", false},
  };
  for (const auto& [bytes, waits] : partial) EXPECT_EQ(startsWithPartialSequence(bytes), waits) << bytes;
}

TEST(TerminalKeys, CursorReportAmongTypedKeys) {
  std::string bytes =
      "\x1b"
      "ab\x1b[12;34Rc";
  int row = 0;
  int column = 0;
  ASSERT_TRUE(takeCursorReport(bytes, row, column));
  EXPECT_EQ(row, 12);
  EXPECT_EQ(column, 34);
  EXPECT_EQ(bytes,
            "\x1b"
            "abc");  // the keys typed ahead stay for the key poll
  std::string none = "\x1b[12;R";
  EXPECT_FALSE(takeCursorReport(none, row, column));
  std::string huge = "\x1b[99999999999;99999999999R";
  ASSERT_TRUE(takeCursorReport(huge, row, column));
  EXPECT_EQ(row, kMaxReportedNumber);
  EXPECT_EQ(column, kMaxReportedNumber);
}

}  // namespace
}  // namespace quentar
