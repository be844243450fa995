// Values of the enumerated tags, numbered as at Android API level 30. Not every enumeration is
// complete: add a value when a sensor needs it.
#pragma once

#include <cstdint>

namespace vorn::metadata {

inline constexpr uint8_t ANDROID_COLOR_CORRECTION_ABERRATION_MODE_OFF = 0;

inline constexpr uint8_t ANDROID_CONTROL_MODE_OFF = 0;
inline constexpr uint8_t ANDROID_CONTROL_MODE_AUTO = 1;
inline constexpr uint8_t ANDROID_CONTROL_MODE_USE_SCENE_MODE = 2;
inline constexpr uint8_t ANDROID_CONTROL_MODE_OFF_KEEP_STATE = 3;

inline constexpr uint8_t ANDROID_CONTROL_AE_ANTIBANDING_MODE_OFF = 0;
inline constexpr uint8_t ANDROID_CONTROL_AE_ANTIBANDING_MODE_50HZ = 1;
inline constexpr uint8_t ANDROID_CONTROL_AE_ANTIBANDING_MODE_60HZ = 2;
inline constexpr uint8_t ANDROID_CONTROL_AE_ANTIBANDING_MODE_AUTO = 3;

inline constexpr uint8_t ANDROID_CONTROL_AE_LOCK_AVAILABLE_FALSE = 0;
inline constexpr uint8_t ANDROID_CONTROL_AE_LOCK_AVAILABLE_TRUE = 1;

inline constexpr uint8_t ANDROID_CONTROL_AE_MODE_OFF = 0;
inline constexpr uint8_t ANDROID_CONTROL_AE_MODE_ON = 1;
inline constexpr uint8_t ANDROID_CONTROL_AE_MODE_ON_AUTO_FLASH = 2;
inline constexpr uint8_t ANDROID_CONTROL_AE_MODE_ON_EXTERNAL_FLASH = 5;

inline constexpr uint8_t ANDROID_CONTROL_AF_MODE_OFF = 0;
inline constexpr uint8_t ANDROID_CONTROL_AF_MODE_AUTO = 1;
inline constexpr uint8_t ANDROID_CONTROL_AF_MODE_MACRO = 2;
inline constexpr uint8_t ANDROID_CONTROL_AF_MODE_CONTINUOUS_VIDEO = 3;
inline constexpr uint8_t ANDROID_CONTROL_AF_MODE_CONTINUOUS_PICTURE = 4;

inline constexpr uint8_t ANDROID_CONTROL_AWB_LOCK_AVAILABLE_FALSE = 0;
inline constexpr uint8_t ANDROID_CONTROL_AWB_LOCK_AVAILABLE_TRUE = 1;

inline constexpr uint8_t ANDROID_CONTROL_AWB_MODE_OFF = 0;
inline constexpr uint8_t ANDROID_CONTROL_AWB_MODE_AUTO = 1;
inline constexpr uint8_t ANDROID_CONTROL_AWB_MODE_INCANDESCENT = 2;
inline constexpr uint8_t ANDROID_CONTROL_AWB_MODE_FLUORESCENT = 3;
inline constexpr uint8_t ANDROID_CONTROL_AWB_MODE_WARM_FLUORESCENT = 4;
inline constexpr uint8_t ANDROID_CONTROL_AWB_MODE_DAYLIGHT = 5;
inline constexpr uint8_t ANDROID_CONTROL_AWB_MODE_CLOUDY_DAYLIGHT = 6;
inline constexpr uint8_t ANDROID_CONTROL_AWB_MODE_TWILIGHT = 7;
inline constexpr uint8_t ANDROID_CONTROL_AWB_MODE_SHADE = 8;

inline constexpr uint8_t ANDROID_CONTROL_EFFECT_MODE_OFF = 0;
inline constexpr uint8_t ANDROID_CONTROL_EFFECT_MODE_MONO = 1;
inline constexpr uint8_t ANDROID_CONTROL_EFFECT_MODE_NEGATIVE = 2;
inline constexpr uint8_t ANDROID_CONTROL_EFFECT_MODE_SOLARIZE = 3;
inline constexpr uint8_t ANDROID_CONTROL_EFFECT_MODE_SEPIA = 4;
inline constexpr uint8_t ANDROID_CONTROL_EFFECT_MODE_POSTERIZE = 5;
inline constexpr uint8_t ANDROID_CONTROL_EFFECT_MODE_WHITEBOARD = 6;
inline constexpr uint8_t ANDROID_CONTROL_EFFECT_MODE_BLACKBOARD = 7;
inline constexpr uint8_t ANDROID_CONTROL_EFFECT_MODE_AQUA = 8;

inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_DISABLED = 0;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_FACE_PRIORITY = 1;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_ACTION = 2;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_PORTRAIT = 3;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_LANDSCAPE = 4;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_NIGHT = 5;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_NIGHT_PORTRAIT = 6;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_THEATRE = 7;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_BEACH = 8;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_SNOW = 9;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_SUNSET = 10;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_STEADYPHOTO = 11;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_FIREWORKS = 12;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_SPORTS = 13;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_PARTY = 14;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_CANDLELIGHT = 15;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_BARCODE = 16;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_HIGH_SPEED_VIDEO = 17;
inline constexpr uint8_t ANDROID_CONTROL_SCENE_MODE_HDR = 18;

inline constexpr uint8_t ANDROID_EDGE_MODE_OFF = 0;
inline constexpr uint8_t ANDROID_EDGE_MODE_FAST = 1;
inline constexpr uint8_t ANDROID_EDGE_MODE_HIGH_QUALITY = 2;

inline constexpr uint8_t ANDROID_FLASH_INFO_AVAILABLE_FALSE = 0;
inline constexpr uint8_t ANDROID_FLASH_INFO_AVAILABLE_TRUE = 1;

inline constexpr uint8_t ANDROID_HOT_PIXEL_MODE_OFF = 0;
inline constexpr uint8_t ANDROID_HOT_PIXEL_MODE_FAST = 1;
inline constexpr uint8_t ANDROID_HOT_PIXEL_MODE_HIGH_QUALITY = 2;

inline constexpr uint8_t ANDROID_LENS_FACING_FRONT = 0;
inline constexpr uint8_t ANDROID_LENS_FACING_BACK = 1;

inline constexpr uint8_t ANDROID_LENS_OPTICAL_STABILIZATION_MODE_OFF = 0;
inline constexpr uint8_t ANDROID_LENS_OPTICAL_STABILIZATION_MODE_ON = 1;

inline constexpr uint8_t ANDROID_LENS_INFO_FOCUS_DISTANCE_CALIBRATION_UNCALIBRATED = 0;
inline constexpr uint8_t ANDROID_LENS_INFO_FOCUS_DISTANCE_CALIBRATION_APPROXIMATE = 1;
inline constexpr uint8_t ANDROID_LENS_INFO_FOCUS_DISTANCE_CALIBRATION_CALIBRATED = 2;

inline constexpr uint8_t ANDROID_NOISE_REDUCTION_MODE_OFF = 0;
inline constexpr uint8_t ANDROID_NOISE_REDUCTION_MODE_FAST = 1;
inline constexpr uint8_t ANDROID_NOISE_REDUCTION_MODE_HIGH_QUALITY = 2;
inline constexpr uint8_t ANDROID_NOISE_REDUCTION_MODE_MINIMAL = 3;

// The second illuminant has no enumeration of its own.
inline constexpr uint8_t ANDROID_SENSOR_REFERENCE_ILLUMINANT1_DAYLIGHT = 1;

inline constexpr int32_t ANDROID_SENSOR_TEST_PATTERN_MODE_OFF = 0;

inline constexpr uint8_t ANDROID_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT_RGGB = 0;
inline constexpr uint8_t ANDROID_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT_GRBG = 1;
inline constexpr uint8_t ANDROID_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT_GBRG = 2;
inline constexpr uint8_t ANDROID_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT_BGGR = 3;
inline constexpr uint8_t ANDROID_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT_RGB = 4;
inline constexpr uint8_t ANDROID_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT_MONO = 5;

inline constexpr uint8_t ANDROID_SENSOR_INFO_TIMESTAMP_SOURCE_UNKNOWN = 0;
inline constexpr uint8_t ANDROID_SENSOR_INFO_TIMESTAMP_SOURCE_REALTIME = 1;

inline constexpr uint8_t ANDROID_SHADING_MODE_OFF = 0;
inline constexpr uint8_t ANDROID_SHADING_MODE_FAST = 1;
inline constexpr uint8_t ANDROID_SHADING_MODE_HIGH_QUALITY = 2;

inline constexpr uint8_t ANDROID_STATISTICS_HOT_PIXEL_MAP_MODE_OFF = 0;

inline constexpr uint8_t ANDROID_STATISTICS_LENS_SHADING_MAP_MODE_OFF = 0;

inline constexpr uint8_t ANDROID_TONEMAP_MODE_CONTRAST_CURVE = 0;
inline constexpr uint8_t ANDROID_TONEMAP_MODE_FAST = 1;
inline constexpr uint8_t ANDROID_TONEMAP_MODE_HIGH_QUALITY = 2;

inline constexpr uint8_t ANDROID_INFO_SUPPORTED_BUFFER_MANAGEMENT_VERSION_HIDL_DEVICE_3_5 = 0;

inline constexpr int32_t ANDROID_SYNC_MAX_LATENCY_PER_FRAME_CONTROL = 0;

} // namespace vorn::metadata
