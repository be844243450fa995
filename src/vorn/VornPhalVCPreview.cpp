// Starting and stopping a preview on the sensor pipe.
#include "vorn/VornPhalVC.h"

#include "base/Address.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace NSVornPhal {
namespace {

using namespace std::chrono_literals;
namespace pipemgr = vorn::pipemgr;

constexpr int kPipeStopMode = 1;
constexpr int32_t kSensorOptionOn = 1;

// How long a stop lets a capture finish. It may be the very thread that should finish it.
constexpr auto kCaptureEndLimit = 1s;
constexpr auto kCaptureEndPoll = 20us;

/// The source that an assertion names.
constexpr const char* kAssertionSource = "VornPhalVC";

// The text names its source and its line itself, so the error line puts no "[function]" before it,
// and its suffix names that same line.
void reportAssertion(const vorn::Log& log, const char* file, int line, const char* text)
{
    std::printf("[Assert %s, %d]: %s\n", kAssertionSource, line, text);
    VORN_LOGE_BARE_AT(file, line, log, "[Assert %s, %d]: %s", kAssertionSource, line, text);
}

void logStreams(const vorn::Log& log, const vornPhalPrvParam_s& param)
{
    for (const pipemgr::StreamInfo& stream : param.streams) {
        if (stream.portId != pipemgr::kPortImgo)
            continue;
        VORN_LOGD(log, "imgoInfo.size.w: %u", stream.size.w);
        VORN_LOGD(log, "imgoInfo.size.h: %u", stream.size.h);
        VORN_LOGD(log, "imgoInfo.imageFormat: %u", stream.imageFormat);
        VORN_LOGD(log, "imgoInfo.rawFormat: %u", stream.rawFormat);
        VORN_LOGD(log, "imgoInfo.stride: %u", stream.stride);
        VORN_LOGD(log, "imgoInfo.sizeImage: %u", stream.sizeImage);
    }
    VORN_LOGD(log, "sensorInfo.size.w: %d", param.sensorInfo.size.w);
    VORN_LOGD(log, "sensorInfo.size.h: %d", param.sensorInfo.size.h);
    VORN_LOGD(log, "sensorInfo.sensorMode: %d", param.sensorInfo.sensorMode);
}

} // namespace

uint32_t VornPhalVC::vornPhalPreviewStart(void* param)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    if (vornPhalGetState() != VORN_PHAL_IDLE || !mThread || mFrameLoopStarted) {
        reportAssertion(log, __FILE__, __LINE__, "[vornPhalPreviewStart] Camera State is not IDLE");
        return VORN_RET_INVALID;
    }
    if (!param) {
        VORN_LOGE(log, "param is NULL");
        return VORN_RET_NULL;
    }

    adoptParameters(log, *static_cast<const vornPhalPrvParam_s*>(param));
    if (!configurePipeline(log) || !startSensorPipe(log)) {
        dropPlatformObjects();
        VORN_LOGD(log, "-");
        return VORN_RET_FAIL;
    }
    const uint32_t result = sendSensorOption();

    keepFrameCallback();
    beginFrameLoop();

    // Tools rely on the preview running on without the option; m_sensorPipe keeps it alive.
    if (result != VORN_RET_OK) {
        VORN_LOGE(log, "release m_sensorPipeMgr");
        releaseSensorPipe();
    }
    VORN_LOGD(log, "-");
    return result;
}

void VornPhalVC::adoptParameters(const Log& log, const vornPhalPrvParam_s& param)
{
    mVornPhalPrvParam = param;
    for (uint32_t i = 0; i < kFrameBufferCount; ++i) {
        VORN_LOGD(log, "imgImemBuf  : virAddr[%d]=0x%zx", i, param.imgImemBuf[i].virtAddr);
        VORN_LOGD(log, "dispImemBuf : virAddr[%d]=0x%zx", i, param.dispImemBuf[i].virtAddr);
        mFrameRequest[i].data = {
            {.portId = pipemgr::kPortImgo, .memID = param.imgImemBuf[i].memID}};
    }
    mDelayFrameCnt = param.delayFrame;
    logStreams(log, param);
}

bool VornPhalVC::configurePipeline(const Log& log)
{
    NpipeMgr = vorn::pipeManager();
    const auto factory = NpipeMgr ? NpipeMgr->getDeploymentFactory() : nullptr;
    const auto deployment = vorn::requestDeployment(factory.get(), mVornPhalPrvParam.sensorInfo,
                                                    mVornPhalPrvParam.streams);
    if (!deployment) {
        VORN_LOGE(log, "create camsys deployment fail");
        return false;
    }

    mRequestLicense = NpipeMgr->acquireRequestLicense();
    if (!mRequestLicense) {
        VORN_LOGE(log, "acquire request license error");
        return false;
    }

    const pipemgr::DeploymentStatus status = NpipeMgr->configure(deployment, mRequestLicense);
    if (!status.empty() && status.begin()->second != 0) {
        VORN_LOGE(log, "NpipeMgr->configure fail");
        return false;
    }
    return true;
}

bool VornPhalVC::startSensorPipe(const Log& log)
{
    const pipemgr::PipeSensorInfo& sensor = mVornPhalPrvParam.sensorInfo;
    m_sensorPipeMgr = NpipeMgr->getSensorPipeMgr();
    m_sensorPipe = m_sensorPipeMgr ? m_sensorPipeMgr->createSensorPipe(sensor) : nullptr;
    if (!m_sensorPipe) {
        VORN_LOGE(log, "create sensor pipe fail, sensorInfo.id: %d", sensor.id);
        return false;
    }

    const auto& config = mVornPhalPrvParam.sensorCfg;
    VORN_LOGD(log, "sensorCfg %dx%d, sce %d, bypass %d, con %d, hdr %d, fps %d", config.width,
              config.height, config.sce, config.bypass, config.con, config.hdr, config.fps);
    // Whether the pipe really runs is left for the first enqueue to show.
    if (m_sensorPipe->start() < 0)
        VORN_LOGE(log, "m_sensorPipe->start fail");

    mImgoRtbc = {};
    VORN_LOGD(log, "mVornPhalPrvParam.imgImemBuf[%d].memID = %d", 0,
              mVornPhalPrvParam.imgImemBuf[0].memID);
    if (!enqueueFrame()) {
        VORN_LOGE(log, "m_sensorPipe->enque fail");
        stopSensorPipe(log);
        return false;
    }
    return true;
}

uint32_t VornPhalVC::sendSensorOption()
{
    if (mVornPhalPrvParam.sensorOpt == 0)
        return VORN_RET_OK;
    int32_t option = kSensorOptionOn;
    return mVornPhalPrvParam.pSensorHal->sendSensorCmd(
        mVornPhalPrvParam.sensorID, NSCam::SENSOR_CMD_SET_OPTION, vorn::toAddress(&option), 0, 0);
}

uint32_t VornPhalVC::vornPhalPreviewStop()
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    const vornPhalState_enum state = vornPhalGetState();
    VORN_LOGD(log, "state(%d)", state);
    if (state == VORN_PHAL_IDLE && !mFrameLoopStarted) {
        VORN_LOGD(log, "is in IDLE state");
        return VORN_RET_OK;
    }
    if (!mThread) {
        VORN_LOGE(log, "un know state(%d)", state);
        return VORN_RET_INVALID;
    }

    requestFrameLoopEnd(log, state);
    uint32_t result = VORN_RET_OK;
    if (mFrameLoopStarted) {
        awaitFrameLoopEnd(log);
        result = stopSensorPipe(log);
    }
    mVornPhalPrvParam = {};
    vornPhalSetState(VORN_PHAL_IDLE);
    VORN_LOGD(log, "-");
    return result;
}

// The loop runs on only in VORN_PHAL_PRE_CAPTURE and in the states with the preview bit.
void VornPhalVC::requestFrameLoopEnd(const Log& log, vornPhalState_enum state)
{
    if (hasPreviewBit(state)) {
        vornPhalSetState(VORN_PHAL_PREVIEW_STOP);
        return;
    }
    switch (state) {
    case VORN_PHAL_PRE_CAPTURE:
        VORN_LOGD(log, "it is VORN_PHAL_PRE_CAPTURE state");
        vornPhalSetState(VORN_PHAL_PREVIEW_STOP);
        break;
    case VORN_PHAL_CAPTURE: {
        VORN_LOGD(log, "it is VORN_PHAL_CAPTURE state");
        const auto deadline = std::chrono::steady_clock::now() + kCaptureEndLimit;
        while (vornPhalGetState() == VORN_PHAL_CAPTURE &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(kCaptureEndPoll);
        vornPhalSetState(VORN_PHAL_IDLE);
        break;
    }
    case VORN_PHAL_IDLE:
    case VORN_PHAL_PREVIEW_STOP:
        break;
    default:
        VORN_LOGE(log, "un know state(%d)", state);
    }
}

uint32_t VornPhalVC::stopSensorPipe(const Log& log)
{
    const bool stopped = m_sensorPipe->stop(kPipeStopMode) == 0;
    if (!stopped)
        VORN_LOGE(log, "m_sensorPipe->stop()->stop() fail");
    releaseSensorPipe();
    // A pipe that would not stop must not live on to write into buffers that are about to go.
    if (!stopped)
        m_sensorPipe.reset();
    return stopped ? VORN_RET_OK : VORN_RET_FAIL;
}

void VornPhalVC::releaseSensorPipe()
{
    if (m_sensorPipeMgr)
        m_sensorPipeMgr->releaseSensorPipe(&mVornPhalPrvParam.sensorIndex);
    m_sensorPipeMgr.reset();
}

void VornPhalVC::dropPlatformObjects()
{
    mVornPhalPrvParam = {};
    m_sensorPipe.reset();
    m_sensorPipeMgr.reset();
    mRequestLicense.reset();
    NpipeMgr.reset();
}

} // namespace NSVornPhal
