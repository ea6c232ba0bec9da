#include "console/console.h"

#include <algorithm>
#include <bit>

#include "failure/failure.h"
#include "values/number_text.h"

namespace quentar {
namespace {

// The text of a number item: its number text and one blank.
Text numberItemText(const PrintItem& item) {
  if (const auto* n = std::get_if<std::int16_t>(&item)) return numberText(*n) + ' ';
  return numberText(std::get<float>(item)) + ' ';
}

}  // namespace

ConsoleOutput& Console::writeFormattedThenOutput() {
  if (!formatted_.empty()) {
    output_.write(formatted_);
    formatted_.clear();
  }
  return output_;
}

void Console::printItem(const PrintItem& item, Ending ending) {
  if (formatting_) {
    printFormatted(item);
  } else {
    printPlain(item);
  }
  if (ending == kEndLine) {
    writeFormattedThenOutput().lineEnd();
    formatting_ = false;
  }
}

void Console::printPlain(const PrintItem& item) {
  const auto* view = std::get_if<std::string_view>(&item);
  const Text number = view ? Text() : numberItemText(item);
  const std::string_view text = view ? *view : std::string_view(number);
  ConsoleOutput& out = writeFormattedThenOutput();
  const int room = out.width() - out.column() + 1;
  if (static_cast<int>(text.size()) > room && out.column() != 1) out.lineEnd();
  out.write(text);
}

void Console::startTemplate(std::string_view templateText) {
  if (!layout_ || layoutText_ != templateText) {
    layout_.emplace(templateText);
    layoutText_.assign(templateText);
    memos_.assign(layout_->fieldCount(), FieldMemo{});
  }
  formatting_ = true;
  waiting_.reset();
}

void Console::printFormatted(const PrintItem& item) {
  const PrintTemplate& layout = *layout_;
  if (!waiting_) {
    if (layout.fieldCount() == 0) raiseFailure(kIllegalFunctionCall);
    formatted_ += layout.literal(0);
    waiting_ = 0;
  }
  const std::size_t index = *waiting_;
  const TemplateField& field = layout.field(index);
  const auto* text = std::get_if<std::string_view>(&item);
  if ((field.kind == TemplateField::Kind::text) != (text != nullptr)) raiseFailure(kTypeMismatch);
  if (text) {
    // Cut to the field, or padded with blanks.
    const auto width = static_cast<std::size_t>(field.width);
    const std::string_view shown = text->substr(0, width);
    formatted_ += shown;
    formatted_.append(width - shown.size(), ' ');
  } else {
    FieldMemo& memo = memos_[index];
    const auto* n = std::get_if<std::int16_t>(&item);
    const auto number = n ? decltype(memo.number)(*n)
                          : decltype(memo.number)(std::bit_cast<std::uint32_t>(std::get<float>(item)));
    if (memo.number != number) {
      memo.text.clear();
      if (n) {
        appendNumericField(memo.text, field, *n);
      } else {
        appendNumericField(memo.text, field, std::get<float>(item));
      }
      memo.number = number;
    }
    formatted_ += memo.text;
  }
  formatted_ += layout.literal(index + 1);
  waiting_ = index + 1 < layout.fieldCount() ? std::optional<std::size_t>(index + 1) : std::nullopt;
}

void Console::printLines(std::string_view text) {
  ConsoleOutput& out = writeFormattedThenOutput();
  for (std::size_t end; (end = text.find("\r\n")) != std::string_view::npos; text.remove_prefix(end + 2)) {
    out.write(text.substr(0, end));
    out.lineEnd();
  }
  out.write(text);
}

void Console::locateCursor(int row, int column) {
  ConsoleOutput& out = writeFormattedThenOutput();
  out.followContents(row, column);
  if (row < 1 || row > out.height() || column < 1 || column > out.width()) {
    raiseFailure(kIllegalFunctionCall);
  }
  out.moveCursor(row, column);
}

void Console::showRepeated(std::span<const std::string_view> parts, std::size_t times) {
  if (times == 0) return;
  if (!formatting_) {
    ConsoleOutput& out = writeFormattedThenOutput();
    // The place it goes back to must be one locateCursor takes as it is.
    const int row = out.cursorRow();
    const int column = out.cursorColumn();
    int followedRow = row;
    int followedColumn = column;
    out.followContents(followedRow, followedColumn);
    const bool inside = followedRow == row && followedColumn == column && row >= 1 && row <= out.height() &&
                        column >= 1 && column <= out.width();
    if (inside && out.repeatPlain(parts, times)) return;
  }
  for (std::size_t t = 0; t < times; ++t) {
    const int row = cursorRow();
    const int column = cursorColumn();
    for (const std::string_view part : parts) printText(part, kContinueLine);
    locateCursor(row, column);
    showNow();
  }
}

std::optional<Text> Console::pollKey() {
  writeFormattedThenOutput().flushBeforeKeys();
  return keys_.poll();
}

}  // namespace quentar
