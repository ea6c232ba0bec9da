#pragma once
// One place where printed text appears: a redirected byte stream or the
// screen. The print model in Console is the same for both.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quentar {

// Texts shown `times` times over, each time behind a cursor that goes back.
struct RepeatedParts {
  std::span<const std::string_view> parts;
  std::size_t times = 0;
};

class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;

  // Writes the bytes of a printed item; control bytes act as this output defines.
  virtual void write(std::string_view bytes) = 0;
  virtual void lineEnd() = 0;
  // The 1-based column of the next character, as the line-fit rule sees it.
  virtual int column() const = 0;

  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual int cursorRow() const = 0;
  virtual int cursorColumn() const = 0;
  // Moves the cursor; row and column are already checked against the screen.
  virtual void moveCursor(int row, int column) = 0;
  // Where a place read with cursorRow and cursorColumn stands now: a window
  // that changed size since has moved the screen's contents, and a place
  // that went back to follows them. The place itself where nothing moved.
  virtual void followContents(int& /*row*/, int& /*column*/) const {}

  // Hands everything buffered to the system: at the end of a run, before a
  // key poll and before a failure report.
  virtual void flush() = 0;
  // Before a key poll: what was printed goes out, unless nobody waits on it.
  virtual void flushBeforeKeys() { flush(); }
  // Makes what was printed visible now where that matters while the run
  // goes on (the progress on a screen); a redirected output keeps it
  // buffered, so that a conversion costs no write per packet.
  virtual void showNow() {}
  // Blanks the next `cells` cells without moving the cursor; an output
  // without cells ignores it.
  virtual void clearAhead(int /*cells*/) {}
  // Prints each run's texts `parts` (plain characters, no control bytes),
  // each as an item that starts a new line where it does not fit the rest
  // of this one, the run's `times` times over, the cursor back where it
  // stood after each time. Gives how many runs from the first this output
  // did so itself; the console does the next item by item. A redirected
  // output does them without a call per item: the progress of a long
  // conversion.
  virtual std::size_t repeatPlain(std::span<const RepeatedParts> /*runs*/) { return 0; }
  // As repeatPlain, and where it did them all, the bytes they made are kept
  // under `key` (one the caller gives the same runs only): repeatKept
  // makes them again from the same column without the runs.
  virtual std::size_t repeatPlainKept(std::span<const RepeatedParts> runs, std::uint64_t /*key*/) {
    return repeatPlain(runs);
  }
  // Does the runs kept under `key` again, where they were kept from this
  // column: false, with nothing done, otherwise.
  virtual bool repeatKept(std::uint64_t /*key*/) { return false; }
};

}  // namespace quentar
