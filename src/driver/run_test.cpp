/*
 * Checks the blanks titleLine puts before a path and where it fails.
 */
#include "driver/run.h"

#include <gtest/gtest.h>

#include "failure_matchers.h"

namespace quentar {
namespace {

TEST(TitleLine, CentredOnColumn40) {
  // 17 characters give 40 - 8.5 = 31.5, rounded to the even 32; FOO.VOC gives 30.5, rounded to 30.
  EXPECT_EQ(titleLine("A.VOC"), std::string(32, ' ') + "------A.VOC------");
  EXPECT_EQ(titleLine("FOO.VOC"), std::string(30, ' ') + "------FOO.VOC------");
  EXPECT_EQ(titleLine("AB.VOC"), std::string(31, ' ') + "------AB.VOC------");
  EXPECT_EQ(titleLine(std::string(68, 'X')), "------" + std::string(68, 'X') + "------");
  EXPECT_EQ(titleLine(std::string(69, 'X')), "------" + std::string(69, 'X') + "------");
  // 82 characters give 40 - 41 = -1 blanks, which fails.
  EXPECT_FAILURE(titleLine(std::string(70, 'X')), kIllegalFunctionCall);
}

}  // namespace
}  // namespace quentar
