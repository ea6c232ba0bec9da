/*
 * Reads the header's words and writes a version as two decimal numbers: 0x010A gives "1.10".
 */
#include "voc/voc_format.h"

#include <string>

#include "values/little_endian.h"

namespace quentar {

std::int16_t VocHeader::word(std::size_t at) const {
  return littleEndianWord(std::string_view(bytes.data() + at, 2));
}

Text versionText(std::uint16_t version) {
  return std::to_string(version >> 8) + "." + std::to_string(version & 0xFF);
}

}  // namespace quentar
