/*
 * Checks that an expansion gives digits for finite input and a failure for everything outside its
 * range, one step beyond either limit included.
 */
#include "values/decimal.h"

#include <gtest/gtest.h>

#include <limits>

#include "failure_matchers.h"

namespace quentar {
namespace {

TEST(Decimal, ExpansionIsTotal) {
  const Decimal third = decimalExpansion(1.0 / 3.0, kExpansionDigits);
  EXPECT_EQ(third.digits, "3333333333333333");
  EXPECT_EQ(third.pointPosition, 0);
  for (double x : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FAILURE(decimalExpansion(x, kExpansionDigits), kOverflow);
  }
  EXPECT_FAILURE(decimalExpansion(1.5, 0), kIllegalFunctionCall);
  EXPECT_FAILURE(decimalExpansion(1.5, kMaxSignificantDigits + 1), kIllegalFunctionCall);
  // The double nearest 0.1 has more than 40 digits and its fortieth is not zero, so no trailing
  // zero is dropped.
  EXPECT_EQ(decimalExpansion(0.1, kMaxSignificantDigits).digits.size(), 40u);
}

}  // namespace
}  // namespace quentar
