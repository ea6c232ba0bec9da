/*
 * Prints one table row for each parsed block it is handed and starts the conversion of a file's
 * first unpacked voice block. reportBlock notes the block for the later warning, picks the row by
 * type and passes voice data on to reportVoiceStatus. computeRate has to run before
 * computeSeconds, which divides by the rate it left. Rate, seconds and pack text stay in members
 * between calls, and rows without values of their own show them again. finishFile turns the notes
 * into a warning once a file is done.
 */
#include "voc/block_report.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "failure/failure.h"
#include "sds/convert_voice_block.h"
#include "values/number_text.h"

namespace quentar {
namespace {

constexpr std::string_view kRowTemplate =
    "##  \\                 \\ #,###,### ###.# ##,###   \\       \\ \\                  \\";
// Stands in for the members where a type has no rate or time, so sampleRate_ and seconds_ keep
// their values for later rows.
constexpr std::int16_t kZero = 0;

// "Marker=" and the number, made where it is shown.
class MarkerText {
 public:
  explicit MarkerText(std::int16_t number) {
    constexpr std::string_view kLead = "Marker=";
    std::memcpy(text_, kLead.data(), kLead.size());
    length_ = static_cast<std::size_t>(std::to_chars(text_ + kLead.size(), text_ + sizeof text_, number).ptr -
                                       text_);
  }
  // The view points into this object, so it must not outlive it; a temporary in a printRow
  // argument lives until that call returns.
  operator std::string_view() const { return {text_, length_}; }

 private:
  // Seven bytes of lead and at most six of number (-32768) make 13, so to_chars has room. There is
  // no closing NUL: length_ marks the end.
  char text_[16];
  std::size_t length_;
};

Text repeatText(std::int16_t count) {
  if (count == -1) return "Repeat endlessly.";
  // The space after "Repeat" comes from numberText, which gives 2 as " 2".
  return join("Repeat", join(numberText(count), " times."));
}

}  // namespace

// The divisor runs from 1 to 256 and so is never zero. Adding half of the doubled divisor rounds:
// 128 gives 2000128 / 256 = 7813 for an exact 7812.5.
std::int32_t sampleRateOf(std::uint8_t timeConstant) {
  const std::int32_t divisor = 256 - timeConstant;
  return (2000000 + divisor) / (2 * divisor);
}

std::int32_t tenthsOf(std::int32_t count, std::int32_t rate) {
  if (rate == 0) raiseFailure(kDivisionByZero);
  // Widened first, so that ten times any 32-bit count fits.
  const std::int64_t scaled = std::int64_t{10} * count;
  std::int64_t quotient = scaled / rate;
  // C++ division cuts towards zero, so a negative result with a remainder goes one lower: -1 at
  // rate 8000 gives 0, then -1. Only the count's sign is tested, which relies on a positive rate.
  if (scaled % rate != 0 && scaled < 0) --quotient;
  return static_cast<std::int32_t>(quotient);
}

Text packTextOf(std::uint8_t packMethod) {
  switch (packMethod) {
    case 0:
      return "Raw 8-bit";
    case 1:
      return "4-bit";
    case 2:
      return "2.6 bit";
    case 3:
      return "2 bit";
    default:
      return "Unknown!";
  }
}

void BlockReport::printReportHeading() {
  console_.printText("Blk Type                Bytes     Secs  SmplRate Pack      Other", kEndLine);
  static constexpr std::string_view kRule =
      "-------------------------------------------------------------------------------";
  static_assert(kRule.size() == 79);
  console_.printText(kRule, kEndLine);
}

void BlockReport::computeRate(std::uint8_t timeConstant) {
  sampleRate_ = static_cast<float>(sampleRateOf(timeConstant));
}

// Uses the rate just computed, a whole number that single precision holds exactly.
void BlockReport::computeSeconds(std::int32_t count) {
  // Cut to whole tenths before the division by ten, so printing has nothing left to round up:
  // 15999 at 8000 gives 19 tenths and shows 1.9, not 2.0.
  seconds_ = static_cast<float>(tenthsOf(count, static_cast<std::int32_t>(sampleRate_))) / 10.0f;
}

void BlockReport::printRow(std::int16_t blockNumber, std::string_view name, const PrintItem& bytes,
                           const PrintItem& secs, const PrintItem& rate, std::string_view pack) {
  const PrintItem items[] = {blockNumber, name, bytes, secs, rate, pack};
  console_.printFields(kRowTemplate, items, kEndLine);
}

void BlockReport::printRow(std::int16_t blockNumber, std::string_view name, const PrintItem& bytes,
                           const PrintItem& secs, const PrintItem& rate, std::string_view pack,
                           std::string_view other) {
  const PrintItem items[] = {blockNumber, name, bytes, secs, rate, pack, other};
  console_.printFields(kRowTemplate, items, kEndLine);
}

void BlockReport::reportBlock(const VocBlock& block, std::int16_t blockNumber, VoiceFileState& file) {
  // The one block left out is the one about to be converted, which reportVoiceStatus notes through
  // converted() instead. This test must come before that call, which can set blockConverted.
  if (block.type != kVoiceData || block.packMethod != 0 || file.blockConverted) file.notes.block(block);
  const float length = block.length;
  const auto wholeLength = static_cast<std::int32_t>(length);
  switch (block.type) {
    case kTerminator:
      printRow(blockNumber, "Terminator", kZero, kZero, kZero, "N/A");
      return;
    case kVoiceData:
      computeRate(block.timeConstant);
      // Counts the whole length L, the two parameter bytes included: 8002 at 8000 Hz is 10 tenths.
      computeSeconds(wholeLength);
      packText_ = packTextOf(block.packMethod);
      printRow(blockNumber, "Voice Data", length, seconds_, sampleRate_, packText_);
      reportVoiceStatus(block, file);
      return;
    case kVoiceContinuation:
      // Computes nothing: time, rate and packing are those left by earlier blocks, whatever this
      // block's own length.
      printRow(blockNumber, "Voice Continuation", length, seconds_, sampleRate_, packText_);
      return;
    case kSilence:
      computeRate(block.timeConstant);
      // The time comes from the silence count; the length only fills the Bytes column. packText_
      // is left alone, so a later continuation row still shows the voice block's packing.
      computeSeconds(block.silenceCount);
      printRow(blockNumber, "Silence", length, seconds_, sampleRate_, "N/A");
      return;
    case kMarker:
      // The marker text fills the Other field of the same row.
      printRow(blockNumber, "Marker", length, seconds_, sampleRate_, "N/A", MarkerText(block.markerNumber));
      return;
    case kAsciiText:
      printRow(blockNumber, "ASCII Text", length, kZero, kZero, "N/A", "Text follows:");
      console_.printText("    " + block.text, kEndLine);
      return;
    case kRepeat:
      printRow(blockNumber, "Repeat", length, kZero, kZero, "N/A", repeatText(block.repeatCount));
      return;
    case kEndRepeat:
      printRow(blockNumber, "End Repeat", length, kZero, kZero, "N/A");
      return;
    default:
      // Extended and type 9 blocks land here too. Their first two bytes are taken as rate and
      // packing, and replace the values carried over to later rows.
      computeRate(block.timeConstant);
      computeSeconds(wholeLength);
      packText_ = packTextOf(block.packMethod);
      printRow(blockNumber, "UNKNOWN:" + std::to_string(block.type), length, seconds_, sampleRate_,
               packText_);
      return;
  }
}

// Packing is tested first, so a packed block is called packed even after another was converted.
void BlockReport::reportVoiceStatus(const VocBlock& block, VoiceFileState& file) {
  if (block.packMethod != 0) {
    console_.printText("    ---> PACKED BLOCK, CANNOT CONVERT!", kEndLine);
  } else if (file.blockConverted) {
    console_.printText("(this version only converts the 1st block...)", kEndLine);
  } else {
    console_.printText("    ---> Converting...", kContinueLine);
    // The samples, from here on: those past the end of the file read as 00h.
    // The dump takes L samples from here: the block's own L - 2, then the
    // two bytes after it. Where the block's own bytes run past the end of
    // the file, every dump sample beyond it is counted.
    const auto length = static_cast<std::int64_t>(block.length);
    const auto samples = std::max<std::int64_t>(0, length - 2);
    const std::int64_t first = files_.nextPosition(file.inputFile);
    const std::int64_t size = files_.sizeAtOpen(file.inputFile);
    // Positions count from 1, so the block's last own sample is at first + samples - 1. In a file
    // of 100 bytes with first at 95, L = 12 ends at 104 and counts 95 + 12 - 1 - 100 = 6 samples;
    // L = 7 ends at 99 and counts none, though the dump reaches 101.
    const bool ownRunsPast = first + samples - 1 > size;
    const std::int64_t pastEnd =
        ownRunsPast ? std::clamp<std::int64_t>(first + length - 1 - size, 0, length) : 0;
    file.notes.converted(samples, pastEnd, static_cast<std::int32_t>(sampleRate_));
    convertVoiceBlock(console_, files_, file.inputFile, file.fullPath, block.length, sampleRate_,
                      file.blockConverted, headers_);
  }
}

void BlockReport::finishFile(const VoiceFileState& file) {
  // Without a sink, or with nothing to tell, no line is built.
  if (!warnings_) return;
  const std::string text = file.notes.text();
  if (text.empty()) return;
  warnings_->warn("quentar: " + files_.dosPathOf(file.inputFile) + " (" +
                  escapedName(files_.hostPathOf(file.inputFile)) + "): " + text);
}

}  // namespace quentar
