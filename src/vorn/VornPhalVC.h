// The pipeline driver. Its jobs each have a source file:
//   VornPhalVCLifecycle.cpp  the state machine, the thread and its semaphores, init and uninit
//   VornPhalVCPreview.cpp    starting and stopping the sensor pipe
//   VornPhalVCFrameLoop.cpp  the per-frame loop, the frame callback and the capture handshake
#pragma once

#include "base/Log.h"
#include "vorn/PipeDeployment.h"
#include "vorn/VornPhalBase.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace NSVornPhal {

/// The driver's debug switch, read from its property by vornPhalInit().
extern std::atomic<int32_t> g_vornPhalVCDebug;

// A tool can write any word into the state. The frame loop, the stop and the shut-down take any
// word with the preview bit for a preview, and the shut-down takes any other word with the capture
// bit for a capture; everywhere else a state is known by its exact value.
constexpr bool hasPreviewBit(vornPhalState_enum state)
{
    return (state & VORN_PHAL_PREVIEW) != 0;
}

constexpr bool hasCaptureBit(vornPhalState_enum state)
{
    return (state & VORN_PHAL_PRE_CAPTURE) != 0;
}

class VornPhalVC final : public VornPhalBase {
public:
    ~VornPhalVC() override;
    void destroyInstance() override;

    void vornPhalSetState(vornPhalState_enum next) override;
    vornPhalState_enum vornPhalGetState() override;
    uint32_t vornPhalReadyForCap() override;
    uint32_t vornPhalInit() override;
    uint32_t vornPhalUninit() override;
    void vornPhalCBHandle(uint32_t type, uint8_t* addr1, uint8_t* addr2, uint32_t imgsize) override;
    uint32_t vornPhalPreviewStart(void* param) override;
    uint32_t vornPhalPreviewStop() override;
    uint32_t vornPhalCaptureStart(void*) override;
    uint32_t vornPhalCaptureStop() override;
    uint32_t vornPhalPreviewProc() override;
    uint32_t vornPhalPreCapture() override;
    uint32_t vornPhalGetAFInfo() override;

    // A capture is a preview frame and the sensor runs without 3A, so these have nothing to do.
    uint32_t vornPhalCaptureProc() override { return VORN_RET_OK; }
    uint32_t vornPhalGetShutTime() override { return 0; }
    void vornPhalSetShutTime(uint32_t) override {}
    uint32_t vornPhalGetCaptureRaw(XMEM_BUF_INFO*, XMEM_BUF_INFO*, uint32_t) override
    {
        return VORN_RET_OK;
    }
    uint32_t vornPhal3ASetParam(int32_t devID, uint8_t) override;
    void doNotifyCb(int32_t msgType, int32_t ext1, int32_t, int32_t) override;
    void doDataCb(int32_t, void*, uint32_t) override {}

private:
    using Log = vorn::Log;
    static constexpr const char* kTag = "VornPhalVC";

    // VornPhalVCLifecycle.cpp
    static void* vornPhalProcLoop(void*);
    void forceState(vornPhalState_enum state);
    bool createThread(const Log& log);
    void endThread(const Log& log);
    uint32_t returnToIdle(const Log& log, vornPhalState_enum state);
    void beginFrameLoop();
    void awaitFrameLoopEnd(const Log& log);

    // VornPhalVCPreview.cpp
    void adoptParameters(const Log& log, const vornPhalPrvParam_s& param);
    bool configurePipeline(const Log& log);
    bool startSensorPipe(const Log& log);
    uint32_t sendSensorOption();
    void requestFrameLoopEnd(const Log& log, vornPhalState_enum state);
    uint32_t stopSensorPipe(const Log& log);
    void releaseSensorPipe();
    void dropPlatformObjects();

    // VornPhalVCFrameLoop.cpp
    /// Hands the record's callback to the frame loops to come.
    void keepFrameCallback();
    const XMEM_BUF_INFO* dequeueFrame(const Log& log);
    bool enqueueFrame();
    uint8_t* fillDisplayBuffer(const Log& log);
    bool requestNextFrame(const Log& log);

    std::mutex mStateMutex;

    // What is neither atomic nor mState belongs to the driver's thread from beginFrameLoop() to
    // awaitFrameLoopEnd(), and to the caller otherwise. m_sensorPipeMgr is always the caller's.
    std::array<vorn::pipemgr::FrameRequest, kFrameBufferCount> mFrameRequest;
    vorn::pipemgr::LicenseHolder mRequestLicense;
    std::shared_ptr<vorn::pipemgr::IPipeMgr> NpipeMgr;
    std::shared_ptr<vorn::pipemgr::ISensorPipeMgr> m_sensorPipeMgr;
    std::shared_ptr<vorn::pipemgr::ISensorPipe> m_sensorPipe;
    std::atomic<uint32_t> mAFInfoFlag = 0;
    std::atomic<uint32_t> mReadyForCap = 0;
    uint32_t mDelayFrameCnt = 0;
    vornPhalPrvParam_s mVornPhalPrvParam;
    vornPhalState_enum mState = VORN_PHAL_NONE;
    /// The ring indexes of the next request to enqueue and to dequeue; equal when the pipe is
    /// empty.
    struct {
        uint32_t mEnqCount = 0;
        uint32_t mDeqCount = 0;
    } mImgoRtbc;

    // Anyone can set the state word, so these two say what there really is to wait for.
    std::optional<pthread_t> mThread; ///< The caller's alone.
    std::atomic<bool> mFrameLoopStarted = false;
};

} // namespace NSVornPhal
