// System properties. May be read from any thread.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)

namespace NSCam::Utils::Properties {

int32_t property_get_int32(const char* key, int32_t defaultValue);

} // namespace NSCam::Utils::Properties

#pragma GCC visibility pop
