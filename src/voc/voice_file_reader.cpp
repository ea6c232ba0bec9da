/*
 * Walks a voice file from its header to the terminator and hands each block to BlockReport.
 * inspectVoiceFile checks the signature, prints version and offset and moves to the first block;
 * walkBlocks then reads a block's start and fields, has it reported and jumps to the next. A
 * conversion during the report reads on from just behind the fields, so the jump is reckoned from
 * a position saved earlier. finishFile comes last, when the notes are complete.
 */
#include "voc/voice_file_reader.h"

#include <array>

#include "values/little_endian.h"
#include "values/numbers.h"

namespace quentar {
namespace {

std::uint8_t readByte(FileTable& files, int fileNumber) {
  char byte = 0;
  files.readBytes(fileNumber, std::span<char>(&byte, 1));
  return static_cast<std::uint8_t>(byte);
}

std::int16_t readWord(FileTable& files, int fileNumber) {
  std::array<char, 2> bytes{};
  files.readBytes(fileNumber, bytes);
  return littleEndianWord(std::string_view(bytes.data(), bytes.size()));
}

// Reads by type alone, so it can stop short of the payload's end or go past it; walkBlocks sets
// the position afterwards.
VocBlock readBlockFields(FileTable& files, int fileNumber, std::uint8_t type, float length) {
  VocBlock block;
  block.type = type;
  block.length = length;
  switch (type) {
    case kVoiceContinuation:
    case kEndRepeat:
      break;
    case kSilence:
      block.silenceCount = readWord(files, fileNumber);
      block.timeConstant = readByte(files, fileNumber);
      break;
    case kMarker:
      block.markerNumber = readWord(files, fileNumber);
      break;
    case kAsciiText:
      // Sized before the read, since readBytes fills just the buffer it is given.
      block.text.assign(static_cast<std::size_t>(roundToInt16(length)), ' ');
      files.readBytes(fileNumber, block.text);
      break;
    case kRepeat:
      block.repeatCount = readWord(files, fileNumber);
      break;
    default:  // voice data, and the unknown types read the same way
      block.timeConstant = readByte(files, fileNumber);
      block.packMethod = readByte(files, fileNumber);
      // The extended block's mode byte is what later tells stereo from mono in the warning.
      if (type == kExtended) {
        block.extendedPack = readByte(files, fileNumber);
        block.extendedMode = readByte(files, fileNumber);
      }
      break;
  }
  return block;
}

// A length of three bytes, the lowest first.
float length24(const char* bytes) {
  // Through unsigned char, or a byte of 80h and above could turn negative where char is signed.
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
  };
  // At most 16,777,215, which a float holds exactly. The bytes 42h 1Fh 00h give 31 * 256 + 66 =
  // 8002.
  return static_cast<float>(byte(2) * 65536 + byte(1) * 256 + byte(0));
}

struct BlockStart {
  std::uint8_t type = kTerminator;
  float length = 0;
};

// A block's type and, but for the terminator, its length: from the bytes
// read ahead where they hold all four.
BlockStart readBlockStart(FileTable& files, int fileNumber) {
  const std::span<const char> held = files.held(fileNumber);
  // With fewer than four bytes held, as when a terminator ends the file, the single reads below
  // give the same result.
  if (held.size() >= 4) {
    const auto type = static_cast<std::uint8_t>(held[0]);
    if (type == kTerminator) {
      // A terminator has no length, so just its type byte is used up.
      files.advance(fileNumber, 1);
      return {};
    }
    // Taken before advance, while the held bytes still start at this block.
    const float length = length24(held.data() + 1);
    files.advance(fileNumber, 4);
    return {type, length};
  }
  const std::uint8_t type = readByte(files, fileNumber);
  if (type == kTerminator) return {};
  return {type, readLength24(files, fileNumber)};
}

// The blocks from the first to the terminator, or the first alone after Escape.
void walkBlocks(FileTable& files, BlockReport& report, VoiceFileState& file, bool escapePressed) {
  std::int16_t blockNumber = 0;
  for (;;) {
    // Block numbers are 16-bit: after 32767 comes -32768.
    blockNumber = static_cast<std::int16_t>(blockNumber + 1);
    const auto [type, length] = readBlockStart(files, file.inputFile);
    if (type == kTerminator) {
      // A default VocBlock is already a terminator of length 0.
      report.reportBlock(VocBlock{}, blockNumber, file);
      return;
    }
    // Saved before the fields are read, as both they and the report move the position. With a
    // payload at 31 and L = 5 the next block starts at 36, however far was read.
    const std::int64_t payloadStart = files.nextPosition(file.inputFile);
    const VocBlock block = readBlockFields(files, file.inputFile, type, length);
    report.reportBlock(block, blockNumber, file);
    files.setPosition(file.inputFile, payloadStart + static_cast<std::int64_t>(length));
    // Leaves without a terminator, so the notes never count the file as fully walked.
    if (escapePressed) return;
  }
}

}  // namespace

float readLength24(FileTable& files, int fileNumber) {
  std::array<char, 3> bytes{};
  files.readBytes(fileNumber, bytes);
  return length24(bytes.data());
}

void inspectVoiceFile(Console& console, FileTable& files, BlockReport& report, int inputFile,
                      std::string_view fullPath, bool escapePressed) {
  VocHeader header;
  files.readBytes(inputFile, header.bytes);
  // Any other file ends here, before the heading and without a warning.
  if (header.signature() != kVocSignature) {
    console.printText("Bogus header, not a .VOC file.", kEndLine);
    return;
  }
  console.printText("Version:" + versionText(header.version()), kEndLine);
  console.printText("Offset to 1st data block:", kContinueLine);
  // Prints the offset as stored, counted from 0; file positions count from 1, so offset 26 becomes
  // position 27 below.
  console.printInteger(header.dataOffset(), kEndLine);
  // The first block's position is formed in 16-bit arithmetic.
  files.setPosition(inputFile, static_cast<std::int16_t>(header.dataOffset() + 1));

  report.printReportHeading();
  // Made anew for each file, while the report and its carried values are shared by the whole run.
  VoiceFileState file{inputFile, fullPath, false, {}};
  walkBlocks(files, report, file, escapePressed);
  report.finishFile(file);
}

}  // namespace quentar
