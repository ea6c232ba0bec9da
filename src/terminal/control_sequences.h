#pragma once
// The control sequences that set and reset what the run changes on the
// screen, each made in one place. They are built into a caller's buffer
// without the heap, so that a signal handler can build them too.

#include <cstddef>
#include <string>

namespace quentar {

// Room enough for any sequence below.
inline constexpr std::size_t kSequenceRoom = 64;

// ESC [ 1 ; bottom r: rows 1 to `bottom` scroll (the cursor goes home).
std::size_t putScrollingArea(char* out, int bottom);
// ESC 7 ESC [ r ESC 8: the whole screen scrolls again, the cursor stays.
std::size_t putWholeScreenScrolling(char* out);
// ESC [ row ; column H.
std::size_t putCursorPosition(char* out, int row, int column);
// CAN: ends any control sequence the terminal is in the middle of.
inline constexpr char kCancelSequence = '\x18';

std::string cursorPosition(int row, int column);

}  // namespace quentar
