/*
 * Checks how a template text is split into fields and the literals around them, and how single
 * numbers are laid out in a numeric field. The number tests get their field by parsing a template
 * text, so they rest on the parsing as well. Results are compared as whole strings, padding
 * included.
 */
#include "console/print_template.h"

#include <gtest/gtest.h>

namespace quentar {
namespace {

// The argument's own type picks the overload, float or std::int16_t; a plain int would be
// ambiguous, as it converts to both equally well.
template <typename Number>
std::string formatNumericField(const TemplateField& field, Number x) {
  std::string out;
  appendNumericField(out, field, x);
  return out;
}

// The text must hold a field: a failed EXPECT_EQ does not return, so field(0) is read regardless.
TemplateField onlyField(const char* text) {
  PrintTemplate layout(text);
  EXPECT_EQ(layout.fieldCount(), 1u) << text;
  return layout.field(0);
}

TEST(PrintTemplate, RowTemplateFields) {
  PrintTemplate row("##  \\                 \\ #,###,### ###.# ##,###   \\       \\ \\                  \\");
  ASSERT_EQ(row.fieldCount(), 7u);
  // A text field's width counts both backslashes, so 17 blanks between them make 19.
  const int widths[] = {2, 19, 9, 5, 6, 9, 20};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(row.field(i).width, widths[i]) << i;
  EXPECT_EQ(row.literal(0), "");
  EXPECT_EQ(row.literal(1), "  ");
  EXPECT_EQ(row.literal(5), "   ");
  EXPECT_EQ(row.literal(7), "");
  EXPECT_TRUE(row.field(2).separators);
  EXPECT_EQ(row.field(3).integerPlaces, 3);
  EXPECT_EQ(row.field(3).decimalPlaces, 1);
  EXPECT_EQ(row.field(1).kind, TemplateField::Kind::text);
}

TEST(PrintTemplate, LiteralsThatAreNoFields) {
  // A letter follows the first backslash and nothing follows the last, so neither opens a field.
  PrintTemplate layout("a\\b ## x\\");
  ASSERT_EQ(layout.fieldCount(), 1u);
  EXPECT_EQ(layout.literal(0), "a\\b ");
  EXPECT_EQ(layout.literal(1), " x\\");
}

TEST(NumericField, Singles) {
  const struct {
    const char* field;
    float x;
    const char* text;
  } cases[] = {
      {"##", 5, " 5"},
      {"##", 99, "99"},
      {"##", 100, "%100"},
      {"##", -5, "-5"},
      {"##", -15, "%-15"},
      {"##,###", 8000, " 8,000"},
      {"##,###", 0, "     0"},
      {"##,###", 1000000, "%1,000,000"},
      {"#,###,###", 8002, "    8,002"},
      {"#,###,###", 16777215, "%16,777,215"},
      {"###.#", 0, "  0.0"},
      {"###.#", -0.5f, " -0.5"},
      {"###.#", 1, "  1.0"},
      {"###.#", 0.25f, "  0.3"},
      {"###.#", 12.25f, " 12.3"},
      {"###.#", 0.35f, "  0.3"},
      {"###.#", 0.05f, "  0.1"},
      {"###.#", 99.95f, " 99.9"},
      {"###.#", 9.96f, " 10.0"},
      {"###.#", 0.04f, "  0.0"},
      {"###.#", -0.04f, " -0.0"},
      {"###.#", 4294.97f, "%4295.0"},
      {"###.#", 999.96f, "%1000.0"},
      {"#.#", -0.5f, "-.5"},
      {"###.#", 893.45f, "893.5"},  // 893.450012...
      {"###.#", 0.15f, "  0.2"},  // 0.150000006...
      {"##.##", 1.005f, " 1.00"},  // 1.00499999...
      {"##.##", 2.675f, " 2.67"},  // 2.67499995...
      {"##,###", 123456789.0f, "%123,456,792"},
      {"##", 1e10f, "%10000000000"},  // beyond the short way
      {"#.#", 1e-9f, "0.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatNumericField(onlyField(c.field), c.x), c.text) << c.field << " " << c.x;
  }
}

TEST(NumericField, Integers) {
  const TemplateField two = onlyField("##");
  EXPECT_EQ(formatNumericField(two, std::int16_t{0}), " 0");
  EXPECT_EQ(formatNumericField(two, std::int16_t{7}), " 7");
  EXPECT_EQ(formatNumericField(two, std::int16_t{100}), "%100");
  // The lowest value has no positive counterpart in std::int16_t, so negating it needs a wider
  // type.
  EXPECT_EQ(formatNumericField(two, std::int16_t{-32768}), "%-32768");
  EXPECT_EQ(formatNumericField(onlyField("###.#"), std::int16_t{0}), "  0.0");
}

}  // namespace
}  // namespace quentar
