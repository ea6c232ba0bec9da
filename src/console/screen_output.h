#pragma once
// Output on the screen: a model of W x R cells with its own cursor, drawn on
// the terminal as it changes. Rows 1 to R - 1 scroll; row R never does. A
// cell that already shows what is written costs nothing; control bytes move
// the model's cursor and never reach the terminal as control sequences.

#include <string>
#include <vector>

#include "console/console_output.h"
#include "terminal/byte_sink.h"
#include "terminal/screen_session.h"

namespace quentar {

class ScreenOutput : public ConsoleOutput {
 public:
  // `row` and `column` are where the terminal's cursor stood at the start.
  ScreenOutput(ByteSink& terminal, int width, int height, int row, int column);
  ~ScreenOutput() override;

  void write(std::string_view bytes) override;
  void lineEnd() override;
  int column() const override { return column_; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  int cursorRow() const override;
  int cursorColumn() const override;
  void moveCursor(int row, int column) override;
  void followContents(int& row, int& column) const override;
  void flush() override;
  void showNow() override { flush(); }
  void clearAhead(int cells) override;

  // Sets the scrolling area on the terminal; undone by `finish`.
  void start();
  // Leaves the terminal with the whole screen scrolling and its cursor where
  // the model's stands.
  void finish();
  // The terminal lost what it showed (the run was suspended): draw it all again.
  void redraw();

  // The session is told where the terminal's cursor stands around every
  // write to the terminal and where the scrolling area is, and asked at
  // each output whether the window changed size and at a flush whether the
  // run was suspended since.
  void attach(ScreenSession* session) { session_ = session; }

  // What the screen holds at a cell: its byte, or -1 where nothing was
  // written (what the tests compare with a terminal's screen).
  int cell(int row, int column) const { return model_[index(row, column)]; }

 private:
  static constexpr int kUnknown = -1;

  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(column - 1);
  }
  void emitPending();
  void setScrollingArea();
  void resetScrollingArea();
  // Takes the window's new size, if it changed since the last output.
  bool takeNewSize();
  void resize(int width, int height);
  void leaveBottomRow();
  void putCharacter(unsigned char byte);
  void nextRow();
  void scroll();
  void clearArea();
  void draw(int row, int column);
  void moveTerminalCursor(int row, int column);
  void showCursor();

  ByteSink& terminal_;
  int width_;
  int height_;
  int row_;
  int column_;  // width_ + 1 while the cursor stands past the edge
  bool startedOnBottomRow_;
  std::vector<int> model_;  // what each cell should show
  std::vector<int> shown_;  // what the terminal shows there
  int terminalRow_ = 0;  // 0: not known
  int terminalColumn_ = 0;
  std::string pending_;  // bytes for the terminal, not yet written
  bool unflushed_ = false;  // bytes were made for the terminal since the last flush
  bool started_ = false;
  ScreenSession* session_ = nullptr;
  // How each new size since the cursor was last read moved the contents.
  struct Move {
    int shift;  // rows of the scrolling area gone at the top
    int oldHeight;  // the old bottom row is the new one
    int height;
    int width;
  };
  mutable std::vector<Move> movesSinceRead_;
};

}  // namespace quentar
