#pragma once

#include "surfaceview/VornSurfaceView.h"

namespace NSVORN {

/// Accepts everything and draws nothing, so that the kit can run without a display.
class fakeSurfaceView : public VornSurfaceView {
public:
    ~fakeSurfaceView() override = default;

    void destroyInstance() override {}
    uint32_t init() override { return VORN_RET_OK; }
    uint32_t uninit() override { return VORN_RET_OK; }
    uint32_t setOverlayBuf(unsigned, const unsigned char*, unsigned, unsigned, unsigned, unsigned,
                           unsigned, unsigned) override
    {
        return VORN_RET_OK;
    }
    uint32_t getSurfaceInfo(unsigned& width, unsigned& height, unsigned& orientation) override;
    uint32_t setOverlayInfo(unsigned, unsigned, unsigned, unsigned, unsigned, unsigned long,
                            unsigned long, unsigned) override
    {
        return VORN_RET_OK;
    }
    uint32_t resetLayer(unsigned) override { return VORN_RET_OK; }
    void resetActiveFrameBuffer(unsigned) override {}
    uint32_t refresh() override { return VORN_RET_OK; }
    uint32_t getNumLayer(unsigned& count) override;
    unsigned getFBNo() override { return 0; }
};

} // namespace NSVORN
