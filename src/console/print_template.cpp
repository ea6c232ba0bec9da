#include "console/print_template.h"

#include <cstdlib>

#include "values/decimal.h"

namespace quentar {
namespace {

// Scans a numeric field at text[start] == '#'; returns its length.
std::size_t scanNumericField(std::string_view text, std::size_t start, TemplateField& field) {
  std::size_t end = start;
  std::size_t lastSign = start;
  while (end < text.size() && (text[end] == '#' || text[end] == ',')) {
    if (text[end] == '#') lastSign = end;
    ++end;
  }
  end = lastSign + 1;  // commas behind the last number sign are literal text
  for (std::size_t i = start; i < end; ++i) {
    if (text[i] == ',') field.separators = true;
  }
  field.integerPlaces = static_cast<int>(end - start);
  if (end + 1 < text.size() && text[end] == '.' && text[end + 1] == '#') {
    ++end;
    while (end < text.size() && text[end] == '#') {
      ++field.decimalPlaces;
      ++end;
    }
  }
  field.width = static_cast<int>(end - start);
  return end - start;
}

// A text field is a backslash, blanks, and a backslash; returns its length or 0.
std::size_t scanTextField(std::string_view text, std::size_t start) {
  std::size_t end = start + 1;
  while (end < text.size() && text[end] == ' ') ++end;
  return end < text.size() && text[end] == '\\' ? end - start + 1 : 0;
}

std::string withSeparators(const std::string& digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

Text formatDecimal(const TemplateField& field, const Decimal& d, bool negative) {
  std::string whole = field.separators ? withSeparators(d.integerDigits()) : d.integerDigits();
  const bool zeroWhole = whole.empty();
  if (negative) whole.insert(whole.begin(), '-');
  const int room = static_cast<int>(whole.size());
  Text out;
  if (room <= field.integerPlaces) {
    if (zeroWhole && room < field.integerPlaces) whole += '0';
    out.assign(static_cast<std::size_t>(field.integerPlaces) - whole.size(), ' ');
    out += whole;
  } else {
    // Too wide for the field: "%" and the number in full, however far it overflows.
    out = "%";
    out += whole;
  }
  if (field.decimalPlaces > 0) {
    out += '.';
    out += d.fractionDigits(field.decimalPlaces);
  }
  return out;
}

}  // namespace

PrintTemplate::PrintTemplate(std::string_view text) {
  std::string literal;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t length = 0;
    TemplateField field;
    if (text[i] == '#') {
      length = scanNumericField(text, i, field);
    } else if (text[i] == '\\' && (length = scanTextField(text, i)) > 0) {
      field.kind = TemplateField::Kind::text;
      field.width = static_cast<int>(length);
    }
    if (length == 0) {
      literal += text[i++];
      continue;
    }
    literals_.push_back(std::move(literal));
    literal.clear();
    fields_.push_back(field);
    i += length;
  }
  literals_.push_back(std::move(literal));
}

Text formatNumericField(const TemplateField& field, std::int16_t n) {
  const int value = n;
  Decimal d;
  d.digits = value == 0 ? "" : std::to_string(std::abs(value));
  d.pointPosition = static_cast<int>(d.digits.size());
  return formatDecimal(field, d, value < 0);
}

Text formatNumericField(const TemplateField& field, float x) {
  Decimal d = decimalExpansion(x, kExpansionDigits);
  roundToPlaces(d, field.decimalPlaces);
  return formatDecimal(field, d, x < 0);
}

Text formatTextField(const TemplateField& field, std::string_view text) {
  const auto width = static_cast<std::size_t>(field.width);
  Text out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace quentar
