// The quick view and the two save operations, for callers that hold the controller.
#include "vorn/VornMain.h"

#include "base/Address.h"
#include "base/ImageFile.h"
#include "base/Properties.h"
#include "base/ScopeExit.h"

namespace NSVORN {
namespace {

using vorn::toPointer;

/// Null for a capture type that has no image.
const char* rawFileName(uint32_t sensorType, uint32_t captureType)
{
    constexpr struct {
        uint32_t type;
        const char* name;
    } kNames[] = {
        {VORN_CAP_PURE_RAW8, "vornCapPureRaw8.raw"},
        {VORN_CAP_PURE_RAW10, "vornCapPureRaw10.raw"},
        {VORN_CAP_PROC_RAW8, "vornCapProcRaw8.raw"},
        {VORN_CAP_PROC_RAW10, "vornCapProcRaw10.raw"},
    };
    if (sensorType == NSCam::SENSOR_TYPE_YUV)
        return "YUVImg_YUY2.yuv";
    for (const auto& [type, name] : kNames) {
        if (type == captureType)
            return name;
    }
    return nullptr;
}

} // namespace

uint32_t VornMain::saveJPEGImg(uint64_t address, uint32_t size)
{
    const Log log{kTag, __func__};
    if (address == 0) {
        VORN_LOGE(log, "mJpgIMemInfo is empty");
        return VORN_RET_NULL;
    }
    VORN_LOGD(log, "+ JPEG src VA(%p)", toPointer(address));

    vorn::ImageFile file{log, "%s/vornCap.jpg", vorn::kImageDirectory};
    file.write(address, size);
    const uint32_t result = file.close();
    VORN_LOGD(log, "- Save image file name:%s,w(%u),h(%u)", file.name(), mCapWidth, mCapHeight);
    return result;
}

uint32_t VornMain::saveRAWImg(int32_t scenario)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    const std::lock_guard lock{mOperationMutex};
    const std::lock_guard bufferLock{mBufferMutex};
    if (mRawIMemInfo.virtAddr == 0) {
        VORN_LOGE(log, "mRawIMemInfo is empty");
        return VORN_RET_NULL;
    }
    VORN_LOGD(log, "RAW src VA(%p)", toPointer(mRawIMemInfo.virtAddr));
    const vorn::ScopeExit logExit{[&] { VORN_LOGD(log, "-"); }};

    const char* name = rawFileName(mSensorType, mCapType);
    if (!name) {
        VORN_LOGE(log, "mCapType error(%d)", mCapType);
        return VORN_RET_NULL;
    }
    vorn::ImageFile file{log, "%s/%s", vorn::kImageDirectory, name};
    file.write(mRawIMemInfo.virtAddr, mRawIMemInfo.size);

    uint32_t width = 0;
    uint32_t height = 0;
    setDimension(scenario, width, height);
    VORN_LOGD_IF(file.synced(), log, "Save image file name:%s,w(%u),h(%u)", file.name(), width,
                 height);
    return file.close();
}

uint32_t VornMain::quickViewImg(uint32_t fmt)
{
    const Log log{kTag, __func__};
    const std::lock_guard lock{mOperationMutex};
    const std::lock_guard bufferLock{mBufferMutex};
    if (mQvIMemInfo.virtAddr == 0) {
        VORN_LOGE(log, "mQvIMemInfo is empty");
        return VORN_RET_NULL;
    }
    const bool dumping = vorn::dumpRequested(vorn::DumpMode::QuickView);
    if (dumping)
        dumpQuickView(log, "vornQV1.yuv", mQvIMemInfo, SaveLine::BeforeClose);

    XMEM_BUF_INFO processed;
    const vorn::ScopeExit finish{[&] {
        releaseBuffer(processed);
        VORN_LOGD(log, "-");
    }};
    createMemBuf(mQvIMemInfo.size, 1, &processed);
    VORN_LOGD(log, "procQvMemInfo : vir(%p),phy(%p)", toPointer(processed.virtAddr),
              toPointer(processed.phyAddr));
    if (auto result = requireMemory(log, "procQvMemInfo", processed); result != VORN_RET_OK)
        return result;

    m_pVornUtilityObj->imageProcess(fmt, fmt, mQvWidth, mQvHeight, 0, mSensorHFlip, mQvIMemInfo,
                                    processed, 0, 0);
    if (dumping)
        dumpQuickView(log, "vornQV2.rgb", processed, SaveLine::AfterClose);
    return showQuickView(log, processed);
}

uint32_t VornMain::showQuickView(const Log& log, const XMEM_BUF_INFO& processed)
{
    const XMEM_BUF_INFO& surface = mSurfaceIMemInfo[mSurfaceIndex];
    VORN_LOGD(log, "surface [%d] QV_VA(%p) => VA_PA(%p_%p)", mSurfaceIndex,
              toPointer(processed.virtAddr), toPointer(surface.virtAddr),
              toPointer(surface.phyAddr));
    if (auto result = describeToSurface(log, mQvWidth, mQvHeight); result != VORN_RET_OK)
        return result;

    VORN_LOGD(log, "qv size %d, %d", processed.size, mQvIMemInfo.size);
    const uint32_t copied =
        copyImage(log, "mSurfaceIMemInfo", surface, processed.virtAddr, processed.size);
    if (auto result = refreshSurface(log); result != VORN_RET_OK)
        return result;
    mSurfaceIndex ^= 1;
    return copied;
}

void VornMain::dumpQuickView(const Log& log, const char* fileName, const XMEM_BUF_INFO& buffer,
                             SaveLine saveLine) const
{
    vorn::ImageFile file{log, "%s/%s", vorn::kImageDirectory, fileName};
    const bool opened =
        file.write(buffer.virtAddr, buffer.size) != vorn::ImageFile::Status::NotOpened;
    if (saveLine == SaveLine::AfterClose)
        file.close();
    VORN_LOGD_IF(opened, log, "Save image file name:%s, w(%d), h(%d)", file.name(), mQvWidth,
                 mQvHeight);
}

} // namespace NSVORN
