/*
 * Checks how raw terminal bytes are split into keys, and how a cursor report is cut out from among
 * them. Both functions consume what they recognise from the string they are given, so the tests
 * look at the remainder as well as the result.
 */
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include "platform/terminal_owner.h"

namespace quentar {
namespace {

// Built from a character list because a string literal would end at the leading zero byte.
std::string extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

TEST(TerminalKeys, OneKeyAtATimeFromEscapeSequences) {
  const std::pair<std::string, std::string> cases[] = {
      {"a", "a"},
      {"\x1b", "\x1b"},
      {"\r", "\r"},
      {"\x1bOP", extended(0x3B)},      // F1
      {"\x1b[11~", extended(0x3B)},    // F1, the other way
      {"\x1b[24~", extended(0x86)},    // F12
      {"\x1b[A", extended(0x48)},      // up
      {"\x1b[1;5C", extended(0x4D)},   // Ctrl+right: the modifier is dropped
      {"\x1b[3~", extended(0x53)},     // delete
      {"\x1b[H", extended(0x47)},      // home
      {"\x1b[99~", ""},                // names no key: dropped
      {"\x1b[99999999999~", ""},       // numbers stop growing: no overflow
      {"\x1b[99999999999;99999999999A", extended(0x48)},
  };
  for (const auto& [typed, key] : cases) {
    std::string bytes = typed;
    // The message leaves out the first byte, which is the escape character in most cases.
    EXPECT_EQ(takeKey(bytes), key) << typed.substr(1);
    EXPECT_EQ(bytes, "") << typed.substr(1);
  }
}

TEST(TerminalKeys, KeysStayInTheOrderTyped) {
  std::string bytes = "x\x1b[Bz\x1b";
  EXPECT_EQ(takeKey(bytes), "x");
  EXPECT_EQ(takeKey(bytes), extended(0x50));
  EXPECT_EQ(takeKey(bytes), "z");
  // Nothing follows this escape character, so it counts as the Escape key.
  EXPECT_EQ(takeKey(bytes), "\x1b");
  EXPECT_EQ(bytes, "");
}

TEST(TerminalKeys, CursorReportAmongTypedKeys) {
  // The literal is split because "a" and "b" are hex digits and would be read as part of \x1b.
  std::string bytes = "\x1b" "ab\x1b[12;34Rc";
  int row = 0;
  int column = 0;
  ASSERT_TRUE(takeCursorReport(bytes, row, column));
  EXPECT_EQ(row, 12);
  EXPECT_EQ(column, 34);
  EXPECT_EQ(bytes, "\x1b" "abc");  // the keys typed ahead stay for the key poll
  // The column has no digits, so this is not a report.
  std::string none = "\x1b[12;R";
  EXPECT_FALSE(takeCursorReport(none, row, column));
  std::string huge = "\x1b[99999999999;99999999999R";
  ASSERT_TRUE(takeCursorReport(huge, row, column));
  EXPECT_EQ(row, kMaxReportedNumber);
  EXPECT_EQ(column, kMaxReportedNumber);
}

}  // namespace
}  // namespace quentar
