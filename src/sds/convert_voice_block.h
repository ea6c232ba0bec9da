#pragma once
// The conversion of one unpacked 8-bit voice block into an .SDS file beside
// the voice file.

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "files/file_table.h"
#include "sds/sds_format.h"

namespace quentar {

// The input stands at the block's first sample byte; `length` is the block's
// L. Writes the dump header and the packets, shows the progress, prints
// "Done." and sets `blockConverted`.
void convertVoiceBlock(Console& console, FileTable& files, int inputFile, std::string_view fullPath,
                       float length, float sampleRate, bool& blockConverted);
// The same, with the dump header from `headers`.
void convertVoiceBlock(Console& console, FileTable& files, int inputFile, std::string_view fullPath,
                       float length, float sampleRate, bool& blockConverted, DumpHeaders& headers);

// The number of packets for L (the quotient q is kept for the progress).
std::int16_t packetCount(float length, float& quotient);
// The percentage shown after packet k of a quotient q.
float progressPercent(int k, float quotient);
// The text a whole percentage from 0 to 100 prints as a number item, with
// the blank after it, made once for the run; empty for any other number.
std::string_view percentText(float percent);

// `header`, the dump header, goes out in the first write with the first
// packets.
void writeDataPackets(Console& console, FileTable& files, int inputFile, int outputFile, float length,
                      bool& blockConverted, std::string_view header = {});

}  // namespace quentar
