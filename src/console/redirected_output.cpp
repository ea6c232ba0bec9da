#include "console/redirected_output.h"

namespace quentar {
namespace {

constexpr std::size_t kBufferLimit = 65536;

}  // namespace

RedirectedOutput::~RedirectedOutput() { flush(); }

void RedirectedOutput::append(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kBufferLimit) flush();
}

void RedirectedOutput::write(std::string_view bytes) {
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    switch (bytes[i]) {
      case '\n':
      case '\r':
        append(bytes.substr(runStart, i - runStart));
        append("\r\n");
        runStart = i + 1;
        column_ = 1;
        break;
      case '\t':
        column_ = (column_ / 8 + 1) * 8 + 1;
        break;
      case '\v':
      case '\f':
        column_ = 1;
        break;
      default:
        ++column_;
    }
  }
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

void RedirectedOutput::flush() {
  if (buffer_.empty()) return;
  sink_.write(buffer_);
  buffer_.clear();
}

}  // namespace quentar
