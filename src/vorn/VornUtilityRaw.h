// What the utility's RAW rules and its unpacking agree on.
#pragma once

#include <cstdint>

namespace vorn {

/// Packed RAW comes in groups of this many pixels, which end on a byte at every depth: 5 bytes at
/// 10 bits, 6 at 12 and 7 at 14.
inline constexpr uint32_t kPixelsPerRawGroup = 4;

} // namespace vorn
