/*
 * Turns what is known of a sampler's slots into text: a heading, a line for one sample and a line
 * for a run of empty slots. Lines are built from cells padded by column(), so the widths in the
 * heading's format and those in contentsLine have to change together. The strings come back
 * without a newline; nothing is printed or stored here.
 */
#include "receive/contents.h"

#include <cstdio>

#include "sds_messages/dump_check.h"

namespace quentar::receive {
namespace {

namespace m = sds_messages;

constexpr std::size_t kNameWidth = 24;

std::string column(const char* format, const std::string& text) {
  char out[64];
  std::snprintf(out, sizeof out, format, text.c_str());
  return out;
}

// The name as a terminal shows it whole and in its column.
std::string shown(const std::string& name) {
  std::string out;
  for (const char c : name.substr(0, kNameWidth)) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 0x20 || byte > 0x7E ? '_' : c;
  }
  return out;
}

}  // namespace

std::string contentsHeading() {
  char out[128];
  std::snprintf(out, sizeof out, "%11s  %-24s%11s%6s%9s  %-9s%12s%13s", "sample", "name", "words", "bits",
                "rate", "loop", "start", "end");
  return out;
}

std::string contentsLine(std::uint16_t sample, const SlotContents& slot) {
  std::string line = column("%11s", std::to_string(sample)) + "  ";
  if (slot.state != SlotContents::State::present) return line + "cannot be read: " + slot.why;
  const HeaderFields& f = slot.fields;
  // The period is in nanoseconds: 22676 gives 44099.49, and adding 0.5 before the cast rounds it
  // to 44099. A period of 0 shows as rate 0 instead of being divided by.
  const unsigned rate = f.period == 0 ? 0 : static_cast<unsigned>((1e9 / f.period) + 0.5);
  const char* loop = f.loopType == m::kLoopForward     ? "forward"
                     : f.loopType == m::kLoopAlternate ? "alternate"
                                                       : "off";
  line += column("%-24s", shown(slot.name.value_or(""))) + column("%11s", m::grouped(f.length)) +
          column("%6s", std::to_string(f.bits)) + column("%9s", std::to_string(rate)) + "  " +
          column("%-9s", loop);
  // Without a loop the points are left out, and the padding after "off" is trimmed below.
  if (f.loopType != m::kLoopOff)
    line += column("%12s", m::grouped(f.loopStart)) + column("%13s", m::grouped(f.loopEnd));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string emptyRun(std::uint16_t first, std::uint16_t last) {
  const std::string range =
      first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
  return column("%11s", range) + "  empty";
}

}  // namespace quentar::receive
