#include "console/screen_output.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "scripted_keys.h"
#include "scripted_screen_session.h"
#include "string_sink.h"

namespace quentar {
namespace {

// A 10 by 4 screen: rows 1 to 3 scroll, row 4 stays.
struct SmallScreen {
  explicit SmallScreen(int row = 1, int column = 1) : screen(sink, 10, 4, row, column) {}

  // The model's rows; "." where nothing was written.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int r = 1; r <= 4; ++r) {
      std::string line;
      for (int c = 1; c <= 10; ++c) {
        const int cell = screen.cell(r, c);
        line += cell < 0 ? '.' : static_cast<char>(cell);
      }
      out.push_back(line);
    }
    return out;
  }
  std::pair<int, int> cursor() const { return {screen.cursorRow(), screen.cursorColumn()}; }

  StringSink sink;
  ScreenOutput screen;
};

using Rows = std::vector<std::string>;

TEST(ScreenOutput, FullRowThenLineEndTakesOneRow) {
  SmallScreen s;
  s.screen.write("0123456789");
  EXPECT_EQ(s.screen.column(), 11);  // past the edge
  EXPECT_EQ(s.cursor(), std::make_pair(2, 1));
  s.screen.lineEnd();
  s.screen.write("ab");
  EXPECT_EQ(s.rows(), (Rows{"0123456789", "ab........", "..........", ".........."}));
}

TEST(ScreenOutput, WrapsAndScrollsOnlyTheScrollingArea) {
  SmallScreen s;
  s.screen.moveCursor(4, 1);
  s.screen.write("keep");  // the bottom row, written by locating there
  s.screen.moveCursor(1, 1);
  s.screen.write("aaaaaaaaaabbbbbbbbbbccccccccccdd");
  EXPECT_EQ(s.rows(), (Rows{"bbbbbbbbbb", "cccccccccc", "dd        ", "keep......"}));
  EXPECT_EQ(s.cursor(), std::make_pair(3, 3));
  s.screen.write("dddddddd");  // past the edge on the last scrolling row
  EXPECT_EQ(s.cursor(), std::make_pair(3, 1));
}

TEST(ScreenOutput, StartOnTheBottomRowScrollsFirst) {
  SmallScreen s(4, 1);
  s.screen.write("x");
  EXPECT_EQ(s.rows(), (Rows{"..........", "..........", "x         ", ".........."}));
}

TEST(ScreenOutput, ControlBytesActOnTheCursor) {
  SmallScreen s;
  s.screen.write("a\tb\tc");  // the second tab writes one blank, up to the edge
  EXPECT_EQ(s.rows()[0], "a       b ");
  EXPECT_EQ(s.cursor(), std::make_pair(2, 2));
  s.screen.write(
      "\x0b"
      "X\x1c\x1cY\x1f\x1d\x1dZ\x1e\x1eW");
  EXPECT_EQ(s.rows()[0], "X  W    b ");
  EXPECT_EQ(s.rows()[1], "c.Z.......");
  EXPECT_EQ(s.cursor(), std::make_pair(1, 5));
  s.screen.write("\x1d\x1d\x1d\x1d");  // stops at row 1, column 1
  EXPECT_EQ(s.cursor(), std::make_pair(1, 1));
  s.screen.write("\r\n");  // each a line end
  EXPECT_EQ(s.cursor(), std::make_pair(3, 1));
  s.screen.write("\x0c");
  EXPECT_EQ(s.rows(), (Rows{"          ", "          ", "          ", ".........."}));
  EXPECT_EQ(s.cursor(), std::make_pair(1, 1));
}

TEST(ScreenOutput, TerminalGetsGlyphsNeverControlSequencesFromText) {
  SmallScreen s;
  s.screen.write("\x1b[2J\x07\x01\xb3");
  s.screen.flush();
  const std::string& out = s.sink.bytes();
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("\xe2\x86\x90[2J"), std::string::npos);  // ESC shown as its glyph
  EXPECT_NE(out.find('\a'), std::string::npos);  // the bell sounds
  EXPECT_NE(out.find("\xe2\x98\xba\xe2\x94\x82"), std::string::npos);
}

TEST(ScreenOutput, UnchangedCellsCostNothing) {
  SmallScreen s;
  ScriptedKeys keys("");
  Console console(s.screen, keys);
  console.printText("ab 33 %", kContinueLine);
  console.flush();
  s.sink.clear();
  console.locateCursor(1, 3);
  console.printText(" 33 %", kContinueLine);
  console.locateCursor(1, 3);
  console.showNow();
  EXPECT_EQ(s.sink.bytes(), "");
  console.printText(" 34 %", kContinueLine);
  console.locateCursor(1, 3);
  console.showNow();
  EXPECT_EQ(s.sink.bytes(), "\x1b[1;5H4\x1b[1;3H");
}

TEST(ScreenOutput, LineFitUsesTheCursorColumn) {
  SmallScreen s;
  ScriptedKeys keys("");
  Console console(s.screen, keys);
  console.printText("12345678", kContinueLine);
  console.printInteger(5, kContinueLine);  // needs 3 columns, 2 are left
  EXPECT_EQ(s.rows()[1], " 5 .......");
}

// The rows of any screen's model; "." where nothing was written.
Rows modelRows(const ScreenOutput& screen) {
  Rows out;
  for (int r = 1; r <= screen.height(); ++r) {
    std::string line;
    for (int c = 1; c <= screen.width(); ++c) {
      const int cell = screen.cell(r, c);
      line += cell < 0 ? '.' : static_cast<char>(cell);
    }
    out.push_back(line);
  }
  return out;
}

// At the next output after the window changed, the screen goes on at the
// new size: the rows kept where they fit, the cursor's row kept, the
// bottom row the bottom row, everything drawn anew.
TEST(ScreenOutput, ANewWindowSizeIsTakenAtTheNextOutput) {
  const struct {
    int width;
    int height;
    Rows rows;
    std::pair<int, int> cursor;
  } cases[] = {
      {12,
       6,
       {"aaaa........", "bbbb........", "cc .........", "............", "............", "keep........"},
       {3, 4}},
      // The top row goes, so that the cursor's row stays; the cursor stands past the edge.
      {3, 3, {"bbb", "cc ", "kee"}, {2, 1}},
  };
  for (const auto& c : cases) {
    SmallScreen s;
    testing::ScriptedScreenSession session;
    s.screen.attach(&session);
    s.screen.start();
    s.screen.moveCursor(4, 1);
    s.screen.write("keep");
    s.screen.moveCursor(1, 1);
    s.screen.write("aaaa");
    s.screen.lineEnd();
    s.screen.write("bbbb");
    s.screen.lineEnd();
    s.screen.write("cc");
    s.screen.flush();
    s.sink.clear();
    session.resized = true;
    session.width = c.width;
    session.height = c.height;
    s.screen.write(" ");
    EXPECT_EQ(modelRows(s.screen), c.rows);
    EXPECT_EQ(s.cursor(), c.cursor);
    EXPECT_EQ(session.area, c.height - 1);
    s.screen.flush();
    // Cleared and drawn anew, with the new scrolling area.
    const std::string redraw =
        "\x1b"
        "7\x1b[r\x1b"
        "8\x1b[H\x1b[2J\x1b[1;" +
        std::to_string(c.height - 1) + "r";
    EXPECT_EQ(s.sink.bytes().substr(0, redraw.size()), redraw);
    EXPECT_NE(s.sink.bytes().find("cc"), std::string::npos);
    // Rows scroll at the new size.
    for (int i = 0; i < c.height; ++i) s.screen.lineEnd();
    s.screen.write("z");
    EXPECT_EQ(s.cursor(), std::make_pair(c.height - 1, 2));
    s.screen.finish();
    EXPECT_EQ(session.area, 0);
  }
}

// A place read before the window changed size follows the contents to where
// the new size moved them: the progress goes back to the row it was on.
TEST(ScreenOutput, APlaceReadBeforeANewSizeFollowsTheContents) {
  const struct {
    int width;
    int height;
    std::pair<int, int> text;  // where row 3, column 3 went
    std::pair<int, int> bottom;  // where the bottom row went
  } cases[] = {{12, 6, {3, 3}, {6, 1}}, {3, 3, {2, 3}, {3, 1}}, {2, 2, {1, 2}, {2, 1}}};
  for (const auto& c : cases) {
    SmallScreen s;
    testing::ScriptedScreenSession session;
    s.screen.attach(&session);
    s.screen.start();
    s.screen.write("aaaa");
    s.screen.lineEnd();
    s.screen.write("bbbb");
    s.screen.lineEnd();
    s.screen.write("cc");
    const std::pair<int, int> saved = s.cursor();
    ASSERT_EQ(saved, std::make_pair(3, 3));
    session.resized = true;
    session.width = c.width;
    session.height = c.height;
    s.screen.write(" 5%");
    auto text = saved;
    s.screen.followContents(text.first, text.second);
    EXPECT_EQ(text, c.text) << c.width << "x" << c.height;
    std::pair<int, int> bottom{4, 1};
    s.screen.followContents(bottom.first, bottom.second);
    EXPECT_EQ(bottom, c.bottom);
    // A place read after the new size stays as it is.
    const std::pair<int, int> now = s.cursor();
    auto same = now;
    s.screen.followContents(same.first, same.second);
    EXPECT_EQ(same, now);
    s.screen.finish();  // before the session goes
  }
}

}  // namespace
}  // namespace quentar
