// The result codes of the controller, the pipeline driver, the surfaces and the format rules.
#pragma once

#include <cstdint>

inline constexpr uint32_t VORN_RET_OK = 0;
inline constexpr uint32_t VORN_RET_NO_DEVICE = 1; ///< No frame-buffer device.
inline constexpr uint32_t VORN_RET_FAIL = 2;      ///< A lower layer failed.
inline constexpr uint32_t VORN_RET_INVALID = 3;   ///< Wrong state, format, type, layer or length.
inline constexpr uint32_t VORN_RET_NULL = 4;      ///< Missing object, parameter, buffer or file.
inline constexpr uint32_t VORN_RET_NO_SENSOR = 5; ///< Sensor not found, or no such device.
inline constexpr uint32_t VORN_RET_NO_MEMORY = 6; ///< A buffer has no memory, or too little.
inline constexpr uint32_t VORN_RET_REDUNDANT = 7; ///< Already in the requested state.
