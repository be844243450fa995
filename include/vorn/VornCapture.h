// What the capture callback receives. The record and its image live only during the callback.
#pragma once

#include <cstddef>
#include <cstdint>

// The four RAW types give the same image: the sensor's frame at the sensor's own bit depth.
inline constexpr uint32_t VORN_CAP_PURE_RAW8 = 4;
inline constexpr uint32_t VORN_CAP_PURE_RAW10 = 8;
inline constexpr uint32_t VORN_CAP_PROC_RAW8 = 16;
inline constexpr uint32_t VORN_CAP_PROC_RAW10 = 32;
/// Gives no image: the record is all zeros apart from its type.
inline constexpr uint32_t VORN_CAP_FORMAT_64 = 64;
/// Cannot be asked for: a YUV sensor answers the four RAW types with it.
inline constexpr uint32_t VORN_CAP_YUV = 0x80;

/// Each line is a little-endian bit stream: at b bits, pixel k is its bits k * b to k * b + b - 1.
/// NSVORN::VornUtility::rawImgUnpack() turns that into 16-bit samples.
struct RAWImg {
    uint32_t capType; ///< The type that was asked for.
    uint32_t reserved;
    uint64_t bufAddr;
    uint32_t bitDepth; ///< 0 to 3 for 8, 10, 12 and 14 bits.
    uint32_t imgWidth;
    uint32_t imgHeight;
    uint32_t imgSize;       ///< Bytes at bufAddr; those after the last line are zero.
    uint32_t isPacked;      ///< Always 1.
    uint32_t eColorOrder;   ///< As the sensor reports it.
    uint32_t bufXSizeByte;  ///< Bytes of pixels in one line; 0 at 14 bits.
    uint32_t bufStrideByte; ///< Bytes from one line to the next.
};
static_assert(sizeof(RAWImg) == 48);
static_assert(offsetof(RAWImg, bufAddr) == 8);
static_assert(offsetof(RAWImg, bufStrideByte) == 44);

/// One plane of 4:2:2 samples, two bytes a pixel.
struct YUVImg {
    uint32_t capType; ///< VORN_CAP_YUV.
    uint32_t reserved;
    uint64_t bufAddr;
    uint32_t imgWidth;
    uint32_t imgHeight;
    uint32_t imgSize;
    uint32_t imgFmt; ///< 1 to 4 for the sensor's colour orders 4 to 7.
    uint32_t reserved32[4];
};
static_assert(sizeof(YUVImg) == 48);
static_assert(offsetof(YUVImg, imgFmt) == 28);

/// `raw.capType` may always be read, and says which of the two this is.
union VornCaptureRecord {
    RAWImg raw;
    YUVImg yuv;
};
