// How the utility's source files log.
#pragma once

#include "base/Log.h"

#include <vorn/VornUtility.h>

namespace vorn {

/// The utility's log tag, and the name it gives the platform as the user of a buffer.
inline constexpr const char* kUtilityName = "VornUtility";

} // namespace vorn

/// A debug line that also needs the utility's debug switch.
#define VORN_UTILITY_LOGD(log, ...)                                                                \
    VORN_LOGD_IF(mDebugEnable.load(std::memory_order_relaxed) != 0, log, __VA_ARGS__)
