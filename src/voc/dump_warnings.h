#pragma once
// Where a file's dump is not its sound, told beside the report: a block
// that runs past the end of the file, sound that goes on in continuation
// blocks, an extended block that says stereo or another rate, voice blocks
// after the one converted; and where a file whose blocks were all walked
// makes no dump at all: its voice blocks all packed, its sound in a type-9
// block, or no voice block.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "voc/voc_format.h"

namespace quentar {

// Takes one line, without its line end.
class WarningSink {
 public:
  virtual ~WarningSink() = default;
  virtual void warn(std::string_view line) = 0;
};

// What one file's blocks tell about its dump, noted as they are walked.
class DumpNotes {
 public:
  // The block converted: its samples (L - 2); of the dump's samples,
  // `pastEnd` lie beyond the end of the file; `rate` the rate the dump
  // was given.
  void converted(std::int64_t samples, std::int64_t pastEnd, std::int32_t rate);
  // Every other block, in order, the terminator too.
  void block(const VocBlock& block);

  // "" where the dump is the sound; else what it is not, in one line.
  std::string text() const;

 private:
  bool converted_ = false;
  bool continuing_ = false;  // no other block with sound since the one converted
  std::int64_t samples_ = 0;
  std::int64_t pastEnd_ = 0;
  std::int64_t continued_ = 0;
  std::int32_t rate_ = 0;
  int laterVoiceBlocks_ = 0;
  bool walked_ = false;  // the terminator was reached
  bool soundInType9_ = false;
  std::string packings_;  // of the voice blocks before any was converted: "4-bit, 2 bit"

  // The extended block that stands for the block converted.
  std::optional<VocBlock> extended_;
  std::optional<VocBlock> lastExtended_;
};

}  // namespace quentar
