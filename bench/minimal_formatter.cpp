// The floor for the listing of many small blocks: a program that formats
// the same table rows (a block number and the fields of a marker block)
// into one buffer and writes it out 64 KiB at a time. It reads nothing.
//   minimal_formatter ROWS

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: minimal_formatter ROWS\n");
    return 2;
  }
  const long rows = std::strtol(argv[1], nullptr, 10);
  static const char kFields[] =
      "  Marker                      2   0.0      0   N/A       Marker=1            \r\n";
  constexpr std::size_t kFieldsSize = sizeof kFields - 1;
  static char buffer[64 * 1024];
  std::size_t held = 0;
  for (long row = 1; row <= rows; ++row) {
    if (held + 32 + kFieldsSize > sizeof buffer) {
      if (::write(1, buffer, held) != static_cast<ssize_t>(held)) return 1;
      held = 0;
    }
    char digits[24];
    std::size_t size = 0;
    for (long n = row; n > 0; n /= 10) digits[size++] = static_cast<char>('0' + n % 10);
    if (size < 2) buffer[held++] = ' ';
    while (size > 0) buffer[held++] = digits[--size];
    std::memcpy(buffer + held, kFields, kFieldsSize);
    held += kFieldsSize;
  }
  return ::write(1, buffer, held) == static_cast<ssize_t>(held) ? 0 : 1;
}
