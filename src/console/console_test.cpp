#include "console/console.h"

#include <gtest/gtest.h>

#include "failure_matchers.h"
#include "memory_run.h"

namespace quentar {
namespace {

constexpr const char* kRowTemplate =
    "##  \\                 \\ #,###,### ###.# ##,###   \\       \\ \\                  \\";

using RedirectedConsole = testing::MemoryConsole;

TEST(Console, NumberItemsHaveSignPlaceAndTrailingBlank) {
  RedirectedConsole c;
  c.console.printItem(float{33}, kContinueLine);
  c.console.printText("%", kContinueLine);
  c.console.printInteger(-5, kContinueLine);
  c.console.printItem(float{100}, kEndLine);
  c.console.printText("", kEndLine);
  EXPECT_EQ(c.bytes(), " 33 %-5  100 \r\n\r\n");
}

TEST(Console, LineFitStartsANewLineOnlyAwayFromColumnOne) {
  RedirectedConsole c;
  c.console.printText(std::string(78, 'x'), kContinueLine);  // column 79
  c.console.printInteger(5, kContinueLine);  // needs 3: new line first
  c.console.printText("", kEndLine);
  c.console.printText(std::string(100, 'y'), kEndLine);  // at column 1: no line end first
  c.console.printText(std::string(79, 'z'), kContinueLine);
  c.console.printText("a", kContinueLine);  // fits exactly in column 80
  c.console.printText("b", kEndLine);  // column 81: new line first
  EXPECT_EQ(c.bytes(), std::string(78, 'x') + "\r\n 5 \r\n" + std::string(100, 'y') + "\r\n" +
                           std::string(79, 'z') + "a\r\nb\r\n");
}

TEST(Console, RedirectedLineEndsAndTabColumn) {
  RedirectedConsole c;
  c.console.printText("a\rb\nc\r\nd", kEndLine);
  EXPECT_EQ(c.bytes(), "a\r\nb\r\nc\r\n\r\nd\r\n");
  // A tab takes the column to the next multiple of 8 above it, plus 1.
  c.sink.clear();
  c.console.printText(std::string(70, 'x') + "\t", kContinueLine);  // column 71 -> 73
  c.console.printText("12345678", kContinueLine);  // 73..80 fits
  c.console.printText("9", kEndLine);  // does not
  EXPECT_EQ(c.bytes(), std::string(70, 'x') + "\t12345678\r\n9\r\n");
}

// A text shown again and again behind a cursor that goes back (the
// conversion's progress) gives the bytes it gives item by item: where
// the line fills, with glyphs shown, and with a part that is no plain text.
TEST(Console, AShowRepeatedIsTheSameAsItemByItem) {
  const struct {
    int startColumn;
    std::vector<std::string_view> parts;
    std::size_t times;
    bool glyphs;
  } cases[] = {{1, {"0 ", "%"}, 1, false},     {1, {"99 ", "%"}, 40, false},
               {70, {"100 ", "%"}, 7, false},  {79, {"5 ", "%"}, 3, false},
               {80, {"5 ", "%"}, 2, false},    {60, {"12 ", "%"}, 30, true},
               {10, {"a\tb", "%"}, 12, false}, {3, {std::string_view("\x01x", 2)}, 5, true}};
  for (const auto& c : cases) {
    RedirectedConsole fast;
    RedirectedConsole slow;
    for (RedirectedConsole* r : {&fast, &slow}) {
      if (c.glyphs) r->output.showGlyphs();
      r->console.printText(std::string(static_cast<std::size_t>(c.startColumn - 1), '-'), kContinueLine);
      r->console.locateCursor(3, 7);
    }
    fast.console.showRepeated(c.parts, c.times);
    for (std::size_t t = 0; t < c.times; ++t) {
      for (const std::string_view part : c.parts) slow.console.printText(part, kContinueLine);
      slow.console.locateCursor(3, 7);
      slow.console.showNow();
    }
    fast.console.printText("Done.", kEndLine);
    slow.console.printText("Done.", kEndLine);
    EXPECT_EQ(fast.bytes(), slow.bytes()) << c.startColumn << " " << c.times;
    EXPECT_EQ(fast.console.cursorRow(), 3);
    EXPECT_EQ(fast.console.cursorColumn(), 7);
  }
}

// Runs of texts shown at once, one of them no plain text, give the bytes
// of each shown alone.
TEST(Console, RunsShownAtOnceAreTheSameAsOneByOne) {
  const std::vector<std::string_view> a{"7 ", "%"};
  const std::vector<std::string_view> tab{"a\tb", "%"};
  const std::vector<std::string_view> b{"100 ", "%"};
  const RepeatedParts runs[] = {{a, 30}, {tab, 2}, {b, 0}, {b, 9}, {a, 1}};
  RedirectedConsole together;
  RedirectedConsole alone;
  for (RedirectedConsole* r : {&together, &alone}) {
    r->console.printText(std::string(40, '-'), kContinueLine);
    r->console.locateCursor(2, 5);
  }
  together.console.showRepeated(runs);
  for (const RepeatedParts& run : runs) alone.console.showRepeated(run.parts, run.times);
  together.console.printText("Done.", kEndLine);
  alone.console.printText("Done.", kEndLine);
  EXPECT_EQ(together.bytes(), alone.bytes());
  EXPECT_EQ(together.console.cursorRow(), 2);
  EXPECT_EQ(together.console.cursorColumn(), 5);
}

// Runs kept under a key come again from the same column as the same bytes;
// from another column, under another key, or where they were not all plain,
// they are not kept. The second ones are made across the end of the
// output's 64 KiB buffer.
TEST(Console, KeptRunsComeAgainAsTheyWere) {
  const std::vector<std::string_view> nine{"9 ", "%"};
  const std::vector<std::string_view> hundred{"100 ", "%"};
  const std::vector<std::string_view> tab{"a\tb", "%"};
  const RepeatedParts plain[] = {{nine, 3}, {hundred, 30}};  // 159 bytes
  const RepeatedParts mixed[] = {{nine, 1}, {tab, 1}};
  RedirectedConsole kept;
  RedirectedConsole alone;
  std::vector<bool> again;
  for (const std::uint64_t fill : {10u, 65536u - 350u - 22u - 100u, 3u}) {
    for (RedirectedConsole* r : {&kept, &alone}) {
      r->console.printText(std::string(fill, '-'), kEndLine);
      r->console.printText(std::string(20, '-'), kContinueLine);
    }
    for (int time = 0; time < 2; ++time) {
      const bool shown = kept.console.showKept(fill);
      if (!shown) kept.console.showRepeated(plain, fill);
      alone.console.showRepeated(plain);
      again.push_back(shown);
    }
    EXPECT_FALSE(kept.console.showKept(fill + 1));
  }
  EXPECT_EQ(again, (std::vector<bool>{false, true, false, false, false, true}));
  kept.console.printText("x", kContinueLine);
  alone.console.printText("x", kContinueLine);
  EXPECT_FALSE(kept.console.showKept(3));  // another column
  kept.console.showRepeated(mixed, 9);
  alone.console.showRepeated(mixed);
  EXPECT_FALSE(kept.console.showKept(9));
  EXPECT_EQ(kept.bytes(), alone.bytes());
}

TEST(Console, RowsOfSixAndSevenItems) {
  RedirectedConsole c;
  c.console.startTemplate(kRowTemplate);
  c.console.printInteger(1, kContinueLine);
  c.console.printText("Voice Data", kContinueLine);
  c.console.printItem(float{8002}, kContinueLine);
  c.console.printItem(1.0f, kContinueLine);
  c.console.printItem(float{8000}, kContinueLine);
  c.console.printText("Raw 8-bit", kEndLine);
  const std::string six = " 1  Voice Data              8,002   1.0  8,000   Raw 8-bit ";
  ASSERT_EQ(six.size(), 59u);
  EXPECT_EQ(c.bytes(), six + "\r\n");

  c.sink.clear();
  c.console.startTemplate(kRowTemplate);
  c.console.printInteger(100, kContinueLine);
  c.console.printText("ASCII Text", kContinueLine);
  c.console.printItem(float{16777215}, kContinueLine);
  c.console.printInteger(0, kContinueLine);
  c.console.printInteger(0, kContinueLine);
  c.console.printText("N/A", kContinueLine);
  c.console.printText("Text follows:", kEndLine);
  EXPECT_EQ(c.bytes(),
            "%100  ASCII Text          %16,777,215   0.0      0   N/A       Text follows:       \r\n");
}

// A statement of formatted items given at once prints what they print one
// by one: rows that fit, rows that come again, a number too wide for its
// field, a text cut to its field, a statement that another goes on from,
// items beyond the last field, and a kind that does not fit its field.
TEST(Console, FieldsAtOnceAreTheSameAsItemByItem) {
  using Items = std::vector<PrintItem>;
  const struct {
    std::string_view layout;
    Items items;
    Ending ending;
  } cases[] = {
      {kRowTemplate, Items{std::int16_t{1}, "Voice Data", 8002.0f, 1.0f, 8000.0f, "Raw 8-bit"}, kEndLine},
      {kRowTemplate, Items{std::int16_t{1}, "Voice Data", 8002.0f, 1.0f, 8000.0f, "Raw 8-bit"}, kEndLine},
      {kRowTemplate, Items{std::int16_t{100}, "UNKNOWN:200 and more", 16777215.0f, 0.04f, -3.0f, "Unknown!"},
       kEndLine},
      {kRowTemplate, Items{std::int16_t{-32768}, "Marker", 2.0f, 1e30f, std::int16_t{0}, "N/A"},
       kContinueLine},
      {kRowTemplate, Items{std::int16_t{2}, "Marker", 2.0f, 0.5f, 8000.0f, "N/A"}, kContinueLine},
      // Rows that come again after one other, after two, and texts that
      // differ past their field only.
      {kRowTemplate,
       Items{std::int16_t{2}, "Terminator", std::int16_t{0}, std::int16_t{0}, std::int16_t{0}, "N/A"},
       kEndLine},
      {kRowTemplate, Items{std::int16_t{1}, "Voice Data", 8002.0f, 1.0f, 8000.0f, "Raw 8-bit"}, kEndLine},
      {kRowTemplate,
       Items{std::int16_t{2}, "Terminator", std::int16_t{0}, std::int16_t{0}, std::int16_t{0}, "N/A"},
       kEndLine},
      {kRowTemplate, Items{std::int16_t{3}, "Voice Continuation A", 2.0f, -0.0f, 8000.0f, "Raw 8-bit"},
       kEndLine},
      {kRowTemplate, Items{std::int16_t{3}, "Voice Continuation B", 2.0f, 0.0f, 8000.0f, "Raw 8-bit"},
       kEndLine},
      {kRowTemplate, Items{std::int16_t{1}, "Voice Data", 8002.0f, 1.0f, 8000.0f, "Raw 8-bit"}, kEndLine},
      {kRowTemplate, Items{std::int16_t{1}, "Voice Data", 8002.0f, 1.0f, 8000.0f, std::int16_t{5}}, kEndLine},
      {"<##>", Items{std::int16_t{1}, std::int16_t{2}}, kEndLine},
      {"##  \\ \\", Items{std::int16_t{3}, std::int16_t{4}}, kEndLine},
      {"", Items{std::int16_t{3}}, kEndLine},
  };
  RedirectedConsole atOnce;
  RedirectedConsole oneByOne;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    int failures[2] = {0, 0};
    try {
      atOnce.console.printFields(c.layout, c.items, c.ending);
      atOnce.console.printText("then", kEndLine);
    } catch (const Failure& failure) {
      failures[0] = failure.number();
    }
    try {
      oneByOne.console.startTemplate(c.layout);
      for (std::size_t i = 0; i < c.items.size(); ++i)
        oneByOne.console.printItem(c.items[i], i + 1 == c.items.size() ? c.ending : kContinueLine);
      oneByOne.console.printText("then", kEndLine);
    } catch (const Failure& failure) {
      failures[1] = failure.number();
    }
    EXPECT_EQ(failures[0], failures[1]);
    atOnce.console.flush();
    oneByOne.console.flush();
    EXPECT_EQ(atOnce.bytes(), oneByOne.bytes());
  }
}

// A field's number text is kept for the next row: numbers that count up
// (a listing's block numbers, 32,767 followed by -32,768) show as they do
// alone, across 9 to 10, 99 to 100, 999 to 1,000, -10 to -9, -1 to 0 and
// the overflowing form, and so do numbers that come back after others.
TEST(Console, ANumberCountingUpShowsAsItDoesAlone) {
  for (const std::string_view layout : {"<#,###>", "<##>", "<###.#>"}) {
    SCOPED_TRACE(layout);
    const PrintTemplate parsed{layout};
    RedirectedConsole counting;
    std::string expected;
    // Up to the largest, then on from the smallest, as a counter wraps.
    std::vector<int> numbers;
    for (int n = 32760; n <= 32767; ++n) numbers.push_back(n);
    for (int n = -32768; n <= -32700; ++n) numbers.push_back(n);
    for (int n = -1200; n <= 1200; ++n) numbers.push_back(n);
    // Rows of other kinds in between, each field's numbers in turn.
    for (int n = -12; n <= 105; ++n) {
      for (const int other : {n, 0, 402, n + 1, 402, 0, 0}) numbers.push_back(other);
    }
    for (const int n : numbers) {
      counting.console.startTemplate(layout);
      counting.console.printInteger(static_cast<std::int16_t>(n), kEndLine);
      expected += "<";
      appendNumericField(expected, parsed.field(0), static_cast<std::int16_t>(n));
      expected += ">\r\n";
    }
    EXPECT_EQ(counting.bytes(), expected);
  }
}

TEST(Console, TemplateStaysInForcePastAStatementWithoutLineEnd) {
  RedirectedConsole c;
  c.console.startTemplate(kRowTemplate);
  c.console.printInteger(2, kContinueLine);
  c.console.printText("Marker", kContinueLine);
  c.console.printItem(float{2}, kContinueLine);
  c.console.printItem(0.5f, kContinueLine);
  c.console.printItem(float{8000}, kContinueLine);
  c.console.printText("N/A", kContinueLine);
  c.console.printText("Marker=7", kEndLine);
  c.console.printInteger(1, kEndLine);  // plain again
  EXPECT_EQ(c.bytes(),
            " 2  Marker                      2   0.5  8,000   N/A       Marker=7            \r\n"
            " 1 \r\n");
}

TEST(Console, MoreItemsThanFieldsStartOverOnTheSameLine) {
  RedirectedConsole c;
  c.console.startTemplate("<##>");
  c.console.printInteger(1, kContinueLine);
  c.console.printInteger(2, kEndLine);
  EXPECT_EQ(c.bytes(), "< 1>< 2>\r\n");
}

TEST(Console, FormattingFailures) {
  RedirectedConsole c;
  c.console.startTemplate("no fields");
  EXPECT_FAILURE(c.console.printInteger(1, kEndLine), kIllegalFunctionCall);
  c.console.startTemplate("##");
  EXPECT_FAILURE(c.console.printText("x", kEndLine), kTypeMismatch);
  c.console.startTemplate("\\ \\");
  EXPECT_FAILURE(c.console.printItem(float{1}, kEndLine), kTypeMismatch);
}

TEST(Console, CursorOnRedirectedOutput) {
  RedirectedConsole c;
  c.console.printText("abc", kContinueLine);
  EXPECT_EQ(c.console.cursorRow(), 1);
  EXPECT_EQ(c.console.cursorColumn(), 1);
  c.console.locateCursor(25, 80);
  EXPECT_EQ(c.console.cursorRow(), 25);
  EXPECT_EQ(c.console.cursorColumn(), 80);
  EXPECT_FAILURE(c.console.locateCursor(0, 1), kIllegalFunctionCall);
  EXPECT_FAILURE(c.console.locateCursor(1, 0), kIllegalFunctionCall);
  EXPECT_FAILURE(c.console.locateCursor(26, 1), kIllegalFunctionCall);
  EXPECT_FAILURE(c.console.locateCursor(1, 81), kIllegalFunctionCall);
  // Progress texts written back to a held cursor follow one another.
  c.console.printItem(float{33}, kContinueLine);
  c.console.printText("%", kContinueLine);
  c.console.locateCursor(25, 80);
  c.console.printItem(float{66}, kContinueLine);
  c.console.printText("%", kContinueLine);
  EXPECT_EQ(c.bytes(), "abc 33 % 66 %");
}

// An output nobody reads as it grows keeps what was printed at a key poll;
// the end hands it over all the same.
TEST(Console, AKeyPollNeedNotHandOverAKeptOutput) {
  for (const bool kept : {false, true}) {
    RedirectedConsole c("k");
    if (kept) c.output.holdAtKeyPolls();
    c.console.printText("row", kEndLine);
    EXPECT_EQ(c.console.pollKey(), std::optional<Text>("k"));
    EXPECT_EQ(c.sink.bytes(), kept ? "" : "row\r\n");
    EXPECT_EQ(c.bytes(), "row\r\n");
  }
}

TEST(Console, KeyPollShowsWhatWasPrintedFirst) {
  testing::MemoryConsole c("\x1b", true);
  c.console.printText("before the poll", kContinueLine);
  EXPECT_EQ(c.sink.bytes(), "");  // held in the output's buffer
  EXPECT_EQ(c.console.pollKey(), std::optional<Text>("\x1b"));
  EXPECT_EQ(c.sink.bytes(), "before the poll");
}

}  // namespace
}  // namespace quentar
