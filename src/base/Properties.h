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

/// The values of kDumpProperty; any other writes nothing.
enum class DumpMode : int32_t {
    RawPreview = 1,
    DisplayPreview = 2,
    BothPreviews = 3,
    Capture = 4,
    QuickView = 5,
};

inline bool dumpRequested(DumpMode wanted)
{
    const DumpMode mode{readProperty(kDumpProperty)};
    const bool isPreview = wanted == DumpMode::RawPreview || wanted == DumpMode::DisplayPreview;
    return mode == wanted || (isPreview && mode == DumpMode::BothPreviews);
}

} // namespace vorn
