#pragma once
// The console of a run and what it takes over of the terminal, chosen once
// from what the standard streams are:
//  - Output on a terminal that addresses its cursor: the screen model, the
//    keyboard (when standard input is a terminal) in non-canonical mode.
//  - Output on a terminal that cannot (TERM dumb): the redirected bytes on
//    it, the keyboard as above.
//  - Output elsewhere: the redirected bytes; a terminal on standard input
//    keeps its modes, and each poll takes a key of what it delivers.

#include <memory>

#include "console/console_output.h"
#include "console/redirected_output.h"
#include "console/screen_output.h"
#include "terminal/byte_sink.h"
#include "terminal/key_source.h"
#include "terminal/terminal_device.h"
#include "terminal/terminal_owner.h"

namespace quentar {

// What the standard streams are, found out once for the run.
struct StandardStreams {
  bool keyboard = false;  // standard input is a terminal
  bool display = false;  // standard output is a terminal
  bool screen = false;  // ... one that addresses its cursor
  bool separateErrors = false;  // standard error is another file than standard output
  bool outputKept = false;  // standard output is a regular file or /dev/null

  // Asked of `device`, the terminal seam.
  static StandardStreams ofThisProcess(TerminalDevice& device);
};

class ConsoleSetup {
 public:
  // Takes the terminal over through `terminal` where the streams ask for it.
  ConsoleSetup(const StandardStreams& streams, ByteSink& standardOutput, StreamDevice& streamDevice,
               TerminalDevice& device, TerminalOwner& terminal);

  ConsoleOutput& output() { return screen_ ? static_cast<ConsoleOutput&>(*screen_) : redirected_; }
  KeySource& keys() { return *keys_; }

  // The screen left with the whole screen scrolling, the terminal put back.
  void restore();

 private:
  RedirectedOutput redirected_;
  TerminalOwner& terminal_;
  std::unique_ptr<ScreenOutput> screen_;
  std::unique_ptr<KeySource> keys_;
};

}  // namespace quentar
