#pragma once
// Reads one voice file: checks its header, prints its version and first
// block offset, and walks its blocks to the terminator (or, after Escape, to
// the end of the first block), handing each to the block report.

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "files/file_table.h"
#include "voc/block_report.h"

namespace quentar {

// `inputFile` is open at position 1; it is left open.
void inspectVoiceFile(Console& console, FileTable& files, BlockReport& report, int inputFile,
                      std::string_view fullPath, bool escapePressed);

// Three bytes at the current position, least significant first.
float readLength24(FileTable& files, int fileNumber);

}  // namespace quentar
