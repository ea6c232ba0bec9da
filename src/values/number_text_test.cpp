/*
 * Pins the number texts at the edges of their forms: the sign place, the integer limits, and the
 * sizes where plain digits give way to an exponent.
 */
#include "values/number_text.h"

#include <gtest/gtest.h>

namespace quentar {
namespace {

TEST(NumberText, Integers) {
  EXPECT_EQ(numberText(std::int16_t{5}), " 5");
  EXPECT_EQ(numberText(std::int16_t{0}), " 0");
  EXPECT_EQ(numberText(std::int16_t{-3}), "-3");
  EXPECT_EQ(numberText(std::int16_t{-32768}), "-32768");
  EXPECT_EQ(numberText(std::int16_t{32767}), " 32767");
}

TEST(NumberText, SinglePrecision) {
  // The pairs around 1e7 and 1e-7 stand on both sides of the change of form. 9999999.5f is already
  // 10000000 as a float, since floats of that size are whole numbers, so it prints with an
  // exponent.
  const struct {
    float x;
    const char* text;
  } cases[] = {
      {0.0f, " 0"},
      {100.0f, " 100"},
      {0.5f, " .5"},
      {0.05f, " .05"},
      {1234567.0f, " 1234567"},
      {12345678.0f, " 1.234568E+07"},
      {10000000.0f, " 1E+07"},
      {-2.5f, "-2.5"},
      {11111.0f, " 11111"},
      {1.1f, " 1.1"},
      {0.1f, " .1"},
      {3.0f / 7.0f, " .4285714"},
      {1e-7f, " .0000001"},
      {1e-8f, " 1E-08"},
      {1.5e-10f, " 1.5E-10"},
      {-1e20f, "-1E+20"},
      {1e38f, " 1E+38"},
      {16777215.0f, " 1.677722E+07"},
      {9999999.5f, " 1E+07"},
      {-0.125f, "-.125"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.x), c.text) << c.x;
}

}  // namespace
}  // namespace quentar
