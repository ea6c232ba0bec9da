#pragma once
// The run over one file specification: resolution, banner, usage screen or
// the loop over the matching files.

#include <string_view>
#include <vector>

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

// A run wired in one place: the file table and the search on a DOS view of
// the host, the report on the console. The program, its fault tests and
// its fuzz target build their runs with it.
class WiredRun {
 public:
  // `warnings`, where given, hears where a dump is not its file's sound;
  // `dumpCut`, where given, is told of a dump written over an older file.
  WiredRun(Console& console, DosFileSystem& fileSystem, WarningSink* warnings = nullptr,
           DumpCut* dumpCut = nullptr)
      : files_(fileSystem, dumpCut),
        search_(fileSystem),
        report_(console, files_, warnings),
        context_{console, files_, search_, report_} {}
  WiredRun(const WiredRun&) = delete;
  WiredRun& operator=(const WiredRun&) = delete;

  FileTable& files() { return files_; }
  // Runs the program on `commandText`, made of `arguments` (the host names
  // the user gave); returns when the run ends normally.
  void run(std::string_view commandText, const std::vector<std::string_view>& arguments = {});

 private:
  FileTable files_;
  DirectorySearch search_;
  BlockReport report_;
  RunContext context_;
};

inline constexpr std::string_view kVersionText = "1.0";
inline constexpr std::string_view kDateText = "02-Mar-93";

// Runs the program on `commandText`; returns when the run ends normally.
// Where the text resolves to nothing, or is no DOS name, and `arguments`
// each name a host file or directory, they are the run's files instead.
void runProgram(std::string_view commandText, const std::vector<std::string_view>& arguments,
                RunContext& run);

// n blanks and "------fullPath------", centred on column 40.
Text titleLine(std::string_view fullPath);

}  // namespace quentar
