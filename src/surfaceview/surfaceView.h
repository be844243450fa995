#pragma once

#include "base/Log.h"
#include "surfaceview/VornSurfaceView.h"

#include <platform/Display.h>

#include <array>
#include <mutex>

namespace NSVORN {

/// Draws on the frame-buffer device, in one of two modes:
///  - overlay: the frame stays where it is, and a hardware layer shows it;
///  - mapped: the frame is copied into the hidden one of two pages, which is then shown.
///
/// Each construction reads the mode from its property, for all surfaces of the process.
class surfaceView : public VornSurfaceView {
public:
    surfaceView();
    ~surfaceView() override;

    void destroyInstance() override;
    uint32_t init() override;
    uint32_t uninit() override;
    uint32_t setOverlayBuf(unsigned, const unsigned char*, unsigned, unsigned, unsigned, unsigned,
                           unsigned, unsigned) override;
    uint32_t getSurfaceInfo(unsigned& width, unsigned& height, unsigned& orientation) override;
    uint32_t setOverlayInfo(unsigned layerNo, unsigned startx, unsigned starty, unsigned width,
                            unsigned height, unsigned long phyAddr, unsigned long virtAddr,
                            unsigned orientation) override;
    uint32_t resetLayer(unsigned layerNo) override;
    void resetActiveFrameBuffer(unsigned index) override;
    uint32_t refresh() override;
    uint32_t getNumLayer(unsigned& count) override;
    unsigned getFBNo() override;

private:
    static constexpr uint32_t mLayerCnt = 5;

    // The steps of the operations above, which hold the lock.
    uint32_t openDevice(const vorn::Log& log);
    void logScreen(const vorn::Log& log) const;
    uint32_t mapPages(const vorn::Log& log);
    uint32_t switchLayersOff(const vorn::Log& log);
    bool hidePreviewLayer(const vorn::Log& log);
    bool releaseDevice(const vorn::Log& log);

    uint32_t showOnOverlay(const vorn::Log& log);
    uint32_t showOnNextPage(const vorn::Log& log);
    void panToPage(const vorn::Log& log, unsigned index);
    void resendLayer(const vorn::Log& log);
    uint32_t resetOverlay(const vorn::Log& log, unsigned layerNo);
    uint32_t resetPages(const vorn::Log& log);

    void clearPages();
    bool isOpen() const { return mFBFd >= 1; }
    static bool checkLayerNo(const vorn::Log& log, unsigned layerNo);
    bool checkMapped(const vorn::Log& log) const;
    bool sendLayer(const vorn::Log& log, unsigned long request);
    bool send(unsigned long request, void* argument = nullptr) const;

    /// Guards all that follows, and the pages. Recursive, because init() and refresh() call
    /// resetActiveFrameBuffer(), which is an entry point too.
    std::recursive_mutex mLock;

    uint8_t* mFBMapAddr = nullptr; ///< `mFinfo.smem_len` bytes, which hold at least two pages.
    uint32_t mBootMode = 0;        ///< Only ever logged.
    int32_t mFBFd = -1;
    uint32_t mScreenWidth = 0;
    uint32_t mScreenHeight = 0;
    uint32_t mScreenOrientation = 0;
    std::array<vornOvlLayer_s, mLayerCnt> mLayers{}; ///< Only the first is ever shown.
    fb_var_screeninfo mVinfo{};
    fb_fix_screeninfo mFinfo{};
    uint32_t mFBNo = 0;
    uint32_t mFBBufferSize = 0;  ///< The bytes of one page.
    uint32_t mFBBufferNo = 0;    ///< The number of pages.
    uint32_t mFBBufferIndex = 0; ///< The page that takes the next frame.
};

} // namespace NSVORN
