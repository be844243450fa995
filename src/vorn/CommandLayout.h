// How many bytes each command reads and writes.
#pragma once

#include "base/Log.h"

#include <cstdint>

namespace vorn {

struct CommandBuffer {
    const uint8_t* data;
    uint32_t statedLength; ///< 0 when the caller did not fill it in.
};

/// VORN_RET_OK, or with an error line VORN_RET_NULL or VORN_RET_INVALID for a buffer that the
/// command needs and that is missing or too short. An unknown code needs none.
uint32_t checkCommandBuffers(const Log& log, uint32_t code, CommandBuffer input,
                             CommandBuffer output);

} // namespace vorn
