// Preview start and stop.
#include "vorn/VornMain.h"

#include "base/Address.h"
#include "base/ScopeExit.h"
#include "vorn/PipeDeployment.h"

#include <vorn/VornImageFormat.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace NSVORN {

namespace pipemgr = vorn::pipemgr;
using NSCam::kScenarioFullSize;
using NSVornPhal::kFrameBufferCount;
using vorn::toPointer;

/// What a start works out before it allocates anything.
struct VornMain::PreviewPlan {
    uint32_t sensorFormat = 0;
    uint32_t sensorImgSize = 0;
    NSVornPhal::PlaneStrides sensorStride{};
    uint32_t rrzoSize = 0;
    uint32_t displaySize = 0;
    NSVornPhal::PlaneStrides displayStride{};
    pipemgr::PipeSensorInfo sensorInfo;
    std::vector<pipemgr::StreamInfo> streams;
    uint32_t rawBufferSize = 0;
};

namespace {

constexpr uint32_t kTenthsPerFrame = 10;
constexpr uint32_t kContinuous = 1;
constexpr uint32_t kBypassScenario = 0;

/// The graphics HAL's transform code for a rotation.
int32_t transformFor(uint32_t degrees)
{
    constexpr struct {
        uint32_t degrees;
        int32_t code;
    } kTransforms[] = {{90, 4}, {180, 3}, {270, 7}};
    for (const auto& transform : kTransforms) {
        if (transform.degrees == degrees)
            return transform.code;
    }
    return 0;
}

/// The streams with their strides and sizes; nothing when the platform withholds a deployment.
std::optional<std::vector<pipemgr::StreamInfo>>
resolveStreams(const vorn::Log& log, const pipemgr::PipeSensorInfo& sensor,
               const std::vector<pipemgr::StreamInfo>& streams)
{
    const auto manager = vorn::pipeManager();
    const auto factory = manager ? manager->getDeploymentFactory() : nullptr;
    const auto requested = vorn::requestDeployment(factory.get(), sensor, streams);
    const auto resolved = requested ? factory->createCamsysDeployment() : nullptr;
    if (!resolved)
        return std::nullopt;

    const pipemgr::DeploymentStatus status = manager->buildDeployment(requested, resolved);
    if (!status.empty() && status.begin()->second < 0)
        VORN_LOGE(log, "camsys deployment build error %d", status.begin()->second);

    const auto pipeline = resolved->getPipelineDeployment(sensor.id);
    if (!pipeline)
        return std::nullopt;
    return pipeline->getStreams();
}

bool isMissing(const vorn::Log& log, const char* name, uint32_t index, const XMEM_BUF_INFO& buffer)
{
    if (buffer.virtAddr == 0)
        VORN_LOGE(log, "%s[%d] Get the memory fail", name, index);
    return buffer.virtAddr == 0;
}

void clear(const XMEM_BUF_INFO& buffer)
{
    if (buffer.virtAddr != 0)
        std::memset(toPointer(buffer.virtAddr), 0, buffer.size);
}

void logParameters(const vorn::Log& log, const NSVornPhal::vornPhalPrvParam_s& param)
{
    VORN_LOGD(log, "scenarioHW      = %d", param.scenarioHW);
    VORN_LOGD(log, "sensorID        = %d", param.sensorID);
    VORN_LOGD(log, "sensorWidth     = %u", param.sensorWidth);
    VORN_LOGD(log, "sensorHeight    = %u", param.sensorHeight);
    VORN_LOGD(log, "rrzoWidth       = %u", param.rrzoWidth);
    for (uint32_t plane = 0; plane < NSVornPhal::kPlaneCount; ++plane)
        VORN_LOGD(log, "sensorStride[%u] = %u", plane, param.sensorStride[plane]);
    for (uint32_t plane = 0; plane < NSVornPhal::kPlaneCount; ++plane)
        VORN_LOGD(log, "rrzoStride[%u]   = %u", plane, param.rrzoStride[plane]);
    VORN_LOGD(log, "sensorType      = %u", param.sensorType);
    VORN_LOGD(log, "sensorFormat    = 0x%x", param.sensorFormat);
    VORN_LOGD(log, "colorOrder      = %u", param.colorOrder);

    VORN_LOGD(log, "frmParam.w      = %u", param.frmParam.w);
    VORN_LOGD(log, "frmParam.h      = %u", param.frmParam.h);
    VORN_LOGD(log, "frmParam.orientation = %d", param.frmParam.orientation);
    VORN_LOGD(log, "frmParam.flip   = %d", param.frmParam.flip);
    for (uint32_t plane = 0; plane < NSVornPhal::kPlaneCount; ++plane)
        VORN_LOGD(log, "frmParam.stride[%u] = %u", plane, param.frmParam.stride[plane]);
    VORN_LOGD(log, "frmParam.frmFormat = 0x%x", param.frmParam.frmFormat);

    const XMEM_BUF_INFO& first = param.imgImemBuf[0];
    VORN_LOGD(log, "mVornPhalPrvParam.imgImemBuf.size= 0x%x", first.size);
    VORN_LOGD(log, "mVornPhalPrvParam.imgImemBuf.memID= %d", first.memID);
    VORN_LOGD(log, "mVornPhalPrvParam.imgImemBuf.ionfd= %d", first.ionfd);
    VORN_LOGD(log, "mVornPhalPrvParam.imgImemBuf.virtAddr= 0x%lx", first.virtAddr);
    VORN_LOGD(log, "mVornPhalPrvParam.imgImemBuf.phyAddr= 0x%lx", first.phyAddr);
    VORN_LOGD(log, "mVornPhalPrvParam.imgImemBuf.size= %d", first.size);
}

} // namespace

uint32_t VornMain::startPreview(VornCallback)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    const std::lock_guard lock{mOperationMutex};
    if (const auto refusal = refusalOf(log, VORN_MAIN_PREVIEW))
        return *refusal;

    vornMainSetState(VORN_MAIN_PREVIEW);
    mPreviewMode = mPrvOpType != 0 ? PreviewMode::DryRun : PreviewMode::Streaming;
    mDriverStop.reset();
    PreviewPlan plan;
    return launchPreview(log, plan);
}

// An admitted start ends with its "-" line, after any undoing, unless a size query failed.
uint32_t VornMain::launchPreview(const Log& log, PreviewPlan& plan)
{
    vorn::ScopeExit endLine{[&log] { VORN_LOGD(log, "-"); }};
    vorn::ScopeExit undo{
        [this, wasPowered = mSensorPowered, hadSurface = mSurfaceIMemInfo[0].virtAddr != 0] {
            abandonPreview(wasPowered, hadSurface);
        }};

    if (auto result = wakeSensor(log); result != VORN_RET_OK)
        return result;
    uint32_t fullG = 0;
    if (const uint32_t error = sensorFormatSetting(kScenarioFullSize, fullG, plan.sensorFormat,
                                                   plan.sensorImgSize, plan.sensorStride.data())) {
        VORN_LOGE(log, "sensorFormatSetting fail(0x%x)", error);
        return VORN_RET_FAIL;
    }
    if (auto result = planSizes(log, plan); result != VORN_RET_OK) {
        endLine.dismiss();
        return result;
    }
    if (auto result = planStreams(log, plan); result != VORN_RET_OK)
        return result;
    if (auto result = allocatePreviewBuffers(log, plan); result != VORN_RET_OK)
        return result;
    logSensorTiming(log);
    fillPreviewParameters(plan);
    logParameters(log, mVornPhalPrvParam);

    if (mPreviewMode == PreviewMode::Streaming) {
        if (const uint32_t error = m_pVornPhalObj->vornPhalPreviewStart(&mVornPhalPrvParam)) {
            VORN_LOGE(log, "preview start fail(err=0x%x)", error);
            // A refused sensor option is reported, but the preview runs.
            if (m_pVornPhalObj->vornPhalGetState() == NSVornPhal::VORN_PHAL_PREVIEW)
                undo.dismiss();
            return VORN_RET_FAIL;
        }
    }
    undo.dismiss();
    return VORN_RET_OK;
}

// A stop, and beyond it what a stop would leave for later but this start took.
void VornMain::abandonPreview(bool sensorWasPowered, bool hadSurfaceBuffers)
{
    stopPreview();
    if (mSensorPowered && !sensorWasPowered)
        powerSensorOff();

    const std::lock_guard lock{mBufferMutex};
    releaseBuffer(mCapIMemInfo);
    if (!hadSurfaceBuffers)
        releaseBuffers(mSurfaceIMemInfo);
}

uint32_t VornMain::wakeSensor(const Log& log)
{
    if (!m_pSensorHalObj) {
        VORN_LOGE(log, "IHalSensor createSensor fail");
        return VORN_RET_FAIL;
    }
    m_pSensorHalObj->sensorPowerOn(mSensorUser, 1, &mSensorIndex);
    mSensorPowered = true;

    uint32_t checksum = mChecksum;
    const int32_t error = m_pSensorHalObj->sendSensorCmd(
        mSensorDev, NSCam::SENSOR_CMD_GET_TEST_PATTERN_CHECKSUM_VALUE, vorn::toAddress(&checksum),
        0, 0);
    mChecksum = checksum;
    VORN_LOGD(log, "Checksum value(0x%x)", checksum);
    if (error != 0) {
        VORN_LOGE(log, "SENSOR_CMD_GET_TEST_PATTERN_CHECKSUM_VALUE fail(0x%x)", error);
        return VORN_RET_FAIL;
    }
    return VORN_RET_OK;
}

uint32_t VornMain::planSizes(const Log& log, PreviewPlan& plan)
{
    // Nothing reads the RRZO buffers. Each is the full-size width's RAW stride times half that
    // width: the width, not the height, is the second factor.
    const uint32_t width = mScenarioWidth[kScenarioFullSize];
    uint32_t rrzoStride = 0;
    if (auto result = rawStride(log, rawFormat(log, IMG_FMT_RAW8), width, rrzoStride);
        result != VORN_RET_OK)
        return result;
    plan.rrzoSize = rrzoStride * width / 2;
    VORN_LOGD(log, "RRZOImgSize(%d) rrzo_stride_byte(%d)", plan.rrzoSize, rrzoStride);

    if (m_pVornUtilityObj->queryImageSize(IMG_FMT_YUY2, mPrvWidth, mPrvHeight, plan.displaySize)) {
        VORN_LOGE(log, "queryImageSize fail");
        return VORN_RET_FAIL;
    }
    for (uint32_t plane = 0; plane < NSVornPhal::kPlaneCount; ++plane)
        m_pVornUtilityObj->queryImageStride(IMG_FMT_YUY2, mPrvWidth, plane,
                                            &plan.displayStride[plane]);
    VORN_LOGD(log, "sensorImgSize(%u), displaySize(%u)", plan.sensorImgSize, plan.displaySize);
    return VORN_RET_OK;
}

uint32_t VornMain::planStreams(const Log& log, PreviewPlan& plan)
{
    pipemgr::PipeSensorInfo& sensor = plan.sensorInfo;
    sensor.id = pipeSensorIndex();
    setDimension(kScenarioFullSize, sensor.size.w, sensor.size.h);
    sensor.sensorMode = kScenarioFullSize;
    sensor.fps = mSensorStaticData[0].scenario(kScenarioFullSize).frameRate / kTenthsPerFrame;
    sensor.word16 = sensor.word52 = 1;

    pipemgr::StreamInfo wanted;
    wanted.portId = pipemgr::kPortImgo;
    wanted.size = sensor.size;
    wanted.imageFormat = plan.sensorFormat;
    wanted.pool.count = kFrameBufferCount;

    auto streams = resolveStreams(log, sensor, {wanted});
    if (!streams) {
        VORN_LOGE(log, "create camsys deployment fail");
        return VORN_RET_FAIL;
    }
    plan.streams = std::move(*streams);
    for (const pipemgr::StreamInfo& stream : plan.streams) {
        if (stream.portId != pipemgr::kPortImgo)
            continue;
        mImgoStride = stream.stride;
        plan.rawBufferSize = stream.sizeImage;
        VORN_LOGD(log, "imgo_buffer_size: %u", stream.sizeImage);
        VORN_LOGD(log, "info.stride: %u", stream.stride);
    }
    return VORN_RET_OK;
}

uint32_t VornMain::allocatePreviewBuffers(const Log& log, const PreviewPlan& plan)
{
    const std::lock_guard lock{mBufferMutex};
    releaseBuffer(mCapIMemInfo);

    allocateBuffers(mPrvIMemInfo, plan.rawBufferSize);
    allocateBuffers(mPrvIMemInfoRRZO, plan.rrzoSize);
    allocateBuffers(mDispIMemInfo, plan.displaySize);
    // The pipe may pad its lines further than the kit would.
    allocateBuffers({&mCapIMemInfo, 1},
                    std::max(plan.sensorImgSize, mImgoStride * plan.sensorInfo.size.h));
    // The pair is whole or absent: a start that gets only one of them gives it back.
    if (mSurfaceIMemInfo[0].virtAddr == 0)
        allocateBuffers(mSurfaceIMemInfo, plan.displaySize);

    logPreviewBuffers(log);
    return clearPreviewBuffers(log);
}

// A preview can do without the RRZO buffers and without the capture buffer.
uint32_t VornMain::clearPreviewBuffers(const Log& log)
{
    for (uint32_t i = 0; i < kFrameBufferCount; ++i) {
        if (isMissing(log, "mPrvIMemInfo", i, mPrvIMemInfo[i]) ||
            isMissing(log, "mDispIMemInfo", i, mDispIMemInfo[i]))
            return VORN_RET_NO_MEMORY;
        clear(mPrvIMemInfo[i]);
        clear(mPrvIMemInfoRRZO[i]);
        clear(mDispIMemInfo[i]);
    }
    for (uint32_t i = 0; i < mSurfaceIMemInfo.size(); ++i) {
        if (isMissing(log, "mSurfaceIMemInfo", i, mSurfaceIMemInfo[i]))
            return VORN_RET_NO_MEMORY;
        // Once a frame has been shown, one of these is on the panel.
        if (mFrameCnt == 0)
            clear(mSurfaceIMemInfo[i]);
    }
    return VORN_RET_OK;
}

void VornMain::logPreviewBuffers(const Log& log) const
{
    VORN_LOGD(log, "mPrvIMemInfo     : size(sensorImgSize) = %u", mPrvIMemInfo[0].size);
    VORN_LOGD(log, "mPrvIMemInfoRRZO : size(RRZOImgSize) = %u", mPrvIMemInfoRRZO[0].size);
    VORN_LOGD(log, "mDispIMemInfo    : size(displaySize) = %u", mDispIMemInfo[0].size);
    VORN_LOGD(log, "mSurfaceIMemInfo : size(displaySize) = %u", mSurfaceIMemInfo[0].size);
    for (uint32_t i = 0; i < kFrameBufferCount; ++i) {
        VORN_LOGD(log, "prvVA[%d]  = %p, prvPA[%d]  = %p", i, toPointer(mPrvIMemInfo[i].virtAddr),
                  i, toPointer(mPrvIMemInfo[i].phyAddr));
        VORN_LOGD(log, "rrzoVA[%d] = %p, rrzoPA[%d]  = %p", i,
                  toPointer(mPrvIMemInfoRRZO[i].virtAddr), i,
                  toPointer(mPrvIMemInfoRRZO[i].phyAddr));
        VORN_LOGD(log, "dispVA[%d] = %p, dispPA[%d] = %p", i, toPointer(mDispIMemInfo[i].virtAddr),
                  i, toPointer(mDispIMemInfo[i].phyAddr));
    }
    for (uint32_t i = 0; i < mSurfaceIMemInfo.size(); ++i) {
        VORN_LOGD(log, "surfaceVA[%d] = %p, surfacePA[%d] = %p", i,
                  toPointer(mSurfaceIMemInfo[i].virtAddr), i,
                  toPointer(mSurfaceIMemInfo[i].phyAddr));
    }
}

void VornMain::logSensorTiming(const Log& log)
{
    NSCam::SensorStaticData& data = mSensorStaticData[0];
    VORN_LOGD(log, "Sensor FPS: %d, %d, %d", data.scenario(kScenarioFullSize).frameRate,
              data.scenario(NSCam::kScenarioPreview).frameRate,
              data.scenario(NSCam::kScenarioVideo).frameRate);
    if (const char* label = sensorDeviceLabel()) {
        VORN_LOGD(log, "%s-Continous=%u", label, kContinuous);
        VORN_LOGD(log, "%s-BypassSensorScenario=%u", label, kBypassScenario);
    }
}

void VornMain::fillPreviewParameters(const PreviewPlan& plan)
{
    const auto [width, height] = plan.sensorInfo.size;
    mVornPhalPrvParam = {
        .sensorID = mSensorDev,
        .sensorIndex = mSensorListIndex,
        .sensorIndex2 = mSensorListIndex,
        .sensorCfg = {.width = width,
                      .height = height,
                      .sce = kScenarioFullSize,
                      .bypass = kBypassScenario,
                      .con = kContinuous,
                      .hdr = 0,
                      .fps = plan.sensorInfo.fps},
        .pSensorHal = m_pSensorHalObj,
        .sensorWidth = width,
        .sensorHeight = height,
        .sensorFullWidth = width,
        .sensorFullHeight = height,
        .rrzoWidth = width / 2,
        .sensorStride = plan.sensorStride,
        .rrzoStride = {width / 2, 0, 0},
        .sensorType = mSensorType,
        .sensorFormat = plan.sensorFormat,
        .colorOrder = mColorOrder,
        .delayFrame = mDelayFrame,
        .imgImemBuf = mPrvIMemInfo.data(),
        .rrzoImemBuf = mPrvIMemInfoRRZO.data(),
        .dispImemBuf = mDispIMemInfo.data(),
        .frmParam = {.w = mPrvWidth,
                     .h = mPrvHeight,
                     .orientation = transformFor(mOrientation),
                     .flip = mSensorHFlip != 0 ? 1 : 0,
                     .stride = plan.displayStride,
                     .frmFormat = IMG_FMT_YUY2},
        .prvCB = cameraCallback,
        .prvCBCookie = this,
        .sensorOpt = mPrvSensorOpt,
        .stride = mImgoStride,
        .sensorInfo = plan.sensorInfo,
        .streams = plan.streams,
    };
}

uint32_t VornMain::stopPreview()
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    if (refuseInCallback(log))
        return VORN_RET_INVALID;
    const std::lock_guard lock{mOperationMutex};
    if (vornMainGetState() == VORN_MAIN_NONE && mPreviewMode == PreviewMode::None) {
        VORN_LOGD(log, "-");
        return VORN_RET_OK;
    }

    // A capture may have stopped this preview's driver already; it is asked only once. Without a
    // preview the driver is idle, and answers at once.
    uint32_t error = VORN_RET_OK;
    if (isInitialised() && mPreviewMode == PreviewMode::Streaming)
        error = stopDriver();
    else if (isInitialised() && mPreviewMode == PreviewMode::None)
        error = m_pVornPhalObj->vornPhalPreviewStop();
    if (const auto manager = vorn::pipeManager())
        manager->afterPreviewStop();
    if (error != VORN_RET_OK)
        VORN_LOGE(log, "stopPreview Fail(err=0x%x)", error);
    {
        const std::lock_guard bufferLock{mBufferMutex};
        releasePreviewBuffers();
    }
    mPreviewMode = PreviewMode::None;
    vornMainSetState(VORN_MAIN_IDLE);
    VORN_LOGD(log, "-");
    return error == VORN_RET_OK ? VORN_RET_OK : VORN_RET_FAIL;
}

} // namespace NSVORN
