#include "driver/run.h"

#include <cmath>

#include "driver/file_spec.h"
#include "failure/failure.h"
#include "files/file_numbers.h"
#include "values/key_codes.h"
#include "values/numbers.h"
#include "voc/voice_file_reader.h"

namespace quentar {
namespace {

constexpr std::string_view kDefaultExtension = "VOC";

void printLine(Console& console, std::string_view text) { console.printText(text, kEndLine); }

void printBanner(Console& console) {
  printLine(console, "QUENTAR - .VOC to MIDI sample dump converter, by the QUENTAR developers");
  printLine(console, join(kVersionText, join(" ", kDateText)));
  printLine(console, "");
}

void printUsage(Console& console, std::string_view commandText) {
  printLine(console, join("No files matching ", commandText));
  printLine(console, "");
  printLine(console, "QUENTAR - a utility to convert .VOC files to Sample Dump Standard MIDIEx data.");
  printLine(console, "Free software, written and kept by the QUENTAR developers.");
  console.printText("Vers: ", kContinueLine);
  console.printText(kVersionText, kContinueLine);
  console.printText(", Last Updated:", kContinueLine);
  console.printText(kDateText, kEndLine);
  printLine(console, "Usage: QUENTAR filespec");
  printLine(console, "");
  printLine(console, "filespec may contain wildcard characters, .VOC extension is assumed.");
  printLine(console, "Data is written to filename.SDS. Only 8-bit RAW blocks can be converted!");
  printLine(console, "(and this version does only the 1st voice block)");
}

}  // namespace

Text titleLine(std::string_view fullPath) {
  // "------", the path and "------", behind the blanks that centre them,
  // laid out at once: the limits of the texts joined, in their order.
  constexpr std::string_view kDashes = "------";
  const std::size_t titleSize = fullPath.size() + 2 * kDashes.size();
  if (titleSize > kMaxTextLength) raiseFailure(kIllegalFunctionCall);
  const float indent = 40.0f - static_cast<float>(titleSize) / 2.0f;
  const int blanks = roundToInt16(indent);
  if (blanks < 0 || static_cast<std::size_t>(blanks) + titleSize > kMaxTextLength)
    raiseFailure(kIllegalFunctionCall);
  Text line;
  line.reserve(static_cast<std::size_t>(blanks) + titleSize);
  line.append(static_cast<std::size_t>(blanks), ' ');
  line += kDashes;
  line += fullPath;
  line += kDashes;
  return line;
}

void runProgram(std::string_view commandText, const std::vector<std::string_view>& arguments,
                RunContext& run) {
  Console& console = run.console;
  // The text as typed stands whenever it resolves; host names as a Unix
  // shell passes them ('My Old Sound.voc', *.voc expanded, find's {} +)
  // come in where it does not.
  Resolution resolved = resolveUpToBadName(commandText, kDefaultExtension, run.search);
  const bool hostNames = resolved.pattern.empty() && run.search.startHostNames(arguments);
  // Neither: the resolution fails where it fails for a DOS user.
  if (!hostNames && resolved.badName) resolved = resolveFileSpec(commandText, kDefaultExtension, run.search);
  const Text& searchPattern = resolved.pattern;
  printBanner(console);
  if (searchPattern.empty() && !hostNames) {
    printUsage(console, commandText);
    return;
  }
  const Text searchPrefix = hostNames ? Text() : directoryPrefix(searchPattern);
  // The search that resolved the pattern goes on from its first match.
  Text foundName = hostNames ? run.search.findNextMatch() : std::move(resolved.firstMatch);
  while (!foundName.empty()) {
    const std::optional<Text> polledKey = console.pollKey();
    if (!polledKey) return;  // redirected input is used up: a normal end
    const bool escapePressed = *polledKey == Text(1, kEscapeKey);
    const Text fullPath = join(searchPrefix, foundName);
    printLine(console, "");
    printLine(console, titleLine(fullPath));
    printLine(console, "");
    run.files.openVoiceFile(fullPath, kVoiceFile);
    inspectVoiceFile(console, run.files, run.report, kVoiceFile, fullPath, escapePressed);
    run.files.closeFile(kVoiceFile);
    printLine(console, "");
    printLine(console, "");
    if (escapePressed) return;
    foundName = run.search.findNextMatch();
  }
}

void WiredRun::run(std::string_view commandText, const std::vector<std::string_view>& arguments) {
  runProgram(commandText, arguments, context_);
  files_.closeAllFiles();
  context_.console.flush();
}

}  // namespace quentar
