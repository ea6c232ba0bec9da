#pragma once
// The print model. A print statement is a run of items, each a text, a
// 16-bit integer or a single-precision number, and ends either with a line
// end or without one (the next statement goes on where it stopped). A number
// prints as its sign place (blank or "-"), its digits and one blank. An item
// that does not fit the rest of the line starts a new one, unless the cursor
// stands in column 1 already.
//
// startTemplate() switches to formatted printing: each following item fills
// the template's next field, with the literal text between fields written as
// it comes. The template stays in force across statements that end without a
// line end, and the first line end ends it. Items beyond the last field start
// the template over on the same line.
//
// Also here: the cursor (read, and moved within the screen) and the key poll,
// which first shows everything printed so far.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "console/console_output.h"
#include "console/print_template.h"
#include "terminal/key_source.h"
#include "values/text.h"

namespace quentar {

enum class Ending { continueLine, endLine };
inline constexpr Ending kContinueLine = Ending::continueLine;
inline constexpr Ending kEndLine = Ending::endLine;

// An item is printed before its statement returns: a text item may look
// into storage of the caller's.
using PrintItem = std::variant<std::string_view, std::int16_t, float>;

class Console {
 public:
  Console(ConsoleOutput& output, KeySource& keys) : output_(output), keys_(keys) {}

  void printItem(const PrintItem& item, Ending ending);
  void printText(std::string_view text, Ending ending) { printItem(text, ending); }
  void printInteger(std::int16_t n, Ending ending) { printItem(n, ending); }
  void startTemplate(std::string_view templateText);
  // A whole statement of formatted items: startTemplate(templateText), then
  // each item, the last with `ending`, byte for byte. Items that all fit
  // their fields (a table's row) are put into the template's line in one go.
  void printFields(std::string_view templateText, std::span<const PrintItem> items, Ending ending);

  int cursorRow() { return writeFormattedThenOutput().cursorRow(); }
  int cursorColumn() { return writeFormattedThenOutput().cursorColumn(); }
  void locateCursor(int row, int column);

  // One key, never waiting; nullopt when redirected input is used up.
  std::optional<Text> pollKey();
  void flush() { writeFormattedThenOutput().flush(); }
  // A text of the program's own outside the print model (the failure
  // report): each CR LF in it a line end, the rest written as it stands.
  void printLines(std::string_view text);
  void showNow() { writeFormattedThenOutput().showNow(); }
  // Prints each run's texts `parts` without a line end, then puts the
  // cursor back where it stood and shows it, the run's `times` times over:
  // the progress texts of a run of steps, one for each. The same as
  // printing them item by item, byte for byte.
  // With a `key` (not 0) that the caller gives these runs only, the output
  // may keep what they made, for showKept.
  void showRepeated(std::span<const RepeatedParts> runs, std::uint64_t key = 0);
  // Shows the runs shown before under `key` again, where the output kept
  // them from the place the cursor stands: the same bytes. False, with
  // nothing shown, otherwise.
  bool showKept(std::uint64_t key);
  void showRepeated(std::span<const std::string_view> parts, std::size_t times) {
    const RepeatedParts run{parts, times};
    showRepeated(std::span<const RepeatedParts>(&run, 1));
  }
  void clearAhead(int cells) { writeFormattedThenOutput().clearAhead(cells); }

 private:
  void printPlain(const PrintItem& item);
  void printFormatted(const PrintItem& item);
  // The text of a number item for field `index`, kept for the same number.
  const Text& fieldText(std::size_t index, const TemplateField& field, const PrintItem& item);
  // The items, one a field from the first on, into the template's line;
  // false, with nothing printed, where one does not fit its field or its kind.
  bool fillLine(std::span<const PrintItem> items);
  // Writes the formatted text of the statement so far to the output, and
  // gives the output.
  ConsoleOutput& writeFormattedThenOutput();
  // The output, with the formatted text written, where runs can be
  // repeated by it: no template in force and a cursor inside the screen.
  ConsoleOutput* outputInPlace();

  ConsoleOutput& output_;
  KeySource& keys_;
  // The template in force, parsed once for as long as the same text is
  // started again, and the field that takes the next item.
  std::optional<PrintTemplate> layout_;
  Text layoutText_;
  bool formatting_ = false;
  std::optional<std::size_t> waiting_;
  // Formatted text not yet handed to the output: a row goes out whole.
  Text formatted_;
  // Each numeric field's last two numbers and their texts, for a number
  // that comes again (the carried-over columns of a long listing, and rows
  // of two kinds in turn).
  struct FieldMemo;
  static std::uint64_t numberKey(const PrintItem& item);
  const Text& newFieldText(FieldMemo& memo, const TemplateField& field, const PrintItem& item,
                           std::uint64_t number);
  struct FieldMemo {
    // The number's kind above its bits (an integer's, or a float's): 0 for none.
    std::uint64_t number = 0;
    Text text;
    std::uint64_t earlierNumber = 0;  // the one before, and its text
    Text earlierText;
  };
  std::vector<FieldMemo> memos_;
  // The items of a whole row laid out as bytes: each text as its field
  // shows it, each number as its memo key.
  class RowKey {
   public:
    // False where they do not fit the key.
    bool take(const PrintTemplate& layout, std::span<const PrintItem> items);
    std::string_view view() const { return {bytes_.data(), size_}; }

   private:
    std::array<char, 256> bytes_;
    std::size_t size_ = 0;
  };
  // The last two whole rows of the template (a report's rows of two kinds
  // in turn) and the lines they made.
  struct RowMemo {
    Text key;
    Text line;
  };
  // The line of a row kept under `key`, after the statement so far, with
  // the items `count` took; false where there is none.
  bool rowFromMemo(const RowKey& key, std::size_t count);
  void keepRow(const RowKey& key, std::string_view line);
  std::array<RowMemo, 2> rows_;
  std::size_t olderRow_ = 0;
  unsigned rowsMissed_ = 0;  // one after another, up to a limit
  unsigned rowsSkipped_ = 0;
};

}  // namespace quentar
