// The frame-buffer device: the Linux screen requests, and the platform's overlay requests.
#pragma once

#include <linux/fb.h>
#include <linux/ioctl.h>

#include <cstddef>
#include <cstdint>

/// One overlay layer, as the layer requests read it.
struct vornOvlLayer_s {
    uint32_t layerId;
    uint32_t layerEnable;
    uint64_t bufVA;
    uint64_t bufPA;
    uint32_t reserved24;
    uint32_t pixFmt;
    uint32_t reserved32[2];
    uint32_t lineLen; ///< In pixels.
    uint32_t bufX, bufY, bufW, bufH;
    uint32_t panelX, panelY, panelW, panelH;
    uint8_t reserved76[52];
};
static_assert(sizeof(vornOvlLayer_s) == 128);
static_assert(offsetof(vornOvlLayer_s, pixFmt) == 28);
static_assert(offsetof(vornOvlLayer_s, lineLen) == 40);
static_assert(offsetof(vornOvlLayer_s, panelX) == 60);

inline constexpr unsigned long QELFB_SET_VIDEO_LAYERS = _IOW('O', 0, vornOvlLayer_s);
/// Makes the layers sent so far take effect. Has no argument.
inline constexpr unsigned long QELFB_TRIG_OVERLAY_OUT = _IO('O', 1);
/// A second layer request, used for resets. Log lines call it QELFB_SET_VIDEO_LAYERS too.
inline constexpr unsigned long QELFB_SET_VIDEO_LAYERS_2 = _IOW('O', 2, vornOvlLayer_s);
static_assert(QELFB_SET_VIDEO_LAYERS == 0x40804F00);
static_assert(QELFB_TRIG_OVERLAY_OUT == 0x4F01);
static_assert(QELFB_SET_VIDEO_LAYERS_2 == 0x40804F02);
