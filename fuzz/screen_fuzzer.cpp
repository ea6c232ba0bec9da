// Fuzz target: the screen model driven by what voice files can put on it,
// texts of any bytes, line ends, the cursor located and held (the progress),
// cells cleared ahead, at odd window sizes that change while it draws, and
// redraws after a stop. The cursor stays on the screen, and the terminal
// gets glyphs and the model's own control sequences, never a byte of a text
// as a control byte.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "console/screen_output.h"
#include "scripted_screen_session.h"
#include "string_sink.h"
#include "terminal/byte_sink.h"

namespace {

// The model's sequences: ESC [ (digits ;)* final in H r K J, ESC D, ESC 7,
// ESC 8. BEL passes through; nothing else below 20h.
void checkTerminalBytes(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x07 || byte >= 0x20) continue;
    if (byte != 0x1B || i + 1 >= bytes.size()) std::abort();
    const char next = bytes[++i];
    if (next == 'D' || next == '7' || next == '8') continue;
    if (next != '[') std::abort();
    while (++i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
    }
    if (i >= bytes.size() || std::string("HrKJ").find(bytes[i]) == std::string::npos) std::abort();
  }
}

int sizeFrom(std::uint8_t byte, int smallest, int largest) {
  return smallest + byte % (largest - smallest + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quentar;
  if (size < 4) return 0;
  StringSink sink;
  testing::ScriptedScreenSession session;
  session.width = sizeFrom(data[0], 1, 130);
  session.height = sizeFrom(data[1], 2, 40);
  ScreenOutput screen(sink, session.width, session.height, sizeFrom(data[2], 1, 40),
                      sizeFrom(data[3], 1, 130));
  screen.attach(&session);
  screen.start();
  std::size_t at = 4;
  while (at < size) {
    const std::uint8_t op = data[at++];
    const std::uint8_t a = at < size ? data[at] : 0;
    const std::uint8_t b = at + 1 < size ? data[at + 1] : 0;
    switch (op % 8) {
      case 0: {  // a text of any bytes
        const std::size_t length = std::min<std::size_t>(a, size - at);
        screen.write(std::string(reinterpret_cast<const char*>(data + at), length));
        at += length;
        break;
      }
      case 1:
        screen.lineEnd();
        break;
      case 2:  // the cursor located, as a progress holds it
        screen.moveCursor(sizeFrom(a, 1, screen.height()), sizeFrom(b, 1, screen.width()));
        at += 2;
        break;
      case 3:
        screen.clearAhead(a % 100);
        ++at;
        break;
      case 4:
        screen.flush();
        break;
      case 5:  // the window changes size
        session.resized = true;
        session.width = sizeFrom(a, 1, 130);
        session.height = sizeFrom(b, 2, 40);
        at += 2;
        break;
      case 6:
        session.resumed = true;
        break;
      default:
        screen.write("    ---> Converting...");
        break;
    }
    if (screen.cursorRow() < 1 || screen.cursorRow() > screen.height() || screen.cursorColumn() < 1 ||
        screen.cursorColumn() > screen.width()) {
      std::abort();
    }
  }
  screen.finish();
  checkTerminalBytes(sink.bytes());
  return 0;
}
