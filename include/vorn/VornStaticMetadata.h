// The catalogue of static camera characteristics. It is independent of the test kit and needs no
// HUX_Open().
//
// The catalogue consists of builders: functions with C linkage, each of which adds a fixed list of
// entries to the caller's metadata container. A builder is named
//
//     constructCustStaticMetadata_<section>_<category>_<key>
//
//     section   category                                           key
//     COMMON    CAMERA, CONTROL_AE, CONTROL_AF, CONTROL_AWB,       COMMON
//               FLASHLIGHT, TUNING
//     COMMON    SENSOR                                             SENSOR_DRVNAME_<driver>
//     PLATFORM  LENS, MODULE, MOD_OVERWRITE                        SENSOR_DRVNAME_<driver>
//     DEVICE    CAMERA, FLASHLIGHT, LENS, SENSOR, TUNING_3A        SENSOR_DRVNAME_<driver>
//
// No driver has a builder in every category, so look a builder up and expect that it may be absent:
//
//     const char* name = "constructCustStaticMetadata_COMMON_SENSOR_SENSOR_DRVNAME_HI846_MIPI_RAW";
//     if (auto* build = reinterpret_cast<StaticMetadataBuilder*>(dlsym(library, name)))
//         complete = build(metadata, &info);
#pragma once

#include <cstddef>
#include <cstdint>

namespace NSCam {
class IMetadata;
} // namespace NSCam

/// What the caller knows of the camera. Only the builders named here read it, and none writes it.
struct SensorMetadataInfo {
    static constexpr uint32_t kMountedBack = 0;
    static constexpr uint32_t kMountedFront = 1;

    /// For DEVICE_CAMERA. With any value but the two above it leaves out the facing's entries.
    uint32_t mounting;
    uint32_t reserved;
    /// For COMMON_CAMERA and COMMON_FLASHLIGHT. Any value but 0 counts as true.
    uint8_t isBackFacing;
};
static_assert(sizeof(SensorMetadataInfo) == 12);
static_assert(offsetof(SensorMetadataInfo, mounting) == 0);
static_assert(offsetof(SensorMetadataInfo, isBackFacing) == 8);

/// Returns true once `metadata` has accepted every entry. At the first entry that it refuses, the
/// builder logs an error and returns false; the earlier entries stay. A builder that reads `info`
/// ends in the same way if it finds null there, and all others accept null.
///
/// Builders keep no state. Any thread may call one, as long as it may write to that container.
using StaticMetadataBuilder = bool(NSCam::IMetadata& metadata, const SensorMetadataInfo* info);

namespace NSCam::NSHalSensor {

/// Does nothing: the catalogue has no customisation details to show.
void showCustInfo();

} // namespace NSCam::NSHalSensor
