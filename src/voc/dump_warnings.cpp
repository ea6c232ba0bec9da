/*
 * Gathers what a walk over one file's blocks shows about its dump and words it as a single line.
 * converted() notes the block that was dumped and block() the others, in file order, because what
 * a block means depends on whether converted_ is already set. text() reads the result without
 * changing it, so it belongs after the walk.
 */
#include "voc/dump_warnings.h"

#include <cmath>

#include "voc/block_report.h"

namespace quentar {
namespace {

std::string counted(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void DumpNotes::converted(std::int64_t samples, std::int64_t pastEnd, std::int32_t rate) {
  converted_ = continuing_ = true;
  samples_ = samples;
  pastEnd_ = pastEnd;
  rate_ = rate;
  // Fixes the latest extended block before the converted one; block() stores none after it.
  extended_ = lastExtended_;
}

void DumpNotes::block(const VocBlock& block) {
  switch (block.type) {
    case kTerminator:
      // An early end of the walk leaves this false, and text() then gives no reason for a missing
      // dump, since blocks not walked might have held one.
      walked_ = true;
      return;
    case kNewVoiceData:
      if (!converted_) soundInType9_ = true;
      continuing_ = false;
      return;
    case kExtended:
      if (!converted_) lastExtended_ = block;
      continuing_ = false;
      return;
    case kVoiceContinuation:
      // A continuation has no parameter bytes, so its whole length counts as samples.
      if (continuing_) continued_ += static_cast<std::int64_t>(block.length);
      return;
    case kVoiceData:  // one not converted
      if (!converted_) {
        // packTextOf calls everything above 3 "Unknown!", so those methods are given by number.
        const std::string packing = block.packMethod <= 3 ? packTextOf(block.packMethod)
                                                          : "method " + std::to_string(block.packMethod);
        if (packings_.find(packing) == std::string::npos)
          packings_ += (packings_.empty() ? "" : ", ") + packing;
        return;
      }
      ++laterVoiceBlocks_;
      continuing_ = false;
      return;
    default:
      return;
  }
}

std::string DumpNotes::text() const {
  if (!converted_) {
    if (!walked_) return "";
    std::string why;
    if (!packings_.empty())
      why = "its voice blocks are all packed (" + packings_ + "), which is not converted";
    if (soundInType9_) {
      why += std::string(why.empty() ? "its" : "; its") +
             " sound is in a type-9 block (the later format of voice data), which is not converted";
    }
    return "no dump: " + (why.empty() ? std::string("it has no voice block") : why);
  }
  std::string out;
  const auto add = [&](const std::string& part) { out += (out.empty() ? "" : "; ") + part; };
  if (pastEnd_ > 0) {
    add("the converted block runs past the end of the file: its last " +
        counted(pastEnd_, "sample is", "samples are") + " 00h (full negative)");
  }
  if (continued_ > 0) {
    // A converted block of 8,000 samples and a continuation of 4,000 give "8000 of 12000".
    add("the sound goes on in continuation blocks that are not converted: the dump holds " +
        std::to_string(samples_) + " of " + std::to_string(samples_ + continued_) + " samples");
  }
  if (extended_) {
    // Constant 33536 leaves 32000, and 256000000 / 32000 is 8,000 Hz in mono; stereo halves that
    // to 4,000 per channel.
    const unsigned constant = extended_->timeConstant | (unsigned{extended_->packMethod} << 8);
    const bool stereo = extended_->extendedMode == 1;
    // A 16-bit constant: 65536 - constant is at least 1.
    const long rate = std::lround(256000000.0 / (65536 - constant) / (stereo ? 2 : 1));
    // Stereo is told even where the rates agree, mono only where they differ.
    if (stereo) {
      add("an extended block says stereo at " + std::to_string(rate) +
          " Hz: the dump is interleaved stereo at " + std::to_string(rate_) + " Hz");
    } else if (rate != rate_) {
      add("an extended block says " + std::to_string(rate) + " Hz: the dump is at " + std::to_string(rate_) +
          " Hz");
    }
  }
  if (laterVoiceBlocks_ > 0) {
    add(counted(laterVoiceBlocks_, "later voice block is", "later voice blocks are") + " not converted");
  }
  return out;
}

}  // namespace quentar
