#pragma once
// The run over one file specification: resolution, banner, usage screen or
// the loop over the matching files.

#include <string_view>

#include "console/console.h"
#include "driver/directory_search.h"
#include "files/file_table.h"
#include "voc/block_report.h"

namespace quentar {

// The objects of one run, owned by the program's entry and passed down.
struct RunContext {
  Console& console;
  FileTable& files;
  DirectorySearch& search;
  BlockReport& report;
};

inline constexpr std::string_view kVersionText = "1.0";
inline constexpr std::string_view kDateText = "02-Mar-93";

// Runs the program on `commandText`; returns when the run ends normally.
void runProgram(std::string_view commandText, RunContext& run);

// n blanks and "------fullPath------", centred on column 40.
Text titleLine(std::string_view fullPath);

}  // namespace quentar
