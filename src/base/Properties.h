// The system properties that configure the kit. All are integers, 0 when unset.
#pragma once

#include <platform/Properties.h>

#include <cstdint>

namespace vorn {

/// The debug switch of the controller, the driver and the frame-buffer surface.
inline constexpr const char* kDebugProperty = "vendor.camera.vorn.debug";
inline constexpr const char* kUtilityDebugProperty = "vendor.debug.vorn.util.log";
/// Nonzero draws into frame-buffer memory instead of using an overlay layer.
inline constexpr const char* kOverlayDisableProperty = "vendor.camera.vornovl.disable";
/// Selects the images that are written to files.
inline constexpr const char* kDumpProperty = "vendor.camera.vorndump.enable";

inline int32_t readProperty(const char* key)
{
    return NSCam::Utils::Properties::property_get_int32(key, 0);
}

} // namespace vorn
