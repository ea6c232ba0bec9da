#include "console/screen_output.h"

#include <algorithm>

#include "console/cp437.h"
#include "terminal/control_sequences.h"

namespace quentar {
namespace {

constexpr std::size_t kPendingLimit = 16384;

}  // namespace

ScreenOutput::ScreenOutput(ByteSink& terminal, int width, int height, int row, int column)
    : terminal_(terminal),
      width_(std::max(width, 1)),
      height_(std::max(height, 2)),
      row_(std::clamp(row, 1, height_)),
      column_(std::clamp(column, 1, width_)),
      startedOnBottomRow_(row_ == height_),
      model_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), kUnknown),
      shown_(model_) {}

ScreenOutput::~ScreenOutput() { finish(); }

void ScreenOutput::setScrollingArea() {
  // The terminal's owner sets it; the margins home the terminal's cursor.
  if (session_) session_->setScrollingArea(height_ - 1, pending_);
  terminalRow_ = terminalColumn_ = 0;
  unflushed_ = true;
}

void ScreenOutput::resetScrollingArea() {
  if (session_) session_->resetScrollingArea(pending_);
}

void ScreenOutput::start() {
  started_ = true;
  setScrollingArea();
  flush();
}

void ScreenOutput::finish() {
  if (!started_) return;
  resetScrollingArea();
  unflushed_ = true;
  flush();
  // Told after the bytes went out, and only then: the run no longer resizes
  // or redraws.
  started_ = false;
  if (session_) session_->scrollingAreaReset();
}

int ScreenOutput::cursorRow() const {
  movesSinceRead_.clear();
  if (column_ <= width_) return row_;
  return row_ < height_ - 1 ? row_ + 1 : row_;
}

int ScreenOutput::cursorColumn() const {
  movesSinceRead_.clear();
  return column_ <= width_ ? column_ : 1;
}

void ScreenOutput::followContents(int& row, int& column) const {
  for (const Move& move : movesSinceRead_) {
    row = row == move.oldHeight ? move.height : std::clamp(row - move.shift, 1, move.height - 1);
    column = std::clamp(column, 1, move.width);
  }
}

void ScreenOutput::moveCursor(int row, int column) {
  row_ = row;
  column_ = column;
  startedOnBottomRow_ = false;
}

void ScreenOutput::leaveBottomRow() {
  if (!startedOnBottomRow_) return;
  startedOnBottomRow_ = false;
  if (row_ == height_) {
    scroll();
    row_ = height_ - 1;
  }
}

void ScreenOutput::write(std::string_view bytes) {
  takeNewSize();
  // Long stretches of output go to the terminal in pieces of bounded size.
  if (pending_.size() >= kPendingLimit) emitPending();
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    leaveBottomRow();
    switch (byte) {
      case 0x07:
        pending_ += '\a';
        unflushed_ = true;
        break;
      case 0x09:
        // Blanks up to the next tab stop (columns 9, 17, ...), at least one,
        // as a terminal moves; the redirected output's count differs at
        // columns 8, 16, ... (see there).
        do {
          putCharacter(' ');
        } while (column_ <= width_ && (column_ - 1) % 8 != 0);
        break;
      case 0x0A:
      case 0x0D:
        lineEnd();
        break;
      case 0x0B:
        row_ = column_ = 1;
        break;
      case 0x0C:
        clearArea();
        row_ = column_ = 1;
        break;
      case 0x1C:  // right, on to the next row, within the scrolling area
        if (column_ < width_) {
          ++column_;
        } else if (row_ < height_ - 1) {
          ++row_;
          column_ = 1;
        }
        break;
      case 0x1D:  // left, back to the row before
        if (column_ > width_) column_ = width_;
        if (column_ > 1) {
          --column_;
        } else if (row_ > 1) {
          --row_;
          column_ = width_;
        }
        break;
      case 0x1E:
        if (row_ > 1) --row_;
        break;
      case 0x1F:
        if (row_ < height_ - 1) ++row_;
        break;
      default:
        putCharacter(byte);
    }
  }
}

void ScreenOutput::lineEnd() {
  takeNewSize();
  leaveBottomRow();
  nextRow();
  column_ = 1;
}

void ScreenOutput::putCharacter(unsigned char byte) {
  if (column_ > width_) {
    nextRow();
    column_ = 1;
  }
  const std::size_t at = index(row_, column_);
  model_[at] = byte;
  // A cell that shows this byte already costs nothing (progress texts
  // written again and again at one place).
  if (shown_[at] != byte) draw(row_, column_);
  ++column_;
}

void ScreenOutput::clearAhead(int cells) {
  for (int c = column_; c < column_ + cells && c <= width_; ++c) {
    model_[index(row_, c)] = ' ';
    draw(row_, c);
  }
}

void ScreenOutput::nextRow() {
  if (row_ >= height_ - 1) {
    scroll();
    row_ = height_ - 1;
  } else {
    ++row_;
  }
}

void ScreenOutput::scroll() {
  const int last = height_ - 1;
  // Index at the bottom margin scrolls the area by one row on the terminal.
  moveTerminalCursor(last, std::clamp(terminalColumn_, 1, width_));
  pending_ +=
      "\x1b"
      "D";
  unflushed_ = true;
  for (std::vector<int>* cells : {&model_, &shown_}) {
    std::copy(cells->begin() + width_, cells->begin() + static_cast<std::ptrdiff_t>(index(last, 1)) + width_,
              cells->begin());
    std::fill_n(cells->begin() + static_cast<std::ptrdiff_t>(index(last, 1)), width_, ' ');
  }
}

void ScreenOutput::clearArea() {
  for (int row = 1; row < height_; ++row) {
    moveTerminalCursor(row, 1);
    pending_ += "\x1b[2K";
    std::fill_n(model_.begin() + static_cast<std::ptrdiff_t>(index(row, 1)), width_, ' ');
    std::fill_n(shown_.begin() + static_cast<std::ptrdiff_t>(index(row, 1)), width_, ' ');
  }
  unflushed_ = true;
}

void ScreenOutput::draw(int row, int column) {
  const std::size_t at = index(row, column);
  if (shown_[at] == model_[at]) return;
  moveTerminalCursor(row, column);
  pending_ += glyphOf(static_cast<unsigned char>(model_[at]));
  shown_[at] = model_[at];
  unflushed_ = true;
  // After the last column the terminal's own idea of the cursor varies.
  if (column == width_) {
    terminalRow_ = terminalColumn_ = 0;
  } else {
    ++terminalColumn_;
  }
}

void ScreenOutput::moveTerminalCursor(int row, int column) {
  if (row == terminalRow_ && column == terminalColumn_) return;
  pending_ += cursorPosition(row, column);
  terminalRow_ = row;
  terminalColumn_ = column;
}

void ScreenOutput::showCursor() { moveTerminalCursor(row_, std::min(column_, width_)); }

void ScreenOutput::redraw() {
  // The scrolling area is cleared; the bottom row keeps what the terminal shows.
  setScrollingArea();
  for (int row = 1; row < height_; ++row) {
    moveTerminalCursor(row, 1);
    pending_ += "\x1b[2K";
  }
  std::fill(shown_.begin(), shown_.end(), ' ');
  for (int row = 1; row <= height_; ++row) {
    for (int column = 1; column <= width_; ++column) {
      if (model_[index(row, column)] != kUnknown) draw(row, column);
    }
  }
  unflushed_ = true;
}

void ScreenOutput::emitPending() {
  // Noted before the bytes go out: a restore from a signal that comes
  // while they do puts the cursor where they lead, at the end of the output.
  if (session_) session_->noteCursor(terminalRow_, terminalColumn_);
  terminal_.write(pending_);
  pending_.clear();
}

bool ScreenOutput::takeNewSize() {
  int width = 0;
  int height = 0;
  if (!started_ || !session_ || !session_->takeResized(width, height)) return false;
  resize(width, height);
  return true;
}

void ScreenOutput::resize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 2);
  if (width == width_ && height == height_) return;
  // The rows of the scrolling area keep their places from the top, unless
  // the cursor's row no longer fits: then the top rows go. The bottom row
  // stays the bottom row; columns beyond the new width go.
  const bool onBottomRow = row_ == height_;
  const int shift = onBottomRow ? 0 : std::max(0, row_ - (height - 1));
  std::vector<int> model(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kUnknown);
  const auto copyRow = [&](int from, int to) {
    for (int column = 1; column <= std::min(width, width_); ++column) {
      model[static_cast<std::size_t>(to - 1) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(column - 1)] = model_[index(from, column)];
    }
  };
  for (int row = 1 + shift; row < height_ && row - shift < height; ++row) copyRow(row, row - shift);
  copyRow(height_, height);
  movesSinceRead_.push_back({shift, height_, height, width});
  row_ = onBottomRow ? height : std::clamp(row_ - shift, 1, height - 1);
  column_ = std::min(column_, width + 1);
  width_ = width;
  height_ = height;
  model_ = std::move(model);
  // The terminal has moved what it showed its own way: all is drawn anew.
  shown_.assign(model_.size(), kUnknown);
  resetScrollingArea();
  pending_ += "\x1b[H\x1b[2J";
  setScrollingArea();
  for (int row = 1; row <= height_; ++row) {
    for (int column = 1; column <= width_; ++column) {
      if (model_[index(row, column)] != kUnknown) draw(row, column);
    }
  }
  unflushed_ = true;
}

void ScreenOutput::flush() {
  // A new size draws everything anew, which a resume asks for as well.
  const bool resized = takeNewSize();
  if (session_ && session_->takeResumed() && !resized) redraw();
  if (!unflushed_) return;
  showCursor();
  emitPending();
  unflushed_ = false;
}

}  // namespace quentar
