// The metadata tags that the catalogue uses, numbered as at Android API level 30: the section in
// the upper 16 bits, the index in the lower 16. Times are in nanoseconds, lengths in millimetres.
#pragma once

#include <platform/Metadata.h>

#include <cstdint>

// The tags are the catalogue's own and never exported. Hidden, every entry reads its tag in place;
// otherwise the compiler must allow for another copy elsewhere and reach each one through the GOT.
#pragma GCC visibility push(hidden)

namespace vorn::metadata {

using NSCam::MRational;
using NSCam::MRect;
using NSCam::MSize;

/// A tag knows the type of its values, so that no entry can store them as another.
template <typename T>
struct Tag {
    using Value = T;

    uint32_t number;
};

/// One element of PLATFORM_SENSOR_MODE_LIST. It is stored as a nested container, a tag to a field.
struct SensorMode {
    int32_t id;
    int32_t value;
    MRect rectangle;
    MSize size;
    int64_t rollingShutterSkew;
};

// Colour correction
inline constexpr Tag<uint8_t> ANDROID_COLOR_CORRECTION_AVAILABLE_ABERRATION_MODES{0x4};

// Control. Frame rates come as pairs of minimum and maximum; regions are for AE, AWB and AF.
inline constexpr Tag<uint8_t> ANDROID_CONTROL_AE_AVAILABLE_ANTIBANDING_MODES{0x10012};
inline constexpr Tag<uint8_t> ANDROID_CONTROL_AE_AVAILABLE_MODES{0x10013};
inline constexpr Tag<int32_t> ANDROID_CONTROL_AE_AVAILABLE_TARGET_FPS_RANGES{0x10014};
inline constexpr Tag<int32_t> ANDROID_CONTROL_AE_COMPENSATION_RANGE{0x10015};
inline constexpr Tag<MRational> ANDROID_CONTROL_AE_COMPENSATION_STEP{0x10016};
inline constexpr Tag<uint8_t> ANDROID_CONTROL_AF_AVAILABLE_MODES{0x10017};
inline constexpr Tag<uint8_t> ANDROID_CONTROL_AVAILABLE_EFFECTS{0x10018};
inline constexpr Tag<uint8_t> ANDROID_CONTROL_AVAILABLE_SCENE_MODES{0x10019};
inline constexpr Tag<uint8_t> ANDROID_CONTROL_AWB_AVAILABLE_MODES{0x1001b};
inline constexpr Tag<int32_t> ANDROID_CONTROL_MAX_REGIONS{0x1001c};
inline constexpr Tag<uint8_t> ANDROID_CONTROL_SCENE_MODE_OVERRIDES{0x1001d};
inline constexpr Tag<uint8_t> ANDROID_CONTROL_AE_LOCK_AVAILABLE{0x10024};
inline constexpr Tag<uint8_t> ANDROID_CONTROL_AWB_LOCK_AVAILABLE{0x10025};
inline constexpr Tag<uint8_t> ANDROID_CONTROL_AVAILABLE_MODES{0x10026};

// Edge enhancement
inline constexpr Tag<uint8_t> ANDROID_EDGE_AVAILABLE_EDGE_MODES{0x30002};

// Flash
inline constexpr Tag<uint8_t> ANDROID_FLASH_INFO_AVAILABLE{0x50000};
inline constexpr Tag<int64_t> ANDROID_FLASH_INFO_CHARGE_DURATION{0x50001};

// Hot pixels
inline constexpr Tag<uint8_t> ANDROID_HOT_PIXEL_AVAILABLE_HOT_PIXEL_MODES{0x60001};

// Lens. A minimum focus distance of 0 marks a fixed-focus lens.
inline constexpr Tag<uint8_t> ANDROID_LENS_FACING{0x80005};
inline constexpr Tag<float> ANDROID_LENS_INFO_AVAILABLE_APERTURES{0x90000};
inline constexpr Tag<float> ANDROID_LENS_INFO_AVAILABLE_FILTER_DENSITIES{0x90001};
inline constexpr Tag<float> ANDROID_LENS_INFO_AVAILABLE_FOCAL_LENGTHS{0x90002};
inline constexpr Tag<uint8_t> ANDROID_LENS_INFO_AVAILABLE_OPTICAL_STABILIZATION{0x90003};
inline constexpr Tag<float> ANDROID_LENS_INFO_HYPERFOCAL_DISTANCE{0x90004};
inline constexpr Tag<float> ANDROID_LENS_INFO_MINIMUM_FOCUS_DISTANCE{0x90005};
inline constexpr Tag<MSize> ANDROID_LENS_INFO_SHADING_MAP_SIZE{0x90006};
inline constexpr Tag<uint8_t> ANDROID_LENS_INFO_FOCUS_DISTANCE_CALIBRATION{0x90007};

// Noise reduction
inline constexpr Tag<uint8_t> ANDROID_NOISE_REDUCTION_AVAILABLE_NOISE_REDUCTION_MODES{0xa0002};

// Sensor
inline constexpr Tag<uint8_t> ANDROID_SENSOR_REFERENCE_ILLUMINANT1{0xe0003};
inline constexpr Tag<uint8_t> ANDROID_SENSOR_REFERENCE_ILLUMINANT2{0xe0004};
inline constexpr Tag<MRational> ANDROID_SENSOR_CALIBRATION_TRANSFORM1{0xe0005};
inline constexpr Tag<MRational> ANDROID_SENSOR_CALIBRATION_TRANSFORM2{0xe0006};
inline constexpr Tag<MRational> ANDROID_SENSOR_COLOR_TRANSFORM1{0xe0007};
inline constexpr Tag<MRational> ANDROID_SENSOR_COLOR_TRANSFORM2{0xe0008};
inline constexpr Tag<MRational> ANDROID_SENSOR_FORWARD_MATRIX1{0xe0009};
inline constexpr Tag<MRational> ANDROID_SENSOR_FORWARD_MATRIX2{0xe000a};
inline constexpr Tag<MRational> ANDROID_SENSOR_BASE_GAIN_FACTOR{0xe000b};
inline constexpr Tag<int32_t> ANDROID_SENSOR_BLACK_LEVEL_PATTERN{0xe000c};
inline constexpr Tag<int32_t> ANDROID_SENSOR_MAX_ANALOG_SENSITIVITY{0xe000d};
inline constexpr Tag<int32_t> ANDROID_SENSOR_ORIENTATION{0xe000e};
inline constexpr Tag<int32_t> ANDROID_SENSOR_PROFILE_HUE_SAT_MAP_DIMENSIONS{0xe000f};
inline constexpr Tag<int32_t> ANDROID_SENSOR_AVAILABLE_TEST_PATTERN_MODES{0xe0019};
inline constexpr Tag<int64_t> ANDROID_SENSOR_ROLLING_SHUTTER_SKEW{0xe001a};

// Sensor information. The pre-correction array is a rectangle too, but given as four integers.
inline constexpr Tag<MRect> ANDROID_SENSOR_INFO_ACTIVE_ARRAY_SIZE{0xf0000};
inline constexpr Tag<int32_t> ANDROID_SENSOR_INFO_SENSITIVITY_RANGE{0xf0001};
inline constexpr Tag<uint8_t> ANDROID_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT{0xf0002};
inline constexpr Tag<int64_t> ANDROID_SENSOR_INFO_EXPOSURE_TIME_RANGE{0xf0003};
inline constexpr Tag<int64_t> ANDROID_SENSOR_INFO_MAX_FRAME_DURATION{0xf0004};
inline constexpr Tag<float> ANDROID_SENSOR_INFO_PHYSICAL_SIZE{0xf0005};
inline constexpr Tag<MSize> ANDROID_SENSOR_INFO_PIXEL_ARRAY_SIZE{0xf0006};
inline constexpr Tag<int32_t> ANDROID_SENSOR_INFO_WHITE_LEVEL{0xf0007};
inline constexpr Tag<uint8_t> ANDROID_SENSOR_INFO_TIMESTAMP_SOURCE{0xf0008};
inline constexpr Tag<int32_t> ANDROID_SENSOR_INFO_PRE_CORRECTION_ACTIVE_ARRAY_SIZE{0xf000a};

// Shading
inline constexpr Tag<uint8_t> ANDROID_SHADING_AVAILABLE_MODES{0x100002};

// Statistics
inline constexpr Tag<int32_t> ANDROID_STATISTICS_INFO_HISTOGRAM_BUCKET_COUNT{0x120001};
inline constexpr Tag<int32_t> ANDROID_STATISTICS_INFO_MAX_HISTOGRAM_COUNT{0x120003};
inline constexpr Tag<int32_t> ANDROID_STATISTICS_INFO_MAX_SHARPNESS_MAP_VALUE{0x120004};
inline constexpr Tag<MSize> ANDROID_STATISTICS_INFO_SHARPNESS_MAP_SIZE{0x120005};
inline constexpr Tag<uint8_t> ANDROID_STATISTICS_INFO_AVAILABLE_HOT_PIXEL_MAP_MODES{0x120006};
inline constexpr Tag<uint8_t> ANDROID_STATISTICS_INFO_AVAILABLE_LENS_SHADING_MAP_MODES{0x120007};

// Tone mapping
inline constexpr Tag<int32_t> ANDROID_TONEMAP_MAX_CURVE_POINTS{0x130004};
inline constexpr Tag<uint8_t> ANDROID_TONEMAP_AVAILABLE_TONE_MAP_MODES{0x130005};

// Device information
inline constexpr Tag<uint8_t> ANDROID_INFO_SUPPORTED_BUFFER_MANAGEMENT_VERSION{0x150002};

// Synchronisation
inline constexpr Tag<int32_t> ANDROID_SYNC_MAX_LATENCY{0x170001};

// The platform's continuation of the sensor-information section, and a vendor's tag. Their meaning
// is up to whoever reads the container, so these names tell only a tag's place or shape.
inline constexpr Tag<int32_t> PLATFORM_SENSOR_INFO_0B{0xf000b};
inline constexpr Tag<SensorMode> PLATFORM_SENSOR_MODE_LIST{0xf000c};
inline constexpr Tag<int32_t> PLATFORM_SENSOR_MODE_ID{0xf000e};
inline constexpr Tag<int32_t> PLATFORM_SENSOR_MODE_VALUE{0xf000f};
inline constexpr Tag<MSize> PLATFORM_SENSOR_MODE_SIZE{0xf0010};
inline constexpr Tag<MRect> PLATFORM_SENSOR_MODE_RECTANGLE{0xf0011};
inline constexpr Tag<int32_t> PLATFORM_SENSOR_INFO_12{0xf0012};
inline constexpr Tag<int32_t> VENDOR_8006_0E{0x8006000e};

} // namespace vorn::metadata

#pragma GCC visibility pop
