/*
 * Pins how commandText treats blanks, case and a carriage return.
 */
#include "driver/command_text.h"

#include <gtest/gtest.h>

namespace quentar {
namespace {

TEST(CommandText, BlanksAndCase) {
  EXPECT_EQ(commandText({}), "");
  EXPECT_EQ(commandText({"  foo"}), "FOO");
  EXPECT_EQ(commandText({"a", "b  "}), "A B  ");
  // A leading tab is no blank, and a byte outside a to z passes unchanged.
  EXPECT_EQ(commandText({"\tx\xe4"}), "\tX\xe4");
  EXPECT_EQ(commandText({"ab\rcd"}), "AB");
}

}  // namespace
}  // namespace quentar
