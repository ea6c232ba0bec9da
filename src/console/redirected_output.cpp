#include "console/redirected_output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/cp437.h"

namespace quentar {
namespace {

// The length of the run of bytes at the start of `bytes` that are neither
// line ends nor tabs (all above 0Dh), eight at a time where it can.
std::size_t plainRun(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    // A byte below 0Eh sets its high bit here (bytes of 80h and above never do).
    if (((word - kOnes * 0x0E) & ~word & kHighs) != 0) break;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) > '\r') ++i;
  return i;
}

}  // namespace

RedirectedOutput::~RedirectedOutput() { flush(); }

void RedirectedOutput::appendAcross(std::string_view bytes) {
  while (!bytes.empty()) {
    if (buffered_ == kBufferSize) flush();
    const std::size_t take = std::min(bytes.size(), kBufferSize - buffered_);
    std::memcpy(buffer_.get() + buffered_, bytes.data(), take);
    buffered_ += take;
    bytes.remove_prefix(take);
  }
}

namespace {

// The bytes the console acts on; every other byte below 20h, 7Fh and the
// bytes above are drawn.
bool isDrawn(unsigned char byte) {
  switch (byte) {
    case 0x07:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
      return false;
    default:
      return byte < 0x20 || byte >= 0x7F;
  }
}

}  // namespace

void RedirectedOutput::write(std::string_view bytes) {
  if (bytes.empty()) return;  // a blank line's statement
  if (!glyphs_) return writeBytes(bytes);
  std::size_t from = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!isDrawn(byte)) continue;
    writeBytes(bytes.substr(from, i - from));
    append(glyphOf(byte));
    ++column_;
    from = i + 1;
  }
  writeBytes(bytes.substr(from));
}

void RedirectedOutput::writeBytes(std::string_view bytes) {
  std::size_t runStart = 0;
  int column = column_;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Most bytes are neither line ends nor tabs: they take one column.
    if (static_cast<unsigned char>(bytes[i]) > '\r') {
      const std::size_t run = plainRun(bytes.substr(i));
      column += static_cast<int>(run);
      i += run - 1;
      continue;
    }
    switch (bytes[i]) {
      case '\n':
      case '\r':
        append(bytes.substr(runStart, i - runStart));
        append("\r\n");
        runStart = i + 1;
        column = 1;
        break;
      case '\t':
        // The column the report counts after a tab. It is the terminal's
        // next tab stop but at columns 8, 16, 24 ..., where the count goes
        // on to the stop after it (column 8 gives 17, a terminal 9): the
        // program's own reckoning, kept as it is; the screen model draws a
        // tab as the terminal does, so the two differ there by design.
        column = (column / 8 + 1) * 8 + 1;
        break;
      case '\v':
      case '\f':
        column = 1;
        break;
      default:
        ++column;
    }
  }
  column_ = column;
  append(bytes.substr(runStart));
}

void RedirectedOutput::lineEnd() {
  append("\r\n");
  column_ = 1;
}

void RedirectedOutput::moveCursor(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = column;
}

std::size_t RedirectedOutput::repeatPlain(std::span<const RepeatedParts> runs) {
  const int width = RedirectedOutput::width();
  std::size_t done = 0;
  for (const RepeatedParts& run : runs) {
    // Plain characters only: each takes one column, as writeBytes counts
    // them, and none is drawn otherwise.
    for (const std::string_view part : run.parts) {
      for (const char c : part) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) return done;
      }
    }
    // The cursor stays where it is here: putting it back moves nothing.
    for (std::size_t t = 0; t < run.times; ++t) {
      for (const std::string_view part : run.parts) {
        if (static_cast<int>(part.size()) > width - column_ + 1 && column_ != 1) lineEnd();
        // Most parts are one character ("%") or a few.
        if (part.size() == 1 && buffered_ < kBufferSize) {
          buffer_[buffered_++] = part.front();
        } else {
          append(part);
        }
        column_ += static_cast<int>(part.size());
      }
    }
    ++done;
  }
  return done;
}

std::size_t RedirectedOutput::repeatPlainKept(std::span<const RepeatedParts> runs, std::uint64_t key) {
  const int fromColumn = column_;
  const std::size_t from = buffered_;
  const std::uint64_t handovers = handovers_;
  const std::size_t done = repeatPlain(runs);
  // Kept only where the buffer took all they made.
  if (done != runs.size() || handovers_ != handovers) return done;
  kept_.key = key;
  kept_.fromColumn = fromColumn;
  kept_.toColumn = column_;
  kept_.bytes.assign(buffer_.get() + from, buffered_ - from);
  return done;
}

bool RedirectedOutput::repeatKept(std::uint64_t key) {
  if (key == 0 || kept_.key != key || kept_.fromColumn != column_) return false;
  append(kept_.bytes);
  column_ = kept_.toColumn;
  return true;
}

void RedirectedOutput::flush() {
  if (buffered_ == 0) return;
  sink_.write(std::string_view(buffer_.get(), buffered_));
  buffered_ = 0;
  ++handovers_;
}

}  // namespace quentar
