// The road from the driver's frame callback to the five handlers. Runs on the driver's thread.
#include "vorn/VornMain.h"

#include "base/Address.h"
#include "base/ImageFile.h"
#include "base/Properties.h"

#include <algorithm>
#include <new>

namespace NSVORN {
namespace {

using vorn::toPointer;

constexpr struct {
    uint32_t type;
    const char* label;
    uint32_t (VornBase::*handle)(void*);
} kHandlers[] = {
    {VORN_CB_PREVIEW, "Preview", &VornBase::handlePreviewCB},
    {VORN_CB_RAW, "Raw", &VornBase::handleRAWCB},
    {VORN_CB_JPEG, "JPEG", &VornBase::handleJPEGCB},
    {VORN_CB_QV, "QV", &VornBase::handleQVCB},
    {VORN_CB_CAPTURE, "Capture", &VornBase::handleCapCB},
};

/// The display buffer through which a dry run's frames pass.
constexpr size_t kStagingBuffer = 2;

constexpr uint32_t kJpegHeaderRoom = 0x10000;
constexpr size_t kExifScratchBytes = 0x20000;
constexpr uint32_t kExifCameraMode = 8;
constexpr uint32_t kLargestThumbnail = 63 * 1024;

/// A handler's record; null, with an error line, unless it names an image.
const vornMainCBParam_s* recordOf(const vorn::Log& log, const void* param)
{
    const auto* record = static_cast<const vornMainCBParam_s*>(param);
    if (record && record->addr1 != 0)
        return record;
    VORN_LOGE(log, "%s is NULL", record ? "addr1" : "param");
    return nullptr;
}

void logKeptImage(const vorn::Log& log, const char* name, const XMEM_BUF_INFO& buffer)
{
    VORN_LOGD(log, "%s : vir(%p),phy(%p),memID(%d)", name, toPointer(buffer.virtAddr),
              toPointer(buffer.phyAddr), buffer.memID);
    VORN_LOGD(log, "-");
}

} // namespace

void VornMain::cameraCallback(void* pCBInfo)
{
    const Log log{kTag, __func__};
    VORN_LOGD_IF(g_vornMainDebug, log, "+");
    const auto* info = static_cast<const NSVornPhal::vornPhalCBInfo_s*>(pCBInfo);
    if (!info) {
        VORN_LOGE(log, "NULL pCBInfo");
        return;
    }
    if (!info->cookie) {
        VORN_LOGE(log, "NULL VornMain");
        return;
    }
    vornMainCBParam_s param{info->type, vorn::toAddress(info->addr1), vorn::toAddress(info->addr2),
                            info->imgsize, info->thumbsize};
    static_cast<VornMain*>(info->cookie)->dispatchCallback(&param);
    VORN_LOGD_IF(g_vornMainDebug, log, "-");
}

void VornMain::dispatchCallback(void* param)
{
    const Log log{kTag, __func__};
    VORN_LOGD_IF(g_vornMainDebug, log, "+");
    if (!param) {
        VORN_LOGE(log, "param is NULL");
        return;
    }

    const uint32_t type = static_cast<const vornMainCBParam_s*>(param)->type;
    uint32_t result = VORN_RET_INVALID;
    for (const auto& handler : kHandlers) {
        if (handler.type != type)
            continue;
        VORN_LOGD_IF(g_vornMainDebug, log, "%s Callback", handler.label);
        result = (this->*handler.handle)(param);
    }
    if (result != VORN_RET_OK)
        VORN_LOGE(log, "CB(%d),err(0x%x)", type, result);
    VORN_LOGD_IF(g_vornMainDebug, log, "-");
}

uint32_t VornMain::handlePreviewCB(void* param)
{
    const Log log{kTag, __func__};
    VORN_LOGD_IF(g_vornMainDebug, log, "+");
    const vornMainCBParam_s* frame = recordOf(log, param);
    if (!frame)
        return VORN_RET_NULL;

    const std::lock_guard lock{mBufferMutex};
    ++mFrameCnt;
    mLastRawAddr = frame->addr2;
    logPreviewFrame(log, *frame);

    XMEM_BUF_INFO& surface = mSurfaceIMemInfo[mSurfaceIndex];
    if (auto result = describeToSurface(log, mPrvWidth, mPrvHeight); result != VORN_RET_OK)
        return result;
    if (vorn::dumpRequested(vorn::DumpMode::DisplayPreview))
        dumpPreviewFrame(log, *frame);

    // Display and surface buffers have one size.
    const uint32_t result =
        mPrvOpType == 0 ? copyImage(log, "mSurfaceIMemInfo", surface, frame->addr1, surface.size)
                        : stageDryRunFrame(log, *frame);
    if (result != VORN_RET_OK)
        return result;

    // A frame that was not shown is logged; the next one is a moment away.
    refreshSurface(log);
    mSurfaceIndex ^= 1;
    VORN_LOGD_IF(g_vornMainDebug, log, "-");
    return VORN_RET_OK;
}

void VornMain::logPreviewFrame(const Log& log, const vornMainCBParam_s& frame) const
{
    const XMEM_BUF_INFO& surface = mSurfaceIMemInfo[mSurfaceIndex];
    VORN_LOGD_IF(g_vornMainDebug, log, "mPrvStartX(%u),mPrvStartY(%u)", mPrvStartX, mPrvStartY);
    VORN_LOGD_IF(g_vornMainDebug, log, "mPrvWidth(%u),mPrvHeight(%u)", mPrvWidth, mPrvHeight);
    VORN_LOGD(log, "sfv: index(%u),VA(%p),PA(%p),Size(%d)", mSurfaceIndex,
              toPointer(surface.virtAddr), toPointer(surface.phyAddr), surface.size);
    VORN_LOGD_IF(g_vornMainDebug, log, "mOrientation(%u)", mOrientation);
    VORN_LOGD_IF(g_vornMainDebug, log, "addr1(%p)addr2(%p)imgsize(0x%x)thumbsize(0x%x)",
                 toPointer(frame.addr1), toPointer(frame.addr2), frame.imgsize, frame.thumbsize);
}

void VornMain::dumpPreviewFrame(const Log& log, const vornMainCBParam_s& frame) const
{
    VORN_LOGD(log, "dump prv VA(%p)", toPointer(frame.addr1));
    vorn::ImageFile file{log,
                         "%s/vornPrv2_%dx%d_%d.yuy2",
                         vorn::kImageDirectory,
                         mPrvWidth,
                         mPrvHeight,
                         mFrameCnt.load()};
    file.write(frame.addr1, mSurfaceIMemInfo[mSurfaceIndex].size);
    const bool opened = file.close() != VORN_RET_NULL;
    VORN_LOGD_IF(opened, log, "Save image file name:%s, w(%d), h(%d)", file.name(), mPrvWidth,
                 mPrvHeight);
}

// A dry run starts no driver preview, so frames come here only while a driver preview runs and a
// later, redundant start command has asked for a dry run.
uint32_t VornMain::stageDryRunFrame(const Log& log, const vornMainCBParam_s& frame)
{
    const XMEM_BUF_INFO& surface = mSurfaceIMemInfo[mSurfaceIndex];
    const XMEM_BUF_INFO& staging = mDispIMemInfo[kStagingBuffer];
    if (auto result = copyImage(log, "mDispIMemInfo", staging, frame.addr1, surface.size);
        result != VORN_RET_OK)
        return result;

    const uint32_t format = mVornPhalPrvParam.frmParam.frmFormat;
    m_pVornUtilityObj->imageProcess(format, format, mPrvWidth, mPrvHeight, 0, mSensorHFlip, staging,
                                    surface, 0, 0);
    VORN_LOGD(log, "Dst VA(%p), Src VA(%p) size(%d)", toPointer(surface.virtAddr),
              toPointer(frame.addr1), surface.size);
    return VORN_RET_OK;
}

// Tells the surface that the current surface buffer will hold a picture of this size on the panel.
uint32_t VornMain::describeToSurface(const Log& log, uint32_t width, uint32_t height)
{
    const XMEM_BUF_INFO& surface = mSurfaceIMemInfo[mSurfaceIndex];
    if (auto result = requireMemory(log, "mSurfaceIMemInfo", surface); result != VORN_RET_OK)
        return result;

    // The surface takes the size as the sensor sees it, and turns it back.
    if (isRotated())
        std::swap(width, height);
    if (const uint32_t error = m_pVornSurfaceViewObj->setOverlayInfo(
            0, mPrvStartX, mPrvStartY, width, height, surface.phyAddr, surface.virtAddr,
            mOrientation)) {
        VORN_LOGE(log, "setOverlayInfo fail err(0x%x)", error);
        return VORN_RET_FAIL;
    }
    return VORN_RET_OK;
}

uint32_t VornMain::refreshSurface(const Log& log)
{
    m_pVornUtilityObj->cacheSyncbyRange(XMEM_CACHECTRL_FLUSH, &mSurfaceIMemInfo[mSurfaceIndex]);
    if (const uint32_t error = m_pVornSurfaceViewObj->refresh()) {
        VORN_LOGE(log, "refresh fail err(0x%x)", error);
        return VORN_RET_FAIL;
    }
    return VORN_RET_OK;
}

uint32_t VornMain::handleRAWCB(void* param)
{
    return handleKeptImage({kTag, __func__}, param, "RAW", "mRawIMemInfo", mRawIMemInfo);
}

uint32_t VornMain::handleQVCB(void* param)
{
    return handleKeptImage({kTag, __func__}, param, "QV", "mQvIMemInfo", mQvIMemInfo);
}

uint32_t VornMain::handleKeptImage(const Log& log, const void* param, const char* label,
                                   const char* name, XMEM_BUF_INFO& buffer)
{
    const vornMainCBParam_s* image = recordOf(log, param);
    if (!image)
        return VORN_RET_NULL;
    VORN_LOGD(log, "+ %s src VA(%p)", label, toPointer(image->addr1));

    const std::lock_guard lock{mBufferMutex};
    if (buffer.virtAddr == 0 && !createKeptBuffer(log, name, buffer, image->imgsize))
        return VORN_RET_NULL;
    const uint32_t result = copyImage(log, name, buffer, image->addr1, image->imgsize);
    m_pVornUtilityObj->cacheSyncbyRange(XMEM_CACHECTRL_FLUSH, &buffer);
    logKeptImage(log, name, buffer);
    return result;
}

bool VornMain::createKeptBuffer(const Log& log, const char* name, XMEM_BUF_INFO& buffer,
                                uint32_t size)
{
    allocateBuffers({&buffer, 1}, size);
    if (buffer.virtAddr == 0) {
        VORN_LOGE(log, "%s is NULL", name);
        return false;
    }
    // The whole buffer gets saved, with whatever the image leaves unwritten at its end.
    std::fill_n(toPointer<uint8_t>(buffer.virtAddr), buffer.size, 0);
    return true;
}

uint32_t VornMain::handleJPEGCB(void* param)
{
    constexpr const char* kName = "mJpgIMemInfo";
    const Log log{kTag, __func__};
    const vornMainCBParam_s* image = recordOf(log, param);
    if (!image)
        return VORN_RET_NULL;
    VORN_LOGD(log, "+ JPEG src VA(%p)", toPointer(image->addr1));

    const std::lock_guard lock{mBufferMutex};
    const bool withHeader = mCapCmdFlag == 0;
    if (mJpgIMemInfo.virtAddr == 0) {
        const uint32_t wanted = image->imgsize + (withHeader ? kJpegHeaderRoom : 0);
        if (!createKeptBuffer(log, kName, mJpgIMemInfo, wanted))
            return VORN_RET_NULL;
        mJpgCapacity = mJpgIMemInfo.size;
    }

    if (withHeader) {
        prepareExifHeader(log);
        mJpgIMemInfo.size = mJpgCapacity;
    }
    const uint32_t result = copyImage(log, kName, mJpgIMemInfo, image->addr1, image->imgsize);
    m_pVornUtilityObj->cacheSyncbyRange(XMEM_CACHECTRL_FLUSH, &mJpgIMemInfo);
    if (withHeader)
        mJpgIMemInfo.size = std::min(image->imgsize, mJpgCapacity);
    logKeptImage(log, kName, mJpgIMemInfo);
    return result;
}

// The header comes out empty, so nothing of it is put in front of the image.
void VornMain::prepareExifHeader(const Log& log)
{
    const std::unique_ptr<uint8_t[]> header{new (std::nothrow) uint8_t[kExifScratchBytes]};
    uint32_t headerSize = 0;
    makeExifHeader(kExifCameraMode, nullptr, 0, header.get(), headerSize, 0, 0);
    VORN_LOGD(log, "(exifHeaderBuf, size) = (%p, %d)", static_cast<void*>(header.get()),
              headerSize);
}

uint32_t VornMain::makeExifHeader(uint32_t u4CamMode, uint8_t* puThumbBuf, uint32_t u4ThumbSize,
                                  uint8_t* puExifBuf, uint32_t&, uint32_t, uint32_t)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+ (u4CamMode, puThumbBuf, u4ThumbSize, puExifBuf) = (%d, %p, %d, %p)",
              u4CamMode, static_cast<void*>(puThumbBuf), u4ThumbSize,
              static_cast<void*>(puExifBuf));
    VORN_LOGD_IF(u4ThumbSize > kLargestThumbnail, log,
                 "The thumbnail size is large than 63K, the exif header will be broken");
    return 1;
}

uint32_t VornMain::handleCapCB(void* param)
{
    const Log log{kTag, __func__};
    VORN_LOGD_IF(g_vornMainDebug, log, "+");
    const vornMainCBParam_s* image = recordOf(log, param);
    if (!image)
        return VORN_RET_NULL;
    VORN_LOGD(log, "CAP src VA:%p", toPointer(image->addr1));

    const std::lock_guard lock{mBufferMutex};
    const uint32_t copied =
        copyImage(log, "mCapIMemInfo", mCapIMemInfo, image->addr1, image->imgsize);

    vorn::ImageFile file{log, "%s/vornCap.jpg", vorn::kImageDirectory};
    if (file.write(image->addr1, image->imgsize) == vorn::ImageFile::Status::NotSynced)
        return file.close();
    const uint32_t saved = file.close();
    VORN_LOGD_IF(file.synced(), log, "Save image file name:%s,w(%u),h(%u)", file.name(), mCapWidth,
                 mCapHeight);

    VORN_LOGD_IF(g_vornMainDebug, log, "captureAddr(%p), captureSize(%d)", toPointer(image->addr1),
                 image->imgsize);
    VORN_LOGD_IF(g_vornMainDebug, log, "-");
    return saved != VORN_RET_OK ? saved : copied;
}

} // namespace NSVORN
