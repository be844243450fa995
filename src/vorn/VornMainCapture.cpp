// The capture. The preview already streams full-size frames, so a capture is the last of them.
#include "vorn/VornMain.h"

#include "base/Address.h"
#include "base/ImageFile.h"
#include "base/Properties.h"
#include "base/ScopeExit.h"
#include "vorn/VornUtilityRaw.h"

#include <vorn/VornImageFormat.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace NSVORN {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vorn::kPixelsPerRawGroup;
using vorn::toPointer;

constexpr auto kReadyPoll = 200us;
constexpr auto kFrameTimeout = 3s;

constexpr uint32_t kTypesWithImage =
    VORN_CAP_PURE_RAW8 | VORN_CAP_PURE_RAW10 | VORN_CAP_PROC_RAW8 | VORN_CAP_PROC_RAW10;

constexpr uint32_t kYuvBytesPerPixel = 2;

/// A YUVImg's imgFmt for each colour order; 0 where that is no YUV order.
constexpr std::array<uint32_t, 12> kYuvImageFormats = {0, 0, 0, 0, 1, 2, 3, 4, 1, 2, 3, 4};

void logRawImage(const vorn::Log& log, const RAWImg& image)
{
    VORN_LOGD(log, "RAWImg.bufAddr     = %p", toPointer(image.bufAddr));
    VORN_LOGD(log, "RAWImg.bitDepth    = %u", image.bitDepth);
    VORN_LOGD(log, "RAWImg.imgWidth    = %u", image.imgWidth);
    VORN_LOGD(log, "RAWImg.imgHeight   = %u", image.imgHeight);
    VORN_LOGD(log, "RAWImg.imgSize     = %u", image.imgSize);
    VORN_LOGD(log, "RAWImg.isPacked    = %u", image.isPacked);
    VORN_LOGD(log, "RAWImg.eColorOrder = %u", image.eColorOrder);
    VORN_LOGD(log, "RAWImg.bufXSizeByte = %u", image.bufXSizeByte);
    VORN_LOGD(log, "RAWImg.bufStrideByte = %u", image.bufStrideByte);
}

void logYuvImage(const vorn::Log& log, const YUVImg& image)
{
    VORN_LOGD(log, "YUVImg.bufAddr     = %p", toPointer(image.bufAddr));
    VORN_LOGD(log, "YUVImg.imgWidth    = %u", image.imgWidth);
    VORN_LOGD(log, "YUVImg.imgHeight   = %u", image.imgHeight);
    VORN_LOGD(log, "YUVImg.imgSize     = %u", image.imgSize);
    VORN_LOGD(log, "YUVImg.imgFmt      = %d", image.imgFmt);
}

} // namespace

uint32_t VornMain::takePicture(uint32_t, uint32_t, VornCallback, uint32_t, uint32_t, uint32_t,
                               int32_t)
{
    return VORN_RET_OK;
}

uint32_t VornMain::GetPureRaw(uint32_t mode, uint32_t type, VornCallback callback, uint32_t,
                              uint32_t, uint32_t, int32_t)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    // Asked before the lock is taken, so that a capture during a capture is answered at once.
    if (const auto refusal = refusalOf(log, VORN_MAIN_CAPTURE))
        return *refusal;

    const std::lock_guard lock{mOperationMutex};
    if (mPreviewMode != PreviewMode::Streaming) {
        VORN_LOGE(log, "no preview is running");
        return VORN_RET_INVALID;
    }
    if (auto result = requireMemory(log, "mCapIMemInfo", mCapIMemInfo); result != VORN_RET_OK)
        return result;
    logCaptureRequest(log, mode);

    vorn::ScopeExit windDown{[&] { endCapture(log); }};
    if (auto result = takeLastFrame(log); result != VORN_RET_OK)
        return result;
    if (auto result = handOverCapture(log, mode, type, callback); result != VORN_RET_OK)
        return result;
    windDown.dismiss();

    if (auto result = endCapture(log); result != VORN_RET_OK)
        return result;
    VORN_LOGD(log, "-");
    return VORN_RET_OK;
}

void VornMain::logCaptureRequest(const Log& log, uint32_t mode) const
{
    VORN_LOGD(log, "mCapWidth(%u),mCapHeight(%u)", mCapWidth, mCapHeight);
    VORN_LOGD(log, "mode(%u),sensorScenarioId(%u)", mode, knownScenario(mode));
}

// Ends the preview whatever happens. Only a frame copied into the capture buffer is a success,
// whatever stopPreview() answers: a tool's own controller may override it.
uint32_t VornMain::takeLastFrame(const Log& log)
{
    uint32_t result = awaitCaptureFrame(log);
    VORN_LOGD(log, "stop preview");

    // The pipe refills the frame's buffer two frames from now, so stop it before copying. A pipe
    // that has not stopped leaves no frame to copy.
    if (stopDriver() != VORN_RET_OK)
        result = VORN_RET_FAIL;
    else if (result == VORN_RET_OK)
        result = copyLastFrame(log);
    if (const uint32_t error = stopPreview(); error != VORN_RET_OK) {
        VORN_LOGE(log, "stopPreview fail, err(0x%x)", error);
        return VORN_RET_FAIL;
    }
    return result;
}

uint32_t VornMain::awaitCaptureFrame(const Log& log)
{
    if (const uint32_t error = m_pVornPhalObj->vornPhalCaptureStart(nullptr)) {
        VORN_LOGE(log, "m_pVornPhalObj->vornPhalCaptureStart(err=0x%x)", error);
        return VORN_RET_FAIL;
    }
    VORN_LOGD(log, "change to precapture state");
    if (const uint32_t error = m_pVornPhalObj->vornPhalPreCapture()) {
        VORN_LOGE(log, "m_pVornPhalObj->vornPhalPreCapture fail err(0x%x)", error);
        return VORN_RET_FAIL;
    }

    // The limit is on silence, not on the whole wait: a slow sensor is not a dead one.
    VORN_LOGD(log, "wait readyForCap");
    uint32_t framesSeen = mFrameCnt;
    Clock::time_point lastFrameTime = Clock::now();
    while (m_pVornPhalObj->vornPhalReadyForCap() == 0) {
        const Clock::time_point now = Clock::now();
        if (const uint32_t frames = mFrameCnt; frames != framesSeen) {
            framesSeen = frames;
            lastFrameTime = now;
        } else if (now - lastFrameTime >= kFrameTimeout) {
            VORN_LOGE(log, "wait readyForCap timeout");
            return VORN_RET_FAIL;
        }
        std::this_thread::sleep_for(kReadyPoll);
    }
    return VORN_RET_OK;
}

uint32_t VornMain::copyLastFrame(const Log& log)
{
    const std::lock_guard lock{mBufferMutex};
    const uint64_t frame = mLastRawAddr;
    for (const XMEM_BUF_INFO& raw : mPrvIMemInfo) {
        if (frame < raw.virtAddr || frame >= raw.virtAddr + raw.size)
            continue;
        const size_t copied = std::min<size_t>(mCapIMemInfo.size, raw.virtAddr + raw.size - frame);
        auto* destination = toPointer<uint8_t>(mCapIMemInfo.virtAddr);
        std::memcpy(destination, toPointer(frame), copied);
        std::memset(destination + copied, 0, mCapIMemInfo.size - copied);
        return VORN_RET_OK;
    }
    VORN_LOGE(log, "mLastRawAddr(%p) is not a preview frame", toPointer(frame));
    return VORN_RET_FAIL;
}

uint32_t VornMain::handOverCapture(const Log& log, uint32_t mode, uint32_t type,
                                   VornCallback callback)
{
    m_pVornPhalObj->vornPhalSetState(NSVornPhal::VORN_PHAL_CAPTURE);
    vornMainSetState(VORN_MAIN_CAPTURE);
    logCaptureRequest(log, mode);
    mCapType = type;
    VORN_LOGD(log, "mCapType(0x%x)", type);

    VornCaptureRecord record{};
    record.raw.capType = type;
    if (type & kTypesWithImage) {
        if (mSensorType == NSCam::SENSOR_TYPE_YUV)
            record.yuv = describeYuvImage(log, mode);
        else if (auto result = describeRawImage(log, mode, record.raw); result != VORN_RET_OK)
            return result;
        if (auto result = dumpCapture(log, record); result != VORN_RET_OK)
            return result;
    }

    if (callback) {
        mCallbackThread = std::this_thread::get_id();
        const vorn::ScopeExit leaveCallback{[this] { mCallbackThread = std::thread::id{}; }};
        callback(&record);
    }
    return VORN_RET_OK;
}

uint32_t VornMain::describeRawImage(const Log& log, uint32_t mode, RAWImg& image)
{
    setDimension(mode, image.imgWidth, image.imgHeight);
    const uint32_t format = rawFormat(log, IMG_FMT_RAW8);

    // The kit's own strides are only checked; the image has the one that the pipe chose.
    uint32_t formatStride = image.imgWidth;
    uint32_t bytesPerGroup = 0;
    if (m_pVornUtilityObj->queryRAWImgFormatInfo(format, image.imgWidth, formatStride,
                                                 bytesPerGroup))
        VORN_LOGE(log, "queryRAWImgFormatInfo fail");
    // A refusal's line shows what the query left here, so it starts from nothing.
    uint32_t lineStride = 0;
    if (auto result = rawStride(log, format, image.imgWidth, lineStride); result != VORN_RET_OK)
        return result;

    image.bufXSizeByte = bytesPerGroup * image.imgWidth / kPixelsPerRawGroup;
    image.bufStrideByte = mVornPhalPrvParam.stride;
    VORN_LOGD(log, "mVornPhalPrvParam.stride = %u", image.bufStrideByte);
    image.bufAddr = mCapIMemInfo.virtAddr;
    image.imgSize = mCapIMemInfo.size;
    image.isPacked = 1;
    image.bitDepth = mRawBitDepth;
    image.eColorOrder = mColorOrder;
    logRawImage(log, image);
    return VORN_RET_OK;
}

YUVImg VornMain::describeYuvImage(const Log& log, uint32_t mode)
{
    YUVImg image{};
    image.capType = VORN_CAP_YUV;
    image.bufAddr = mCapIMemInfo.virtAddr;
    setDimension(mode, image.imgWidth, image.imgHeight);
    image.imgFmt = mColorOrder < kYuvImageFormats.size() ? kYuvImageFormats[mColorOrder] : 0;
    if (image.imgFmt == 0)
        VORN_LOGE(log, "unknown YUV type(0x%x)", mColorOrder);
    // A scenario can be larger than the full-size one that the buffer was made for.
    image.imgSize =
        std::min(image.imgWidth * image.imgHeight * kYuvBytesPerPixel, mCapIMemInfo.size);
    logYuvImage(log, image);
    return image;
}

uint32_t VornMain::dumpCapture(const Log& log, const VornCaptureRecord& record)
{
    if (!vorn::dumpRequested(vorn::DumpMode::Capture))
        return VORN_RET_OK;

    const bool isYuv = record.raw.capType == VORN_CAP_YUV;
    vorn::ImageFile file{log, isYuv ? "%s/vornCapPureRaw.yuv" : "%s/vornCapPureRaw.raw",
                         vorn::kImageDirectory};
    file.write(mCapIMemInfo.virtAddr, isYuv ? record.yuv.imgSize : record.raw.imgSize);
    if (!file.synced())
        return file.close();
    // An incomplete debug dump has been logged, and is no reason to withhold the image.
    VORN_LOGD(log, "Save image file name:%s, w(%d), h(%d)", file.name(), mPrvWidth, mPrvHeight);
    return VORN_RET_OK;
}

uint32_t VornMain::endCapture(const Log& log)
{
    {
        const std::lock_guard lock{mBufferMutex};
        releaseCaptureBuffers();
    }
    const uint32_t error = m_pVornPhalObj->vornPhalCaptureStop();
    if (error != VORN_RET_OK)
        VORN_LOGE(log, "m_pVornPhalObj->vornPhalCaptureStop(err=0x%x)", error);
    m_pVornPhalObj->vornPhalSetState(NSVornPhal::VORN_PHAL_IDLE);
    vornMainSetState(VORN_MAIN_IDLE);
    return error == VORN_RET_OK ? VORN_RET_OK : VORN_RET_FAIL;
}

} // namespace NSVORN
