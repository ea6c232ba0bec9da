/*
 * Checks which devices decidePort accepts and the exact text of its refusals, against tables built
 * in a temporary directory instead of the machine's own. One test builds a /sys tree with
 * sysEntry, one writes the /proc tables, and one leaves the directory empty. Case rows pass
 * through decide, which makes a character device named "/dev/x" of them, and check, which compares
 * kind and problem. The last test reads controlling terminals from made-up stat files.
 */
#include "midi/port_kind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "temp_dir.h"

namespace quentar::midi {
namespace {

using Kind = PortKind::Kind;

// The kernel's entry of a device in /sys/dev/char: its subsystem and name.
void sysEntry(const testing::TempDir& root, const std::string& number, const std::string& subsystem,
              const std::string& devName) {
  const std::string entry = "sys/dev/char/" + number;
  // The MAJOR line is there to be passed over: fromSys looks for DEVNAME only.
  root.write(entry + "/uevent", "MAJOR=x\nDEVNAME=" + devName + "\n");
  // create_directories accepts a directory that already exists, so several entries can share a
  // subsystem.
  std::filesystem::create_directories(root / ("sys/class/" + subsystem));
  // fromSys reads this link's text without following it and keeps the last part, so the name at
  // its end is what counts.
  std::filesystem::create_directory_symlink("../../../../class/" + subsystem, root / (entry + "/subsystem"));
}

// The members with defaults come last, so a row for an accepted device can stop after its kind. A
// refused one must add its text, since check compares the problem in either case.
struct Case {
  const char* what;
  unsigned major, minor;
  Kind kind;
  const char* problem = "";
  bool onDevpts = false;
};

// The mode is that of a character device, which takes decidePort past its first check to the
// device number.
PortKind decide(const Case& c, const std::string& root, const std::vector<dev_t>& own = {}) {
  return decidePort("/dev/x", {S_IFCHR | 0600, ::makedev(c.major, c.minor), c.onDevpts}, root, own, "usage");
}

void check(const Case& c, const PortKind& got) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(got.kind, c.kind);
  EXPECT_EQ(got.problem, c.problem);
}

TEST(PortKind, TheKernelsTablesInSysSayWhatADeviceIs) {
  testing::TempDir root;
  sysEntry(root, "4:64", "tty", "ttyS0");
  sysEntry(root, "188:0", "tty", "ttyUSB0");
  sysEntry(root, "116:5", "sound", "snd/midiC1D0");
  // These two share subsystem and major with the raw MIDI device above and differ from it by name.
  sysEntry(root, "116:16", "sound", "snd/pcmC0D0p");
  sysEntry(root, "116:33", "sound", "snd/seq");
  // Here only the name gives the watchdog away; in the next entry the subsystem does so as well.
  sysEntry(root, "10:130", "misc", "watchdog");
  sysEntry(root, "252:0", "watchdog", "watchdog0");
  sysEntry(root, "1:5", "mem", "zero");
  sysEntry(root, "13:64", "input", "input/event0");
  // The rows for majors 5, 128, 136, 143 and 250 and for minors 1 and 63 of major 4 have no entry
  // above: they are decided before /sys is read. 200:1 has none either, but gets as far as the
  // lookup and is refused there. 4:63 and 4:64 stand on the two sides of the limit between
  // consoles and serial lines.
  const Case cases[] = {
      {"a pseudo-terminal's slave", 136, 3, Kind::pseudoTerminal},
      {"a slave past the first major", 143, 1, Kind::pseudoTerminal},
      {"a pseudo-terminal of a devpts of another major", 250, 0, Kind::pseudoTerminal, "", true},
      {"a serial line", 4, 64, Kind::serialLine},
      {"a USB serial line", 188, 0, Kind::serialLine},
      {"a raw MIDI device", 116, 5, Kind::rawMidi},
      {"PCM", 116, 16, Kind::refused,
       "/dev/x is a sound device (pcmC0D0p) that is no raw MIDI device, not a MIDI port"},
      {"the sequencer", 116, 33, Kind::refused,
       "/dev/x is a sound device (seq) that is no raw MIDI device, not a MIDI port"},
      {"a watchdog", 10, 130, Kind::refused, "/dev/x is a watchdog (watchdog), not a MIDI port"},
      {"a numbered watchdog", 252, 0, Kind::refused, "/dev/x is a watchdog (watchdog0), not a MIDI port"},
      {"/dev/zero", 1, 5, Kind::refused, "/dev/x is a mem device (zero), not a MIDI port"},
      {"an input device", 13, 64, Kind::refused, "/dev/x is an input device (event0), not a MIDI port"},
      {"a virtual console", 4, 1, Kind::refused, "/dev/x is a virtual console, not a MIDI port"},
      {"the last virtual console", 4, 63, Kind::refused, "/dev/x is a virtual console, not a MIDI port"},
      {"/dev/tty", 5, 0, Kind::refused, "/dev/x is the terminal this program runs in; name the MIDI port"},
      {"/dev/console", 5, 1, Kind::refused, "/dev/x is the system console, not a MIDI port"},
      {"/dev/ptmx", 5, 2, Kind::refused,
       "/dev/x is the pseudo-terminal multiplexer, not a MIDI port (name a pseudo-terminal's slave: "
       "/dev/pts/N)"},
      {"/dev/ptmx on a devpts", 5, 2, Kind::refused,
       "/dev/x is the pseudo-terminal multiplexer, not a MIDI port (name a pseudo-terminal's slave: "
       "/dev/pts/N)",
       true},
      {"a master side", 128, 0, Kind::refused, "/dev/x is a pseudo-terminal's master side, not a MIDI port"},
      {"a device the tables do not list", 200, 1, Kind::refused,
       "/dev/x is a character device (200:1) that the kernel's tables do not list, not a MIDI port"},
  };
  for (const Case& c : cases) check(c, decide(c, root.path()));
}

TEST(PortKind, WhereSysIsMissingProcSaysIt) {
  testing::TempDir root;
  // With no sys/dev/char under this root, decidePort goes on to /proc. The minors appear both as a
  // single number and as ranges.
  root.write("proc/tty/drivers",
             "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
             "serial               /dev/ttyS       4 64-111 serial\n"
             "pty_slave            /dev/pts      136 0-1048575 pty:slave\n"
             "usbserial            /dev/ttyUSB   188 0-511 serial\n"
             "unknown              /dev/tty        4 1-63 console\n");
  root.write("proc/asound/devices",
             "  1:        : sequencer\n"
             "  2: [ 1- 0]: raw midi\n"
             " 16: [ 0- 0]: digital audio playback\n");
  // 4:65 falls within 64-111 and 188:3 within 0-511. No tty line has major 116, so those rows are
  // answered by the sound table. 1:5 is in neither, and its refusal can only say what it is not.
  const Case cases[] = {
      {"a serial line", 4, 65, Kind::serialLine},
      {"a USB serial line", 188, 3, Kind::serialLine},
      {"a raw MIDI device", 116, 2, Kind::rawMidi},
      {"PCM", 116, 16, Kind::refused,
       "/dev/x is a sound device (digital audio playback) that is no raw MIDI device, not a MIDI port"},
      {"the sequencer", 116, 1, Kind::refused,
       "/dev/x is a sound device (sequencer) that is no raw MIDI device, not a MIDI port"},
      {"/dev/zero", 1, 5, Kind::refused,
       "/dev/x is a character device (1:5) that is neither a serial line nor a raw MIDI device, not a MIDI "
       "port"},
  };
  for (const Case& c : cases) check(c, decide(c, root.path()));
}

TEST(PortKind, WithNeitherTableNothingButAPseudoTerminalIsTaken) {
  testing::TempDir root;
  // decide reads just the numbers and onDevpts, so the description it is given may stay empty.
  check({"a pseudo-terminal", 136, 0, Kind::pseudoTerminal},
        decide({"", 136, 0, Kind::pseudoTerminal}, root.path()));
  // The number that /sys lists as a serial line in the first test is refused here, because no
  // table can say what it is.
  const PortKind serial = decide({"", 4, 64, Kind::refused}, root.path());
  EXPECT_EQ(serial.kind, Kind::refused);
  EXPECT_EQ(serial.problem,
            "cannot tell what /dev/x is: neither /sys nor /proc is mounted here; mount /sys (mount -t "
            "sysfs sysfs /sys), or name a pseudo-terminal");
}

// The terminal the program runs in is refused, whatever else it would be;
// what is no device is named by its kind.
TEST(PortKind, TheProgramsOwnTerminalAndWhatIsNoDevice) {
  testing::TempDir root;
  const Case own = {"its own pty", 136, 4, Kind::refused,
                    "/dev/x is the terminal this program runs in; name the MIDI port"};
  // 136:4 would pass as a pseudo-terminal's slave. It is refused as the second device in `own`, so
  // the whole list must be searched.
  check(own, decide(own, root.path(), {::makedev(4, 64), ::makedev(136, 4)}));
  // The mode alone decides here, so the device number can be 0. Only a regular file gets the usage
  // added; the FIFO below must not show it.
  EXPECT_EQ(decidePort("A.SDS", {S_IFREG | 0600, 0, false}, root.path(), {}, "quentar-send PORT FILE.SDS...")
                .problem,
            "A.SDS is a regular file, not a MIDI port (the port comes first: quentar-send PORT FILE.SDS...)");
  EXPECT_EQ(decidePort("P", {S_IFIFO | 0600, 0, false}, root.path(), {}, "usage").problem,
            "P is a FIFO, not a MIDI port");
}

TEST(PortKind, TheControllingTerminalFromProc) {
  testing::TempDir root;
  // No stat file has been written yet, and that counts as having no controlling terminal.
  EXPECT_EQ(controllingTerminal(root.path()), 0u);
  // A command name may hold blanks and parentheses; tty_nr 34817 is 136:1.
  root.write("proc/self/stat", "4242 (a (b) c) S 1 4242 4242 34817 4242 4194560 0 0\n");
  // Counted from the last closing parenthesis, the fifth field is 34817 = 136 * 256 + 1.
  EXPECT_EQ(controllingTerminal(root.path()), ::makedev(136, 1));
  // Minor numbers above 255 stand in the high bits: 136:300.
  root.write("proc/self/stat",
             "1 (x) S 1 1 1 " + std::to_string((136 << 8) | (300 & 0xFF) | ((300 & ~0xFF) << 12)) + " 1\n");
  // 300 is 0x12C: the low byte 0x2C stays in place, and 0x100 shifted left by 12 becomes bit 20.
  EXPECT_EQ(controllingTerminal(root.path()), ::makedev(136, 300));
  root.write("proc/self/stat", "1 (x) S 1 1 1 0 -1\n");
  EXPECT_EQ(controllingTerminal(root.path()), 0u);
}

}  // namespace
}  // namespace quentar::midi
