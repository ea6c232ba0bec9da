#include "terminal/terminal_keys.h"

#include <algorithm>
#include <utility>

#include "values/key_codes.h"

namespace quentar {
namespace {

// Scan codes of the keys without a character code.
enum Scan : char {
  kF1 = 0x3B,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kHome = 0x47,
  kUp = 0x48,
  kPageUp = 0x49,
  kLeft = 0x4B,
  kRight = 0x4D,
  kEnd = 0x4F,
  kDown = 0x50,
  kPageDown = 0x51,
  kInsert = 0x52,
  kDelete = 0x53,
  kF11 = static_cast<char>(0x85),
  kF12 = static_cast<char>(0x86),
};

char scanOfFinal(char final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return kF1;
    case 'Q':
      return kF2;
    case 'R':
      return kF3;
    case 'S':
      return kF4;
    default:
      return 0;
  }
}

char scanOfNumber(int n) {
  const std::pair<int, char> table[] = {
      {1, kHome}, {2, kInsert}, {3, kDelete}, {4, kEnd},  {5, kPageUp}, {6, kPageDown}, {7, kHome},
      {8, kEnd},  {11, kF1},    {12, kF2},    {13, kF3},  {14, kF4},    {15, kF5},      {17, kF6},
      {18, kF7},  {19, kF8},    {20, kF9},    {21, kF10}, {23, kF11},   {24, kF12},
  };
  for (const auto& [number, scan] : table) {
    if (number == n) return scan;
  }
  return 0;
}

std::string extended(char scan) { return scan ? std::string{'\0', scan} : std::string(); }

}  // namespace

std::string takeKey(std::string& bytes) {
  if (bytes.empty()) return {};
  if (bytes[0] != kEscapeKey || bytes.size() == 1 || (bytes[1] != '[' && bytes[1] != 'O')) {
    std::string key(1, bytes[0]);
    bytes.erase(0, 1);
    return key;
  }
  if (bytes[1] == 'O') {  // ESC O final: cursor keys and F1 to F4
    if (bytes.size() < 3) {
      bytes.erase(0, 2);
      return {};
    }
    const char final = bytes[2];
    bytes.erase(0, 3);
    return extended(scanOfFinal(final));
  }
  // ESC [ parameters final
  std::size_t i = 2;
  int first = 0;
  bool inFirst = true;
  while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
    if (bytes[i] == ';') {
      inFirst = false;
    } else if (inFirst) {
      first = std::min(first * 10 + (bytes[i] - '0'), kMaxKeyNumber);
    }
    ++i;
  }
  if (i == bytes.size()) {
    bytes.clear();
    return {};
  }
  const char final = bytes[i];
  bytes.erase(0, i + 1);
  return extended(final == '~' ? scanOfNumber(first) : scanOfFinal(final));
}

bool startsWithPartialSequence(const std::string& bytes) {
  if (bytes.empty() || bytes[0] != kEscapeKey) return false;
  if (bytes.size() == 1) return true;
  if (bytes[1] == 'O') return bytes.size() == 2;
  if (bytes[1] != '[') return false;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    if (!((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) return false;
  }
  return true;
}

// How long the rest of a sequence may take after its ESC: a terminal sends
// a key's bytes together, a remote one within a few tens of milliseconds.
constexpr int kSequenceRestMs = 50;
// What one poll reads at most; bytes beyond it wait in the terminal's own
// queue, so that a type-ahead of thousands of keys costs no memory here.
constexpr std::size_t kReadLimit = 4096;

void TerminalKeys::take(std::size_t limit, int timeoutMs) {
  while (queue_.size() < limit) {
    char buffer[64];
    const long n = device_.read(fd_, buffer, std::min(sizeof buffer, limit - queue_.size()), timeoutMs);
    if (n <= 0) return;
    queue_.append(buffer, static_cast<std::size_t>(n));
    timeoutMs = 0;  // what follows is taken only as far as it has come
  }
}

std::optional<std::string> TerminalKeys::poll() {
  if (queue_.size() < kReadLimit) take(kReadLimit, 0);
  if (startsWithPartialSequence(queue_)) take(queue_.size() + kReadLimit, kSequenceRestMs);
  while (!queue_.empty()) {
    std::string key = takeKey(queue_);
    if (!key.empty()) return key;
  }
  return std::string();
}

}  // namespace quentar
