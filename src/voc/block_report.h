#pragma once
// The block table: heading, rule and one row per block, with the run-wide
// display values that rows carry over from earlier blocks and files. Decides
// which voice block of a file is converted.

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "files/file_table.h"
#include "sds/convert_voice_block.h"
#include "voc/dump_warnings.h"
#include "voc/voc_format.h"

namespace quentar {

// What a voice data row needs to convert its block.
struct VoiceFileState {
  int inputFile = 1;
  std::string_view fullPath;
  bool blockConverted = false;
  DumpNotes notes;
};

class BlockReport {
 public:
  // `warnings`, where given, hears where a file's dump is not its sound.
  BlockReport(Console& console, FileTable& files, WarningSink* warnings = nullptr)
      : console_(console), files_(files), warnings_(warnings) {}

  void printReportHeading();
  // Prints the block's row and what follows it; the input file stands right
  // behind the block's payload fields.
  void reportBlock(const VocBlock& block, std::int16_t blockNumber, VoiceFileState& file);
  // After the file's last block: the warning, where its dump is not its sound.
  void finishFile(const VoiceFileState& file);

 private:
  void computeRate(std::uint8_t timeConstant);
  void computeSeconds(std::int32_t count);
  void printRow(std::int16_t blockNumber, std::string_view name, const PrintItem& bytes,
                const PrintItem& secs, const PrintItem& rate, std::string_view pack);
  // The same row with its Other field: one statement of the seven items.
  void printRow(std::int16_t blockNumber, std::string_view name, const PrintItem& bytes,
                const PrintItem& secs, const PrintItem& rate, std::string_view pack, std::string_view other);
  void reportVoiceStatus(const VocBlock& block, VoiceFileState& file);

  Console& console_;
  FileTable& files_;
  WarningSink* warnings_;
  // Left by the last block that set them, in this file or an earlier one.
  float sampleRate_ = 0;
  float seconds_ = 0;
  Text packText_;
  DumpHeaders headers_;
};

// Samples per second for a time constant, to the nearest, halves up.
std::int32_t sampleRateOf(std::uint8_t timeConstant);
// Tenths of a second, cut towards minus infinity.
std::int32_t tenthsOf(std::int32_t count, std::int32_t rate);
Text packTextOf(std::uint8_t packMethod);

}  // namespace quentar
