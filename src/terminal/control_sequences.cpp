/*
 * Builds cursor and scrolling sequences byte by byte into the caller's buffer. Each put function
 * returns the length it wrote and adds no terminating zero, so pieces are chained by adding up the
 * lengths.
 */
#include "terminal/control_sequences.h"

namespace quentar {
namespace {

std::size_t putNumber(char* out, int value) {
  char digits[12];
  std::size_t n = 0;
  // A negative value is written as 0, since the digit arithmetic below needs a non-negative one.
  if (value < 0) value = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < sizeof digits);
  // Digits were collected lowest first: 120 is held as 0, 2, 1 and turned round here.
  for (std::size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

std::size_t putText(char* out, const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') {
    out[n] = text[n];
    ++n;
  }
  return n;
}

}  // namespace

std::size_t putScrollingArea(char* out, int bottom) {
  std::size_t n = putText(out, "\x1b[1;");
  n += putNumber(out + n, bottom);
  out[n++] = 'r';
  return n;
}

std::size_t putWholeScreenScrolling(char* out) {
  // Resetting the margins homes the cursor: it is saved and restored around.
  return putText(out,
                 "\x1b"
                 "7\x1b[r\x1b"
                 "8");
}

std::size_t putCursorPosition(char* out, int row, int column) {
  std::size_t n = putText(out, "\x1b[");
  n += putNumber(out + n, row);
  out[n++] = ';';
  n += putNumber(out + n, column);
  out[n++] = 'H';
  return n;
}

// Makes a string, which may allocate: not for a signal handler.
std::string cursorPosition(int row, int column) {
  char out[kSequenceRoom];
  return std::string(out, putCursorPosition(out, row, column));
}

}  // namespace quentar
