#include "console/console.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "failure/failure.h"
#include "values/number_text.h"

namespace quentar {
namespace {

// Copies `size` bytes, from one to two words of `Word`, as two words that
// may overlap.
template <class Word>
[[gnu::always_inline]] inline void copyAsTwoWords(char* to, const char* from, std::size_t size) {
  Word head;
  Word tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + size - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
}

// Copies a few bytes (a field's text) without a call where it can.
[[gnu::always_inline]] inline void copyBytes(char* to, const char* from, std::size_t size) {
  if (size >= 8 && size <= 16) {
    copyAsTwoWords<std::uint64_t>(to, from, size);
  } else if (size >= 4 && size < 8) {
    copyAsTwoWords<std::uint32_t>(to, from, size);
  } else if (size > 0 && size < 4) {
    const char first = from[0];
    const char middle = from[size / 2];
    const char last = from[size - 1];
    to[0] = first;
    to[size / 2] = middle;
    to[size - 1] = last;
  } else if (size > 16) {
    std::memcpy(to, from, size);
  }
}

// The most fields a statement's items fill in one go.
constexpr std::size_t kMaxLineFields = 8;

// Rows that did not come again, one after another, before only one in
// kRowsSkipped is looked for among the last ones.
constexpr unsigned kRowsMissedAtMost = 8;
constexpr unsigned kRowsSkipped = 64;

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
    rows_ = {};
  }
  formatting_ = true;
  waiting_.reset();
}

void Console::printFormatted(const PrintItem& item) {
  if (fillLine(std::span<const PrintItem>(&item, 1))) return;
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
    formatted_ += fieldText(index, field, item);
  }
  formatted_ += layout.literal(index + 1);
  waiting_ = index + 1 < layout.fieldCount() ? std::optional<std::size_t>(index + 1) : std::nullopt;
}

void Console::keepRow(const RowKey& key, std::string_view line) {
  RowMemo& row = rows_[olderRow_];
  olderRow_ = 1 - olderRow_;
  row.key.assign(key.view());
  row.line.assign(line);
}

bool Console::rowFromMemo(const RowKey& key, std::size_t count) {
  for (const RowMemo& row : rows_) {
    if (row.key != key.view()) continue;
    rowsMissed_ = 0;
    formatted_ += row.line;
    waiting_ = count < layout_->fieldCount() ? std::optional<std::size_t>(count) : std::nullopt;
    return true;
  }
  if (rowsMissed_ < kRowsMissedAtMost) ++rowsMissed_;
  return false;
}

bool Console::RowKey::take(const PrintTemplate& layout, std::span<const PrintItem> items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (const auto* text = std::get_if<std::string_view>(&items[i])) {
      // Only what its field shows of a text.
      const std::string_view shown = text->substr(0, static_cast<std::size_t>(layout.field(i).width));
      if (shown.size() > 255 || size_ + 2 + shown.size() > bytes_.size()) return false;
      bytes_[size_++] = 't';
      bytes_[size_++] = static_cast<char>(shown.size());
      std::memcpy(bytes_.data() + size_, shown.data(), shown.size());
      size_ += shown.size();
      continue;
    }
    if (size_ + 9 > bytes_.size()) return false;
    const std::uint64_t number = numberKey(items[i]);
    bytes_[size_++] = 'n';
    std::memcpy(bytes_.data() + size_, &number, sizeof number);
    size_ += sizeof number;
  }
  return true;
}

// A number item's memo key: its kind above its bits.
std::uint64_t Console::numberKey(const PrintItem& item) {
  if (const auto* n = std::get_if<std::int16_t>(&item))
    return (std::uint64_t{1} << 32) | static_cast<std::uint16_t>(*n);
  return (std::uint64_t{2} << 32) | std::bit_cast<std::uint32_t>(std::get<float>(item));
}

const Text& Console::fieldText(std::size_t index, const TemplateField& field, const PrintItem& item) {
  FieldMemo& memo = memos_[index];
  const std::uint64_t number = numberKey(item);
  if (memo.number == number) return memo.text;
  if (memo.earlierNumber == number) {
    std::swap(memo.number, memo.earlierNumber);
    memo.text.swap(memo.earlierText);
    return memo.text;
  }
  return newFieldText(memo, field, item, number);
}

const Text& Console::newFieldText(FieldMemo& memo, const TemplateField& field, const PrintItem& item,
                                  std::uint64_t number) {
  const auto* n = std::get_if<std::int16_t>(&item);
  const bool nextOfLast = n && memo.number >> 32 == 1 &&
                          *n == static_cast<std::int16_t>(static_cast<std::uint16_t>(memo.number)) + 1;
  if (nextOfLast && field.decimalPlaces == 0 && !memo.text.empty()) {
    // The next whole number, where only its last digit changes: the same
    // text with that digit one up (one down below zero): a listing's block
    // numbers.
    char& last = memo.text.back();
    const bool up = *n > 0 && last >= '0' && last < '9';
    const bool down = *n < 0 && last > '0' && last <= '9';
    if (up || down) {
      last = static_cast<char>(up ? last + 1 : last - 1);
      memo.number = number;
      return memo.text;
    }
  }
  std::swap(memo.number, memo.earlierNumber);
  memo.text.swap(memo.earlierText);
  memo.text.clear();
  if (n) {
    appendNumericField(memo.text, field, *n);
  } else {
    appendNumericField(memo.text, field, std::get<float>(item));
  }
  memo.number = number;
  return memo.text;
}

void Console::printFields(std::string_view templateText, std::span<const PrintItem> items, Ending ending) {
  startTemplate(templateText);
  if (items.empty() || !fillLine(items)) {
    for (std::size_t i = 0; i < items.size(); ++i)
      printItem(items[i], i + 1 == items.size() ? ending : kContinueLine);
    return;
  }
  if (ending == kEndLine) {
    writeFormattedThenOutput().lineEnd();
    formatting_ = false;
  }
}

bool Console::fillLine(std::span<const PrintItem> items) {
  const PrintTemplate& layout = *layout_;
  const std::size_t first = waiting_.value_or(0);
  const std::size_t count = items.size();
  if (first + count > layout.fieldCount() || count > kMaxLineFields) return false;
  // The template's line from the first field's literal text (or from the
  // field itself, where the statement before wrote that text) to the
  // literal text after the last, its fields blank; a number too wide for
  // its field widens it, and what follows moves right by as much. Then
  // the items over the blanks.
  const std::size_t from = waiting_ ? layout.fieldStart(first) : 0;
  // A whole row as one of the last two: the line they made. Where rows
  // have not come again for a while (a listing's numbered rows), only one
  // in a number is looked for.
  RowKey key;
  const bool keyed = !waiting_ && (rowsMissed_ < kRowsMissedAtMost || ++rowsSkipped_ % kRowsSkipped == 0) &&
                     key.take(layout, items);
  if (keyed && rowFromMemo(key, count)) return true;
  struct Piece {
    const char* data;
    std::size_t size;
    std::size_t place;  // in the line made here
  };
  Piece texts[kMaxLineFields];  // filled below, item by item
  std::size_t shift = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t index = first + i;
    const TemplateField& field = layout.field(index);
    const auto width = static_cast<std::size_t>(field.width);
    std::string_view shown;
    if (const auto* text = std::get_if<std::string_view>(&items[i])) {
      if (field.kind != TemplateField::Kind::text) return false;
      shown = text->substr(0, width);
    } else {
      if (field.kind != TemplateField::Kind::numeric) return false;
      shown = fieldText(index, field, items[i]);
    }
    texts[i] = {shown.data(), shown.size(), layout.fieldStart(index) - from + shift};
    if (shown.size() > width) shift += shown.size() - width;
  }
  const std::string& blank = layout.blankLine();
  const std::size_t to = layout.filledEnd(first + count - 1);
  const std::size_t start = formatted_.size();
  formatted_.resize(start + (to - from) + shift);
  char* const line = formatted_.data() + start;
  if (shift == 0) {
    std::memcpy(line, blank.data() + from, to - from);
  } else {
    // The blank line in pieces, each after a widened field moved right.
    std::size_t copied = from;
    std::size_t moved = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t index = first + i;
      const auto width = static_cast<std::size_t>(layout.field(index).width);
      if (texts[i].size <= width) continue;
      const std::size_t end = layout.fieldStart(index) + width;
      std::memcpy(line + (copied - from) + moved, blank.data() + copied, end - copied);
      copied = end;
      moved += texts[i].size - width;
    }
    std::memcpy(line + (copied - from) + moved, blank.data() + copied, to - copied);
  }
  for (std::size_t i = 0; i < count; ++i) copyBytes(line + texts[i].place, texts[i].data, texts[i].size);
  if (keyed) keepRow(key, std::string_view(line, formatted_.size() - start));
  const std::size_t next = first + count;
  waiting_ = next < layout.fieldCount() ? std::optional<std::size_t>(next) : std::nullopt;
  return true;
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

ConsoleOutput* Console::outputInPlace() {
  if (formatting_) return nullptr;
  ConsoleOutput& out = writeFormattedThenOutput();
  // The place it goes back to must be one locateCursor takes as it is.
  const int row = out.cursorRow();
  const int column = out.cursorColumn();
  int followedRow = row;
  int followedColumn = column;
  out.followContents(followedRow, followedColumn);
  const bool inside = followedRow == row && followedColumn == column && row >= 1 && row <= out.height() &&
                      column >= 1 && column <= out.width();
  return inside ? &out : nullptr;
}

void Console::showRepeated(std::span<const RepeatedParts> runs, std::uint64_t key) {
  while (!runs.empty()) {
    if (ConsoleOutput* out = outputInPlace()) {
      runs = runs.subspan(key != 0 ? out->repeatPlainKept(runs, key) : out->repeatPlain(runs));
      if (runs.empty()) return;
    }
    key = 0;
    // The first run left, item by item.
    const RepeatedParts& run = runs.front();
    for (std::size_t t = 0; t < run.times; ++t) {
      const int row = cursorRow();
      const int column = cursorColumn();
      for (const std::string_view part : run.parts) printText(part, kContinueLine);
      locateCursor(row, column);
      showNow();
    }
    runs = runs.subspan(1);
  }
}

bool Console::showKept(std::uint64_t key) {
  ConsoleOutput* out = outputInPlace();
  return out && out->repeatKept(key);
}

std::optional<Text> Console::pollKey() {
  writeFormattedThenOutput().flushBeforeKeys();
  return keys_.poll();
}

}  // namespace quentar
