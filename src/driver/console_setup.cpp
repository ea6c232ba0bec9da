#include "driver/console_setup.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "terminal/cursor_addressing.h"
#include "terminal/standard_streams.h"
#include "terminal/terminal_keys.h"

namespace quentar {

StandardStreams StandardStreams::ofThisProcess(TerminalDevice& device) {
  StandardStreams streams;
  streams.keyboard = device.isTerminal(STDIN_FILENO);
  streams.display = device.isTerminal(STDOUT_FILENO);
  streams.screen = streams.display && canAddressCursor(std::getenv("TERM"));
  streams.separateErrors = !sameFile(STDOUT_FILENO, STDERR_FILENO);
  streams.outputKept = keptForLater(STDOUT_FILENO);
  return streams;
}

ConsoleSetup::ConsoleSetup(const StandardStreams& streams, ByteSink& standardOutput,
                           StreamDevice& streamDevice, TerminalDevice& device, TerminalOwner& terminal)
    : redirected_(standardOutput), terminal_(terminal) {
  std::string typedAhead;
  if (streams.display) typedAhead = terminal_.start(STDIN_FILENO, STDOUT_FILENO, streams.screen).typedAhead;
  if (streams.display && !streams.screen) redirected_.showGlyphs();
  // Keys from no terminal and a report that nobody reads as it grows: the
  // report need not go out at every key poll (a pipe still gets it there,
  // so that a program driving QUENTAR through pipes never waits on it).
  if (!streams.keyboard && streams.outputKept) redirected_.holdAtKeyPolls();
  if (streams.screen) {
    const TerminalStart& start = terminal_.started();
    screen_ =
        std::make_unique<ScreenOutput>(standardOutput, start.width, start.height, start.row, start.column);
    screen_->attach(&terminal_);
    screen_->start();
  }
  if (streams.keyboard) {
    keys_ = std::make_unique<TerminalKeys>(device, STDIN_FILENO, typedAhead);
  } else {
    keys_ = std::make_unique<RedirectedKeys>(streamDevice, STDIN_FILENO);
  }
}

void ConsoleSetup::restore() {
  if (screen_) screen_->finish();
  terminal_.restore();
}

}  // namespace quentar
