#pragma once
// The file numbers of a run: the driver reads each voice file as one, the
// converter writes its dump as the other.

namespace quentar {

inline constexpr int kVoiceFile = 1;
inline constexpr int kOutputFile = 2;

}  // namespace quentar
