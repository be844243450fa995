// The image format codes that the kit itself uses.
#pragma once

#include <cstdint>

/// Preview and display frames.
inline constexpr uint32_t IMG_FMT_YUY2 = 0x14;

// The other three byte orders of one-plane 4:2:2.
inline constexpr uint32_t IMG_FMT_YUV422I_2000 = 0x2000;
inline constexpr uint32_t IMG_FMT_YUV422I_2001 = 0x2001;
inline constexpr uint32_t IMG_FMT_YUV422I_2002 = 0x2002;

// Packed RAW. In both families, a sensor's code is the 8-bit code plus its bit-depth index.
inline constexpr uint32_t IMG_FMT_RAW8 = 0x2200;
inline constexpr uint32_t IMG_FMT_RAW10 = 0x2201;
inline constexpr uint32_t IMG_FMT_RAW12 = 0x2202;
inline constexpr uint32_t IMG_FMT_RAW14 = 0x2203;

inline constexpr uint32_t IMG_FMT_FULLG_RAW8 = 0x2204;
inline constexpr uint32_t IMG_FMT_FULLG_RAW10 = 0x2205;
inline constexpr uint32_t IMG_FMT_FULLG_RAW12 = 0x2206;
inline constexpr uint32_t IMG_FMT_FULLG_RAW14 = 0x2207;
