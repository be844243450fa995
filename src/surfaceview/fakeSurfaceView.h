#pragma once

#include "surfaceview/VornSurfaceView.h"

namespace NSVORN {

/// Accepts everything and draws nothing, so that the kit can run without a display.
class VORN_EXPORT fakeSurfaceView : public VornSurfaceView {
public:
    // The inline members are marked one by one, because inline functions are hidden by default.
    VORN_EXPORT ~fakeSurfaceView() override = default;

    VORN_EXPORT void destroyInstance() override {}
    VORN_EXPORT uint32_t init() override { return VORN_RET_OK; }
    VORN_EXPORT uint32_t uninit() override { return VORN_RET_OK; }
    VORN_EXPORT uint32_t setOverlayBuf(unsigned, const unsigned char*, unsigned, unsigned, unsigned,
                                       unsigned, unsigned, unsigned) override
    {
        return VORN_RET_OK;
    }
    uint32_t getSurfaceInfo(unsigned& width, unsigned& height, unsigned& orientation) override;
    VORN_EXPORT uint32_t setOverlayInfo(unsigned, unsigned, unsigned, unsigned, unsigned,
                                        unsigned long, unsigned long, unsigned) override
    {
        return VORN_RET_OK;
    }
    VORN_EXPORT uint32_t resetLayer(unsigned) override { return VORN_RET_OK; }
    VORN_EXPORT void resetActiveFrameBuffer(unsigned) override {}
    VORN_EXPORT uint32_t refresh() override { return VORN_RET_OK; }
    uint32_t getNumLayer(unsigned& count) override;
    VORN_EXPORT unsigned getFBNo() override { return 0; }
};

} // namespace NSVORN
