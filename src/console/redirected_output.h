#pragma once
// Output to a redirected standard output: bytes as printed, every line end
// (and every 0Ah or 0Dh byte) as 0Dh 0Ah, no wrapping. The screen and its
// cursor stay where they are: an 80 by 25 screen whose cursor only
// locateCursor moves.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "console/console_output.h"
#include "terminal/byte_sink.h"

namespace quentar {

class RedirectedOutput : public ConsoleOutput {
 public:
  explicit RedirectedOutput(ByteSink& sink) : sink_(sink) {}
  // On a terminal that cannot address its cursor: bytes that are no console
  // control are shown as their code page 437 characters, as on a drawn
  // screen, so that a voice file's text never reaches the terminal raw.
  void showGlyphs() { glyphs_ = true; }
  // Nobody reads the output as it grows (a file, /dev/null): a key poll
  // does not hand it over; a full buffer, a failure report and the end do.
  void holdAtKeyPolls() { holdAtKeyPolls_ = true; }
  ~RedirectedOutput() override;

  void write(std::string_view bytes) override;
  void lineEnd() override;
  int column() const override { return column_; }
  int width() const override { return 80; }
  int height() const override { return 25; }
  int cursorRow() const override { return cursorRow_; }
  int cursorColumn() const override { return cursorColumn_; }
  void moveCursor(int row, int column) override;
  void flush() override;
  void flushBeforeKeys() override {
    if (!holdAtKeyPolls_) flush();
  }
  std::size_t repeatPlain(std::span<const RepeatedParts> runs) override;
  std::size_t repeatPlainKept(std::span<const RepeatedParts> runs, std::uint64_t key) override;
  bool repeatKept(std::uint64_t key) override;

 private:
  // Into the buffer; one that fills is handed over.
  void append(std::string_view bytes) {
    if (bytes.size() <= kBufferSize - buffered_) {
      std::memcpy(buffer_.get() + buffered_, bytes.data(), bytes.size());
      buffered_ += bytes.size();
      return;
    }
    appendAcross(bytes);
  }
  void appendAcross(std::string_view bytes);
  void writeBytes(std::string_view bytes);

  static constexpr std::size_t kBufferSize = 65536;
  ByteSink& sink_;
  std::unique_ptr<char[]> buffer_{new char[kBufferSize]};
  std::size_t buffered_ = 0;
  std::uint64_t handovers_ = 0;  // of the buffer to the sink, counted
  bool glyphs_ = false;
  bool holdAtKeyPolls_ = false;
  int column_ = 1;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  // The bytes of the last runs kept, from the column they started at to
  // the one they left: the progress of every dump of an archive's size.
  struct KeptRuns {
    std::uint64_t key = 0;
    int fromColumn = 0;
    int toColumn = 0;
    std::string bytes;
  };
  KeptRuns kept_;
};

}  // namespace quentar
