// Drawing into mapped frame-buffer memory.
#pragma once

#include <platform/Display.h>

#include <cstdint>
#include <span>

namespace vorn {

inline constexpr uint32_t kFrameBytesPerPixel = 2;

/// One screenful of frame-buffer memory.
struct Page {
    std::span<uint8_t> bytes;
    uint32_t bytesPerPixel;
    uint32_t bytesPerLine;
};

/// Blackens the page and copies the layer's frame into it, byte for byte: there is no conversion to
/// the panel's pixel format. What lies outside the page, on any side, is left out.
void drawFrame(const Page& page, const vornOvlLayer_s& layer);

} // namespace vorn
