/*
 * Decides from a device's mode and number, and from the kernel's tables under `root`, whether it
 * can serve as a MIDI port. decidePort settles what the numbers alone can tell, then asks
 * /sys/dev/char, and turns to the tables in /proc only where that directory is missing. The table
 * helpers return a verdict, or nothing where they have no table or entry to read; decidePort turns
 * what is left open into a refusal.
 */
#include "midi/port_kind.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace quentar::midi {
namespace {

using Kind = PortKind::Kind;

PortKind refused(const std::string& name, const std::string& what) {
  return {Kind::refused, name + " is " + what + ", not a MIDI port"};
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string linkTarget(const std::string& path) {
  char target[4096];
  // readlink writes no terminating zero, so the string is built from the length it returns; an
  // error gives an empty string.
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

std::string lastPart(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "midiC1D0": an ALSA raw MIDI device's name.
bool isRawMidiName(const std::string& name) {
  unsigned card = 0;
  unsigned device = 0;
  int used = -1;
  // %n stores the characters consumed and does not count in the result, so 2 means that both
  // numbers matched. Comparing `used` with the length refuses a longer name: "midiC1D0x" stops at
  // 8 of 9.
  return std::sscanf(name.c_str(), "midiC%uD%u%n", &card, &device, &used) == 2 &&
         static_cast<std::size_t>(used) == name.size();
}

// The kernel's entry of the device in /sys: its subsystem and its name.
std::optional<PortKind> fromSys(const std::string& name, unsigned major, unsigned minor,
                                const std::string& entry) {
  if (!isDirectory(entry)) return std::nullopt;
  const std::string subsystem = lastPart(linkTarget(entry + "/subsystem"));
  std::string devName;
  std::ifstream uevent(entry + "/uevent");
  for (std::string line; std::getline(uevent, line);) {
    // DEVNAME may hold a directory, as in "snd/midiC1D0"; the name check and the messages need the
    // last part only.
    if (line.starts_with("DEVNAME=")) devName = lastPart(line.substr(8));
  }
  if (devName.empty()) devName = lastPart(linkTarget(entry));
  if (subsystem == "tty") return PortKind{Kind::serialLine, ""};
  // PCM and sequencer nodes share this subsystem and major with raw MIDI, so the name has to tell
  // them apart.
  if (subsystem == "sound" && major == 116 && isRawMidiName(devName)) return PortKind{Kind::rawMidi, ""};
  if (subsystem == "sound")
    return refused(name, "a sound device (" + devName + ") that is no raw MIDI device");
  // Either sign is enough: a watchdog filed under another subsystem, such as "misc", is still
  // known by its name.
  if (subsystem == "watchdog" || devName.starts_with("watchdog"))
    return refused(name, "a watchdog (" + devName + ")");
  // `what` is never empty, so its first letter can choose the article: "an input device", "a mem
  // device".
  const std::string what = subsystem.empty() ? "device" : subsystem + " device";
  return refused(name,
                 (std::string("aeiou").find(what[0]) == std::string::npos ? "a " : "an ") + what + " (" +
                     (devName.empty() ? std::to_string(major) + ":" + std::to_string(minor) : devName) + ")");
}

// "serial  /dev/ttyS  4 64-111 serial": the tty drivers by major and minors.
std::optional<PortKind> fromTtyDrivers(const std::string& name, unsigned major, unsigned minor,
                                       const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string driver, node, minors, type;
    unsigned driverMajor = 0;
    // A line with fewer fields, or without a number for the major, is passed over and the search
    // goes on.
    if (!(fields >> driver >> node >> driverMajor >> minors >> type)) continue;
    unsigned first = 0, last = 0;
    const int got = std::sscanf(minors.c_str(), "%u-%u", &first, &last);
    if (got < 1) continue;
    // A single number is a range of one: "0" gives 0 to 0, while "64-111" fills both ends.
    if (got == 1) last = first;
    if (driverMajor != major || minor < first || minor > last) continue;
    if (type == "serial") return PortKind{Kind::serialLine, ""};
    return refused(name, "a terminal of the " + driver + " driver (" + type + ")");
  }
  // The table was read but has no line for the device. Keeping this apart from nullopt lets
  // decidePort choose between its two closing messages.
  return PortKind{Kind::refused, ""};
}

// "  2: [ 1- 0]: raw midi": ALSA's devices by their minor number.
std::optional<PortKind> fromAsoundDevices(const std::string& name, unsigned minor, const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  for (std::string line; std::getline(in, line);) {
    unsigned number = 0;
    int used = -1;
    if (std::sscanf(line.c_str(), " %u:%n", &number, &used) != 1 || number != minor) continue;
    // The type follows the last colon, both in "  2: [ 1- 0]: raw midi" and in "  1:        :
    // sequencer".
    const auto colon = line.rfind(':');
    std::string what = line.substr(colon + 1);
    what.erase(0, what.find_first_not_of(' '));
    if (what == "raw midi") return PortKind{Kind::rawMidi, ""};
    return refused(name, "a sound device (" + what + ") that is no raw MIDI device");
  }
  return PortKind{Kind::refused, ""};
}

}  // namespace

std::string kindOf(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISCHR(mode)) return "a character device";
  return "no device";
}

dev_t controllingTerminal(const std::string& root) {
  std::ifstream in(root + "/proc/self/stat");
  // The parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // After "pid (command) ": state, ppid, pgrp, session, tty_nr.
  const auto close = stat.rfind(')');
  // The command may itself hold parentheses, so the last one closes it. A file that cannot be read
  // leaves the text empty and ends here too.
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long ppid = 0, pgrp = 0, session = 0;
  unsigned long tty = 0;
  if (!(fields >> state >> ppid >> pgrp >> session >> tty) || tty == 0) return 0;
  // tty_nr holds the major in bits 8 to 19 and the minor in bits 0 to 7 and 20 to 31: 34817 is
  // 0x8801, major 0x88 = 136 and minor 1.
  const auto major = static_cast<unsigned>((tty >> 8) & 0xFFF);
  const auto minor = static_cast<unsigned>((tty & 0xFF) | ((tty >> 12) & 0xFFF00));
  return ::makedev(major, minor);
}

PortKind decidePort(const std::string& name, const DeviceFacts& facts, const std::string& root,
                    const std::vector<dev_t>& own, const std::string& usage) {
  if (!S_ISCHR(facts.mode)) {
    std::string problem = name + " is " + kindOf(facts.mode) + ", not a MIDI port";
    if (S_ISREG(facts.mode)) problem += " (the port comes first: " + usage + ")";
    return {Kind::refused, problem};
  }
  const unsigned major = ::major(facts.device);
  const unsigned minor = ::minor(facts.device);
  // This comes before any acceptance, since the program's own terminal may be a pseudo-terminal or
  // serial line that would pass below. 5:0 is /dev/tty, refused whatever `own` holds.
  if (std::find(own.begin(), own.end(), facts.device) != own.end() || (major == 5 && minor == 0)) {
    return {Kind::refused, name + " is the terminal this program runs in; name the MIDI port"};
  }
  if (major == 5 && minor == 2) {
    return {Kind::refused,
            name +
                " is the pseudo-terminal multiplexer, not a MIDI port (name a pseudo-terminal's "
                "slave: /dev/pts/N)"};
  }
  if (major == 5)
    return refused(name, minor == 1 ? "the system console" : "a terminal device of the system's own");
  // Major 4 is shared: minors from 64 up are left to the tables, which list 4:64 as a serial line.
  if (major == 4 && minor < 64) return refused(name, "a virtual console");
  if ((major >= 128 && major <= 135) || major == 2) return refused(name, "a pseudo-terminal's master side");
  // Slaves are accepted before any table is read, so they work without /sys and /proc. The check
  // for 5:2 must stay above, because a multiplexer can lie on a devpts as well.
  if ((major >= 136 && major <= 143) || major == 3 || facts.onDevpts) return {Kind::pseudoTerminal, ""};

  const std::string sys = root + "/sys/dev/char";
  // Where /sys is present its answer is final: a device without an entry is refused and /proc is
  // not asked.
  if (isDirectory(sys)) {
    const std::string number = std::to_string(major) + ":" + std::to_string(minor);
    if (auto kind = fromSys(name, major, minor, sys + "/" + number)) return *kind;
    return refused(name, "a character device (" + number + ") that the kernel's tables do not list");
  }
  std::optional<PortKind> kind = fromTtyDrivers(name, major, minor, root + "/proc/tty/drivers");
  // For major 116 the sound table is asked when the tty table is missing or has no line for the
  // device. If it cannot be opened, the earlier result stands.
  if (major == 116 && (!kind || kind->problem.empty())) {
    if (auto sound = fromAsoundDevices(name, minor, root + "/proc/asound/devices")) kind = sound;
  }
  if (!kind) {
    return {Kind::refused,
            "cannot tell what " + name +
                " is: neither /sys nor /proc is mounted here; mount /sys (mount -t sysfs sysfs "
                "/sys), or name a pseudo-terminal"};
  }
  if (kind->kind == Kind::refused && kind->problem.empty()) {
    return refused(name, "a character device (" + std::to_string(major) + ":" + std::to_string(minor) +
                             ") that is neither a serial line nor a raw MIDI device");
  }
  return *kind;
}

}  // namespace quentar::midi
