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

 private:
  std::vector<TemplateField> fields_;
  std::vector<std::string> literals_;
};

// Appends the number as a numeric field shows it.
void appendNumericField(std::string& out, const TemplateField& field, std::int16_t n);
void appendNumericField(std::string& out, const TemplateField& field, float x);

}  // namespace quentar
