/*
 * Joins two bytes into a signed number: FEh FFh gives -2.
 */
#include "values/little_endian.h"

#include "failure/failure.h"

namespace quentar {

std::int16_t littleEndianWord(std::string_view bytes) {
  if (bytes.size() < 2) raiseFailure(kIllegalFunctionCall);
  // Unsigned, since a negative low byte would overwrite the high one.
  const auto low = static_cast<unsigned char>(bytes[0]);
  const auto high = static_cast<unsigned char>(bytes[1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

}  // namespace quentar
