// The per-frame loop, which runs on the driver's thread, the callback by which it hands each frame
// up, and the capture handshake that it answers.
#include "vorn/VornPhalVC.h"

#include "base/Address.h"
#include "base/ImageFile.h"
#include "base/Properties.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace NSVornPhal {
namespace {

namespace pipemgr = vorn::pipemgr;
using vorn::toPointer;

// Written by a preview start while the thread sleeps, read by the frame loop that the start wakes.
VornCallback g_vornPhalCB = nullptr;
void* g_vornPhalCBCookie = nullptr;

/// A sensor's first frames are not good enough to capture.
constexpr uint32_t kSettlingFrames = 3;

constexpr uint8_t kWhite = 0xFF;

/// Keeps a failing pipe from costing a whole core and flooding the log.
constexpr std::chrono::milliseconds kPauseAfterFailure{2};

bool isStreaming(vornPhalState_enum state)
{
    return hasPreviewBit(state) || state == VORN_PHAL_PRE_CAPTURE;
}

uint64_t frameAddress(const XMEM_BUF_INFO& buffer)
{
    return buffer.virtAddr + pipemgr::kFrameOffset;
}

void advance(uint32_t& ringIndex)
{
    ringIndex = (ringIndex + 1) % kFrameBufferCount;
}

/// False when the failure is bad enough to end the run.
bool dumpFrame(const vorn::Log& log, const XMEM_BUF_INFO& buffer, uint32_t number)
{
    VORN_LOGD(log, "prv VA(%p)", toPointer(frameAddress(buffer)));
    vorn::ImageFile file{log, "%s/vornPrv1_%d.raw", vorn::kImageDirectory, number};
    if (*file.name() == '\0') {
        VORN_LOGE(log, "sprintf error");
        return false;
    }
    const auto status = file.write(frameAddress(buffer), buffer.size - pipemgr::kFrameOffset);
    VORN_LOGD_IF(file.synced(), log, "Save image: %s", file.name());
    return status != vorn::ImageFile::Status::NotSynced;
}

} // namespace

uint32_t VornPhalVC::vornPhalPreviewProc()
{
    const Log log{kTag, __func__};
    const bool dumping = vorn::dumpRequested(vorn::DumpMode::RawPreview);
    VORN_LOGD(log, "+");

    uint64_t frameCount = 0;
    bool captureRequested = false;
    for (auto state = vornPhalGetState(); isStreaming(state); state = vornPhalGetState()) {
        if (!captureRequested && frameCount >= kSettlingFrames && state == VORN_PHAL_PRE_CAPTURE) {
            VORN_LOGD(log, "in precapture state");
            captureRequested = true;
        }

        // After a refused enqueue there is nothing to take back, only the enqueue to try again.
        const bool frameDue = mImgoRtbc.mDeqCount != mImgoRtbc.mEnqCount;
        if (frameDue) {
            const XMEM_BUF_INFO* raw = dequeueFrame(log);
            if (!raw) {
                std::this_thread::sleep_for(kPauseAfterFailure);
                continue;
            }
            if (dumping && !dumpFrame(log, *raw, static_cast<uint32_t>(frameCount)))
                return VORN_RET_NULL;
            ++frameCount;
            VORN_LOGD(log, "frameCount: %d", static_cast<uint32_t>(frameCount));

            uint8_t* display = fillDisplayBuffer(log);
            if (frameCount > mDelayFrameCnt)
                vornPhalCBHandle(VORN_CB_PREVIEW, display, toPointer<uint8_t>(frameAddress(*raw)),
                                 0);
        }

        if (!requestNextFrame(log))
            std::this_thread::sleep_for(kPauseAfterFailure);
        if (captureRequested && frameDue)
            mReadyForCap = 1;
    }

    VORN_LOGD(log, "-");
    return VORN_RET_OK;
}

// Returns the buffer that now holds a frame, or null.
const XMEM_BUF_INFO* VornPhalVC::dequeueFrame(const Log& log)
{
    const uint32_t index = mImgoRtbc.mDeqCount;
    const XMEM_BUF_INFO& buffer = mVornPhalPrvParam.imgImemBuf[index];
    VORN_LOGD(log, "mVornPhalPrvParam.imgImemBuf[%d].memID=%d", index, buffer.memID);
    if (m_sensorPipe->deque(mFrameRequest[index]) < 0) {
        VORN_LOGE(log, "deque fail");
        return nullptr;
    }
    VORN_LOGD(log, "imgo_virAddr(%p) imgo_phyAddr(x%zx)", toPointer(frameAddress(buffer)),
              buffer.phyAddr + pipemgr::kFrameOffset);
    advance(mImgoRtbc.mDeqCount);
    return &buffer;
}

// Nothing turns a raw frame into a picture, so the preview is plain white.
uint8_t* VornPhalVC::fillDisplayBuffer(const Log& log)
{
    const XMEM_BUF_INFO& buffer = mVornPhalPrvParam.dispImemBuf[0];
    std::memset(toPointer(buffer.virtAddr), kWhite, buffer.size);
    VORN_LOGD(log, "pass2 bypass, fill 0xFF size %d", buffer.size);
    VORN_LOGD(log, "dispo_virAddr(x%zx) dispo_phyAddr(x%zx)", buffer.virtAddr, buffer.phyAddr);
    VORN_LOGD_IF(g_vornPhalVCDebug, log, "dispo_virAddr(0x%p),dispo_phyAddr(0x%p)",
                 toPointer(buffer.virtAddr), toPointer(buffer.phyAddr));
    return toPointer<uint8_t>(buffer.virtAddr);
}

// Waits for the start of a frame, which brings the licence, and queues a buffer for it.
bool VornPhalVC::requestNextFrame(const Log& log)
{
    VORN_LOGD(log, "mImgoRtbc.mEnqCount = %d", mImgoRtbc.mEnqCount);
    VORN_LOGD(log, "mImgoRtbc.mDeqCount = %d", mImgoRtbc.mDeqCount);
    VORN_LOGD(log, "waitSof");
    uint64_t word = 0;
    pipemgr::SofEvent event;
    if (m_sensorPipe->waitSof(word, event) & pipemgr::kSofReceived)
        VORN_LOGD(log, "waitSof success");
    else
        VORN_LOGE(log, "listen to event fail");
    mRequestLicense = std::move(event.license);

    VORN_LOGD(log, "mVornPhalPrvParam.imgImemBuf[%d].memID=%d", mImgoRtbc.mEnqCount,
              mVornPhalPrvParam.imgImemBuf[mImgoRtbc.mEnqCount].memID);
    if (!enqueueFrame()) {
        VORN_LOGE(log, "enque fail");
        return false;
    }
    return true;
}

bool VornPhalVC::enqueueFrame()
{
    if (m_sensorPipe->enque(mFrameRequest[mImgoRtbc.mEnqCount], mRequestLicense) != 0)
        return false;
    advance(mImgoRtbc.mEnqCount);
    const bool flag = false;
    NpipeMgr->afterEnque(mRequestLicense, &flag);
    return true;
}

void VornPhalVC::keepFrameCallback()
{
    g_vornPhalCB = mVornPhalPrvParam.prvCB;
    g_vornPhalCBCookie = mVornPhalPrvParam.prvCBCookie;
}

void VornPhalVC::vornPhalCBHandle(uint32_t type, uint8_t* addr1, uint8_t* addr2, uint32_t imgsize)
{
    const Log log{kTag, __func__};
    VORN_LOGD_IF(g_vornPhalVCDebug, log, "+");
    if (!g_vornPhalCB) {
        VORN_LOGE(log, "callback is NULL");
        return;
    }
    vornPhalCBInfo_s info{g_vornPhalCBCookie, type, addr1, addr2, imgsize, 0};
    g_vornPhalCB(&info);
}

uint32_t VornPhalVC::vornPhalCaptureStart(void*)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    mAFInfoFlag = 1;
    return VORN_RET_OK;
}

uint32_t VornPhalVC::vornPhalPreCapture()
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    vornPhalSetState(VORN_PHAL_PRE_CAPTURE);
    VORN_LOGD(log, "-");
    return VORN_RET_OK;
}

uint32_t VornPhalVC::vornPhalReadyForCap()
{
    return mReadyForCap;
}

uint32_t VornPhalVC::vornPhalCaptureStop()
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    mReadyForCap = 0;
    VORN_LOGD(log, "-");
    return VORN_RET_OK;
}

uint32_t VornPhalVC::vornPhalGetAFInfo()
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "vornPhalGetAFInfo");
    return mAFInfoFlag;
}

} // namespace NSVornPhal
