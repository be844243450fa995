#include "surfaceview/surfaceView.h"

#include "base/Properties.h"
#include "surfaceview/Page.h"

#include <platform/System.h>

#include <fcntl.h>
#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <utility>

using namespace vorn;

namespace NSVORN {
namespace {

constexpr const char* kTag = "surfaceView";
constexpr const char* kDevice = "/dev/graphics/fb0";

constexpr uint32_t kPageCount = 2;
constexpr uint32_t kRefreshCounterPeriod = 3;

// The display's hardware layers, and the pixel format in which it reads a preview frame.
constexpr uint32_t kPreviewLayer = 3;
constexpr uint32_t kResetLayer = 1;
constexpr uint32_t kLayersOffAtStart[] = {0, 1, kPreviewLayer};
constexpr uint32_t kPreviewPixelFormat = 0x602;

// Constructing one surface rewrites these while another may be drawing.
constinit std::atomic<int32_t> g_surfaceViewOvlDisable{0};
constinit std::atomic<int32_t> g_surfaceViewDebug{0};

bool inMappedMode()
{
    return g_surfaceViewOvlDisable.load(std::memory_order_relaxed) != 0;
}

bool verbose()
{
    return g_surfaceViewDebug.load(std::memory_order_relaxed) != 0;
}

} // namespace

// ---- Life cycle

surfaceView::surfaceView()
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    g_surfaceViewOvlDisable.store(readProperty(kOverlayDisableProperty), std::memory_order_relaxed);
    g_surfaceViewDebug.store(readProperty(kDebugProperty), std::memory_order_relaxed);
    VORN_LOGD(log, "total layer cnt(%d)", mLayerCnt);
}

surfaceView::~surfaceView()
{
    if (isOpen())
        surfaceView::uninit();
}

void surfaceView::destroyInstance() {}

uint32_t surfaceView::init()
{
    const Log log{kTag, __func__};
    const std::lock_guard lock{mLock};
    VORN_LOGD(log, "+");
    releaseDevice(log); // In case the last init() had no uninit().
    mBootMode = 0;

    if (auto result = openDevice(log); result != VORN_RET_OK)
        return result;
    logScreen(log);
    if (auto result = inMappedMode() ? mapPages(log) : switchLayersOff(log); result != VORN_RET_OK)
        return result;

    VORN_LOGD(log, "-");
    return VORN_RET_OK;
}

uint32_t surfaceView::openDevice(const Log& log)
{
    mFBFd = sys::open(kDevice, O_RDWR);
    if (!isOpen()) {
        VORN_LOGE(log, "Can not get frame buffer deivce %s ", kDevice);
        releaseDevice(log); // Descriptor 0 does not count as open, but needs closing.
        return VORN_RET_NO_DEVICE;
    }
    if (!send(FBIOGET_FSCREENINFO, &mFinfo)) {
        VORN_LOGE(log, "Reading fixed information fail");
        return VORN_RET_FAIL;
    }
    if (!send(FBIOGET_VSCREENINFO, &mVinfo)) {
        VORN_LOGE(log, "Reading varaiable infromation fail");
        return VORN_RET_FAIL;
    }
    mScreenWidth = mVinfo.xres;
    mScreenHeight = mVinfo.yres;
    mScreenOrientation = 0;
    return VORN_RET_OK;
}

void surfaceView::logScreen(const Log& log) const
{
    VORN_LOGD(log, "smem_len     = %d", mFinfo.smem_len);
    VORN_LOGD(log, "Boot Mode    = %d", mBootMode);
    VORN_LOGD(log, "mVinfo.xres  = %d", mVinfo.xres);
    VORN_LOGD(log, "mVinfo.yres  = %d", mVinfo.yres);
    VORN_LOGD(log, "mVinfo.xresv = %d", mVinfo.xres_virtual);
    VORN_LOGD(log, "mVinfo.yresv = %d", mVinfo.yres_virtual);
    VORN_LOGD(log, "mVinfo.xoff  = %d", mVinfo.xoffset);
    VORN_LOGD(log, "mVinfo.yoff  = %d", mVinfo.yoffset);
    VORN_LOGD(log, "mVinfo.bits_per_pixel = %d", mVinfo.bits_per_pixel);
    VORN_LOGD(log, "orientation = %d", mScreenOrientation);
}

uint32_t surfaceView::mapPages(const Log& log)
{
    VORN_LOGD(log, "use mmap");
    mFBBufferSize = mVinfo.yres * mVinfo.xres_virtual * mVinfo.bits_per_pixel / 8;
    mFBBufferNo = kPageCount;
    VORN_LOGD(log, "mFBBufferSize = %u", mFBBufferSize);
    VORN_LOGD(log, "mFBBufferNo   = %u", mFBBufferNo);
    VORN_LOGD(log, "mFBBufferIndex= %u", mFBBufferIndex);
    if (mFinfo.smem_len / kPageCount < mFBBufferSize) {
        VORN_LOGE(log, "Framebuffer too small, smem_len(%u), mFBBufferSize(%u)", mFinfo.smem_len,
                  mFBBufferSize);
        return VORN_RET_FAIL;
    }

    void* address =
        sys::mmap(nullptr, mFinfo.smem_len, PROT_READ | PROT_WRITE, MAP_SHARED, mFBFd, 0);
    if (address == MAP_FAILED) {
        VORN_LOGE(log, "Failed to map framebuffer device to memory");
        return VORN_RET_NULL;
    }
    mFBMapAddr = static_cast<uint8_t*>(address);
    VORN_LOGD(log, "The framebuffer device was mapped to memory successfully");

    clearPages();
    resetActiveFrameBuffer(mFBBufferIndex);
    return VORN_RET_OK;
}

uint32_t surfaceView::switchLayersOff(const Log& log)
{
    VORN_LOGD(log, "use overlay");
    mLayers = {};
    for (const uint32_t layerId : kLayersOffAtStart) {
        mLayers[0].layerId = layerId;
        if (!sendLayer(log, QELFB_SET_VIDEO_LAYERS))
            return VORN_RET_FAIL;
    }
    return VORN_RET_OK;
}

uint32_t surfaceView::uninit()
{
    const Log log{kTag, __func__};
    const std::lock_guard lock{mLock};
    VORN_LOGD(log, "+");
    const bool hidden = !isOpen() || hidePreviewLayer(log);
    const bool released = releaseDevice(log);
    VORN_LOGD(log, "-");
    return hidden && released ? VORN_RET_OK : VORN_RET_FAIL;
}

bool surfaceView::hidePreviewLayer(const Log& log)
{
    for (vornOvlLayer_s& layer : mLayers)
        layer.layerEnable = 0;
    mLayers[0].layerId = kPreviewLayer;
    if (!sendLayer(log, QELFB_SET_VIDEO_LAYERS))
        return false;
    if (!send(QELFB_TRIG_OVERLAY_OUT)) {
        VORN_LOGE(log, "ioctl(QELFB_TRIG_OVERLAY_OUT) failed");
        return false;
    }
    return true;
}

// Goes by what is held and not by the mode, which may have changed since init().
bool surfaceView::releaseDevice(const Log& log)
{
    const bool unmapped =
        !mFBMapAddr || sys::munmap(std::exchange(mFBMapAddr, nullptr), mFinfo.smem_len) == 0;
    if (!unmapped)
        VORN_LOGE(log, "Failed to unmap framebuffer device");
    if (mFBFd >= 0)
        sys::close(std::exchange(mFBFd, -1));
    return unmapped;
}

// ---- Queries

uint32_t surfaceView::getSurfaceInfo(unsigned& width, unsigned& height, unsigned& orientation)
{
    const Log log{kTag, __func__};
    const std::lock_guard lock{mLock};
    VORN_LOGD(log, "+");
    width = mScreenWidth;
    height = mScreenHeight;
    orientation = mScreenOrientation;
    VORN_LOGD(log, "-");
    return VORN_RET_OK;
}

uint32_t surfaceView::getNumLayer(unsigned& count)
{
    count = mLayerCnt;
    return VORN_RET_OK;
}

unsigned surfaceView::getFBNo()
{
    const std::lock_guard lock{mLock};
    return mFBNo;
}

// ---- Showing a frame

uint32_t surfaceView::setOverlayBuf(unsigned, const unsigned char*, unsigned, unsigned, unsigned,
                                    unsigned, unsigned, unsigned)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "-");
    return VORN_RET_OK;
}

uint32_t surfaceView::setOverlayInfo(unsigned layerNo, unsigned startx, unsigned starty,
                                     unsigned width, unsigned height, unsigned long phyAddr,
                                     unsigned long virtAddr, unsigned orientation)
{
    const Log log{kTag, __func__};
    const std::lock_guard lock{mLock};
    VORN_LOGD(log, "+");
    if (!checkLayerNo(log, layerNo))
        return VORN_RET_INVALID;
    if (verbose()) {
        VORN_LOGD(log, "layerNo  = %u", layerNo);
        VORN_LOGD(log, "startx   = %u", startx);
        VORN_LOGD(log, "starty   = %u", starty);
        VORN_LOGD(log, "width    = %u", width);
        VORN_LOGD(log, "height   = %u", height);
        VORN_LOGD(log, "phyAddr  = 0x%zx", phyAddr);
        VORN_LOGD(log, "virtAddr = 0x%zx", virtAddr);
        VORN_LOGD(log, "orientation = %u", orientation);
    }

    if (orientation == 90 || orientation == 270)
        std::swap(width, height);
    vornOvlLayer_s& layer = mLayers[layerNo];
    layer = {};
    layer.layerId = kPreviewLayer;
    layer.layerEnable = 1;
    layer.bufVA = virtAddr;
    layer.bufPA = phyAddr;
    layer.pixFmt = kPreviewPixelFormat;
    layer.lineLen = layer.bufW = layer.panelW = width;
    layer.bufH = layer.panelH = height;
    layer.panelX = startx;
    layer.panelY = starty;

    VORN_LOGD(log, "-");
    return VORN_RET_OK;
}

uint32_t surfaceView::refresh()
{
    const Log log{kTag, __func__};
    const std::lock_guard lock{mLock};
    VORN_LOGD_IF(verbose(), log, "+");
    const uint32_t result = inMappedMode() ? showOnNextPage(log) : showOnOverlay(log);
    if (result != VORN_RET_OK)
        return result;

    mFBNo = (mFBNo + 1) % kRefreshCounterPeriod;
    VORN_LOGD_IF(verbose(), log, "-");
    return VORN_RET_OK;
}

uint32_t surfaceView::showOnOverlay(const Log& log)
{
    VORN_LOGD_IF(verbose(), log, "use overlay");
    VORN_LOGD_IF(verbose(), log, "src VA(0x%zx), PA(0x%zx)", mLayers[0].bufVA, mLayers[0].bufPA);
    if (!sendLayer(log, QELFB_SET_VIDEO_LAYERS))
        return VORN_RET_FAIL;
    if (!send(QELFB_TRIG_OVERLAY_OUT)) {
        VORN_LOGE(log, "QELFB_TRIG_OVERLAY_OUT) failed");
        return VORN_RET_FAIL;
    }
    return VORN_RET_OK;
}

uint32_t surfaceView::showOnNextPage(const Log& log)
{
    const vornOvlLayer_s& layer = mLayers[0];
    const uint32_t bytesPerPixel = mVinfo.bits_per_pixel / 8;
    const uint32_t bytesPerLine = mVinfo.xres_virtual * bytesPerPixel;
    if (verbose()) {
        VORN_LOGD(log, "use mmap");
        VORN_LOGD(log, "src VA(0x%zx), size(%u)", layer.bufVA,
                  layer.bufW * layer.bufH * kFrameBytesPerPixel);
        VORN_LOGD(log, "Y offset(%d)", bytesPerLine * layer.panelY);
        VORN_LOGD(log, "mFBNo(%u),mFBBufferIndex(%u)", mFBNo, mFBBufferIndex);
    }
    if (!checkMapped(log))
        return VORN_RET_NULL;
    if (layer.bufVA == 0 && layer.bufW != 0 && layer.bufH != 0) {
        VORN_LOGE(log, "src VA is NULL");
        return VORN_RET_NULL;
    }

    // The other page is on display, and touching it would show as a flicker.
    const std::span<uint8_t> page{mFBMapAddr + mFBBufferIndex * mFBBufferSize, mFBBufferSize};
    drawFrame({page, bytesPerPixel, bytesPerLine}, layer);
    resetActiveFrameBuffer(mFBBufferIndex);
    mFBBufferIndex = (mFBBufferIndex + 1) % mFBBufferNo;
    return VORN_RET_OK;
}

void surfaceView::resetActiveFrameBuffer(unsigned index)
{
    const Log log{kTag, __func__};
    const std::lock_guard lock{mLock};
    VORN_LOGD_IF(verbose(), log, "+");
    // An overlay surface has no pages, and takes index 0 all the same.
    if (index > mFBBufferNo || index >= kPageCount) {
        VORN_LOGE(log, "Wrong Index");
        return;
    }

    if (inMappedMode())
        panToPage(log, index);
    else
        resendLayer(log);
    VORN_LOGD_IF(verbose(), log, "-");
}

void surfaceView::panToPage(const Log& log, unsigned index)
{
    mVinfo.yres_virtual = kPageCount * mVinfo.yres;
    mVinfo.yoffset = index * mVinfo.yres;
    mVinfo.activate = FB_ACTIVATE_FORCE;
    if (verbose()) {
        VORN_LOGD(log, "use mmap");
        VORN_LOGD(log, "mVinfo.yres = %u", mVinfo.yres);
        VORN_LOGD(log, "mVinfo.yres_virtual = %u", mVinfo.yres_virtual);
        VORN_LOGD(log, "mVinfo.yoffset = %u", mVinfo.yoffset);
    }
    if (!send(FBIOPUT_VSCREENINFO, &mVinfo))
        VORN_LOGE(log, "ioctl(FBIOPUT_VSCREENINFO) failed");
}

void surfaceView::resendLayer(const Log& log)
{
    VORN_LOGD_IF(verbose(), log, "use overlay");
    if (!send(QELFB_SET_VIDEO_LAYERS_2, &mLayers[0]))
        VORN_LOGE(log, "ioctl(QELFB_SET_VIDEO_LAYERS) failed");
    if (!send(QELFB_TRIG_OVERLAY_OUT))
        VORN_LOGE(log, "ioctl(QELFB_TRIG_OVERLAY_OUT) failed");
}

// ---- Taking the picture off

uint32_t surfaceView::resetLayer(unsigned layerNo)
{
    const Log log{kTag, __func__};
    const std::lock_guard lock{mLock};
    VORN_LOGD(log, "layerNo(%d)", layerNo);
    const uint32_t result = inMappedMode() ? resetPages(log) : resetOverlay(log, layerNo);
    VORN_LOGD_IF(verbose() && result == VORN_RET_OK, log, "-");
    return result;
}

uint32_t surfaceView::resetOverlay(const Log& log, unsigned layerNo)
{
    VORN_LOGD_IF(verbose(), log, "use overlay");
    if (!checkLayerNo(log, layerNo))
        return VORN_RET_INVALID;

    mLayers[0].layerId = kResetLayer;
    mLayers[0].layerEnable = 0;
    if (!sendLayer(log, QELFB_SET_VIDEO_LAYERS_2))
        return VORN_RET_FAIL;
    if (!send(QELFB_TRIG_OVERLAY_OUT)) {
        VORN_LOGE(log, "QELFB_TRIG_OVERLAY_OUT failed");
        return VORN_RET_FAIL;
    }
    return VORN_RET_OK;
}

uint32_t surfaceView::resetPages(const Log& log)
{
    VORN_LOGD_IF(verbose(), log, "use mmap");
    if (!checkMapped(log))
        return VORN_RET_NULL;
    clearPages();
    return VORN_RET_OK;
}

// ---- Small steps

void surfaceView::clearPages()
{
    std::memset(mFBMapAddr, 0, size_t{kPageCount} * mFBBufferSize);
}

bool surfaceView::checkLayerNo(const Log& log, unsigned layerNo)
{
    if (layerNo < mLayerCnt)
        return true;
    VORN_LOGE(log, "error layerNo(%d)", layerNo);
    return false;
}

bool surfaceView::checkMapped(const Log& log) const
{
    if (mFBMapAddr)
        return true;
    VORN_LOGE(log, "Framebuffer is not mapped");
    return false;
}

bool surfaceView::sendLayer(const Log& log, unsigned long request)
{
    if (send(request, &mLayers[0]))
        return true;
    VORN_LOGE(log, "QELFB_SET_VIDEO_LAYERS failed");
    return false;
}

bool surfaceView::send(unsigned long request, void* argument) const
{
    return sys::ioctl(mFBFd, request, argument) >= 0;
}

} // namespace NSVORN
