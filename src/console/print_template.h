#pragma once
// A print template: literal text with numeric fields ("##,###.#") and text
// fields (a backslash, n blanks, a backslash) into which items are formatted.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "values/text.h"

namespace quentar {

struct TemplateField {
  enum class Kind { numeric, text } kind = Kind::numeric;
  int width = 0;
  int integerPlaces = 0;  // numeric: the number signs and commas before the point
  int decimalPlaces = 0;  // numeric: the number signs after the point
  bool separators = false;
};

class PrintTemplate {
 public:
  explicit PrintTemplate(std::string_view text);

  std::size_t fieldCount() const { return fields_.size(); }
  const TemplateField& field(std::size_t i) const { return fields_[i]; }
  // Literal text before field i; literal(fieldCount()) is the text after the last field.
  const std::string& literal(std::size_t i) const { return literals_[i]; }

  // The template filled with blanks where its fields stand, each field as
  // wide as it is written: the line of items that fit their fields, before
  // they are put in. Field i starts at fieldStart(i); the line up to field
  // i and the literal after it ends at filledEnd(i).
  const std::string& blankLine() const { return blankLine_; }
  std::size_t fieldStart(std::size_t i) const { return starts_[i]; }
  std::size_t filledEnd(std::size_t i) const { return ends_[i]; }

 private:
  std::vector<TemplateField> fields_;
  std::vector<std::string> literals_;
  std::string blankLine_;
  std::vector<std::size_t> starts_;
  std::vector<std::size_t> ends_;
};

// Appends the number as a numeric field shows it.
void appendNumericField(std::string& out, const TemplateField& field, std::int16_t n);
void appendNumericField(std::string& out, const TemplateField& field, float x);

}  // namespace quentar
