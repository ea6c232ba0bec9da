#include "sds/convert_voice_block.h"

#include <cmath>

#include "values/number_text.h"
#include "values/numbers.h"
#include "failure/failure.h"
#include "files/file_numbers.h"
#include "sds/sds_format.h"

namespace quentar {

void convertVoiceBlock(Console& console, FileTable& files, int inputFile,
                       std::string_view fullPath, float length, float sampleRate,
                       bool& blockConverted) {
  files.openBinaryFile(sdsFileName(fullPath), kOutputFile);
  // A voice file already named .SDS, or reached again by another name, is
  // never written over while it is read.
  if (files.identity(kOutputFile) == files.identity(inputFile)) raiseFailure(kFileAlreadyOpen);
  // An older dump is emptied only once the new header can be made.
  const SdsDumpHeader header = makeDumpHeader(length, sampleRate);
  files.startAfresh(kOutputFile);
  files.writeBytes(kOutputFile, header.bytes);
  writeDataPackets(console, files, inputFile, kOutputFile, length, blockConverted);
}

std::int16_t packetCount(float length, float& quotient) {
  quotient = length / 40.0f;
  if (quotient != std::floor(quotient)) quotient = std::floor(quotient) + 1.0f;
  return roundToInt16(quotient);
}

float progressPercent(int k, float quotient) {
  const float fraction = static_cast<float>(k) / quotient;
  return std::floor(fraction * 100.0f);
}

void writeDataPackets(Console& console, FileTable& files, int inputFile, int outputFile,
                      float length, bool& blockConverted) {
  float quotient = 0;
  const std::int16_t count = packetCount(length, quotient);
  std::array<char, kSamplesPerPacket> samples{};
  SdsDataPacket packet;
  float percent = 0;
  for (int k = 1; k <= count; ++k) {
    files.readBytes(inputFile, samples);
    buildDataPacket(packet, static_cast<std::uint8_t>((k - 1) % 128), samples);
    files.writeBytes(outputFile, packet.bytes);

    const int row = console.cursorRow();
    const int column = console.cursorColumn();
    percent = progressPercent(k, quotient);
    console.printSinglePrecision(percent, kContinueLine);
    console.printText("%", kContinueLine);
    console.locateCursor(row, column);
    console.update();
  }
  files.closeFile(outputFile);
  // "Done." stands over the last progress text; on the screen the rest of
  // that text is cleared.
  const Text done = "Done.";
  const std::size_t progressLength = count > 0 ? numberText(percent).size() + 2 : 0;
  console.printText(done, kContinueLine);
  if (progressLength > done.size()) console.clearAhead(static_cast<int>(progressLength - done.size()));
  console.printText("", kEndLine);
  blockConverted = true;
}

}  // namespace quentar
