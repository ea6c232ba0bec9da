#include "console/console.h"

#include "values/number_text.h"
#include "failure/failure.h"

namespace quentar {
namespace {

Text plainText(const PrintItem& item) {
  if (const auto* text = std::get_if<Text>(&item)) return *text;
  if (const auto* n = std::get_if<std::int16_t>(&item)) return numberText(*n) + ' ';
  return numberText(std::get<float>(item)) + ' ';
}

}  // namespace

void Console::printItem(const PrintItem& item, Ending ending) {
  if (formatting_) {
    printFormatted(item);
  } else {
    printPlain(item);
  }
  if (ending == kEndLine) {
    output_.lineEnd();
    formatting_.reset();
  }
}

void Console::printPlain(const PrintItem& item) {
  const Text text = plainText(item);
  const int room = output_.width() - output_.column() + 1;
  if (static_cast<int>(text.size()) > room && output_.column() != 1) output_.lineEnd();
  output_.write(text);
}

void Console::startTemplate(std::string_view templateText) {
  formatting_.emplace(Formatting{PrintTemplate(templateText), std::nullopt});
}

void Console::printFormatted(const PrintItem& item) {
  const PrintTemplate& layout = formatting_->layout;
  if (!formatting_->waiting) {
    if (layout.fieldCount() == 0) raiseFailure(kIllegalFunctionCall);
    output_.write(layout.literal(0));
    formatting_->waiting = 0;
  }
  const std::size_t index = *formatting_->waiting;
  const TemplateField& field = layout.field(index);
  const auto* text = std::get_if<Text>(&item);
  if ((field.kind == TemplateField::Kind::text) != (text != nullptr)) raiseFailure(kTypeMismatch);
  if (text) {
    output_.write(formatTextField(field, *text));
  } else if (const auto* n = std::get_if<std::int16_t>(&item)) {
    output_.write(formatNumericField(field, *n));
  } else {
    output_.write(formatNumericField(field, std::get<float>(item)));
  }
  output_.write(layout.literal(index + 1));
  formatting_->waiting =
      index + 1 < layout.fieldCount() ? std::optional<std::size_t>(index + 1) : std::nullopt;
}

void Console::locateCursor(int row, int column) {
  if (row < 1 || row > output_.height() || column < 1 || column > output_.width()) {
    raiseFailure(kIllegalFunctionCall);
  }
  output_.moveCursor(row, column);
}

std::optional<Text> Console::pollKey() {
  output_.flush();
  return keys_.poll();
}

}  // namespace quentar
