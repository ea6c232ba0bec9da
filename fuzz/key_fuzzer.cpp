// Fuzz target: the parsers of what a terminal sends, key sequences and the
// cursor position report, over the fuzzer's bytes. Every call must consume
// what it parses, and no number may grow past its cap.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "terminal/terminal_keys.h"
#include "terminal/terminal_owner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quentar;
  const std::string input(reinterpret_cast<const char*>(data), size);

  std::string keys = input;
  while (!keys.empty()) {
    const std::size_t before = keys.size();
    const std::string key = takeKey(keys);
    if (keys.size() >= before || key.size() > 2) std::abort();
  }

  std::string report = input;
  int row = 0;
  int column = 0;
  while (takeCursorReport(report, row, column)) {
    if (row < 0 || column < 0 || row > kMaxReportedNumber || column > kMaxReportedNumber) std::abort();
  }
  return 0;
}
