#include "console/print_template.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// Appends `wholeDigits` (without leading zeros, "" for a whole part of
// zero) as the field shows them, then exactly `field.decimalPlaces` digits
// of `fraction`: the field made in one buffer and appended at once.
void appendDecimal(std::string& out, const TemplateField& field, std::string_view wholeDigits,
                   std::string_view fraction, bool negative) {
  const std::size_t digits = wholeDigits.size();
  const std::size_t commas = field.separators && digits > 0 ? (digits - 1) / 3 : 0;
  const std::size_t width = digits + commas + (negative ? 1 : 0);
  const auto places = static_cast<std::size_t>(field.integerPlaces);
  const bool fits = width <= places;
  const std::size_t shownWidth = fits ? places : width + 1;  // too wide: "%" and the number in full
  const std::size_t total = shownWidth + (field.decimalPlaces > 0 ? 1 + fraction.size() : 0);
  char small[128];
  std::string large;
  char* const text = total <= sizeof small ? small : (large.resize(total), large.data());
  std::size_t at = 0;
  if (fits) {
    const std::size_t zero = digits == 0 && width < places ? 1 : 0;
    std::memset(text, ' ', places - width - zero);
    at = places - width - zero;
  } else {
    text[at++] = '%';
  }
  if (negative) text[at++] = '-';
  for (std::size_t i = 0; i < digits; ++i) {
    if (commas > 0 && i > 0 && (digits - i) % 3 == 0) text[at++] = ',';
    text[at++] = wholeDigits[i];
  }
  if (fits && digits == 0 && width < places) text[at++] = '0';
  if (field.decimalPlaces > 0) {
    text[at++] = '.';
    std::memcpy(text + at, fraction.data(), fraction.size());
    at += fraction.size();
  }
  out.append(text, at);
}

// The digits of n, none for 0.
std::string_view wholeDigitsOf(std::uint64_t n, std::array<char, 24>& buffer) {
  if (n == 0) return {};
  if (n < 100000) {
    // The common case, a 16-bit integer's size, without the general conversion.
    std::size_t at = buffer.size();
    for (; n > 0; n /= 10) buffer[--at] = static_cast<char>('0' + n % 10);
    return std::string_view(buffer.data() + at, buffer.size() - at);
  }
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), n).ptr;
  return std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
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
  blankLine_ = literals_[0];
  for (std::size_t f = 0; f < fields_.size(); ++f) {
    starts_.push_back(blankLine_.size());
    blankLine_.append(static_cast<std::size_t>(fields_[f].width), ' ');
    blankLine_ += literals_[f + 1];
    ends_.push_back(blankLine_.size());
  }
}

void appendNumericField(std::string& out, const TemplateField& field, std::int16_t n) {
  const int value = n;
  std::array<char, 24> buffer;
  const std::string_view whole = wholeDigitsOf(static_cast<std::uint64_t>(std::abs(value)), buffer);
  constexpr std::string_view kZeros = "0000000000000000";
  const auto places = static_cast<std::size_t>(field.decimalPlaces);
  if (places <= kZeros.size()) {
    appendDecimal(out, field, whole, kZeros.substr(0, places), value < 0);
  } else {
    appendDecimal(out, field, whole, std::string(places, '0'), value < 0);
  }
}

void appendNumericField(std::string& out, const TemplateField& field, float x) {
  const int places = field.decimalPlaces;
  const double magnitude = std::fabs(static_cast<double>(x));
  if (places <= 3 && magnitude < 1e9) {
    // The exact value of x scaled to the field's places, rounded half away
    // from zero. The 16-digit expansion rounds alike here: a float is never
    // closer to a half of the last place than its own precision, far above
    // the sixteenth digit.
    constexpr double kScales[] = {1, 10, 100, 1000};
    const auto scale = static_cast<std::uint64_t>(kScales[places]);
    const auto rounded = static_cast<std::uint64_t>(std::floor(magnitude * kScales[places] + 0.5));
    std::array<char, 24> buffer;
    const std::string_view whole = wholeDigitsOf(rounded / scale, buffer);
    char fraction[4] = {'0', '0', '0', '0'};
    std::uint64_t rest = rounded % scale;
    for (int i = places - 1; i >= 0; --i, rest /= 10) fraction[i] = static_cast<char>('0' + rest % 10);
    appendDecimal(out, field, whole, std::string_view(fraction, static_cast<std::size_t>(places)), x < 0);
    return;
  }
  Decimal d = decimalExpansion(x, kExpansionDigits);
  roundToPlaces(d, places);
  appendDecimal(out, field, d.integerDigits(), d.fractionDigits(places), x < 0);
}

}  // namespace quentar
