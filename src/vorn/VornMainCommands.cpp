// The command decoder, and the small operations that only store or report a word.
#include "vorn/VornMain.h"

#include "vorn/CommandLayout.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace NSVORN {
namespace {

constexpr uint32_t kCaptureTypes[] = {VORN_CAP_PURE_RAW8, VORN_CAP_PURE_RAW10, VORN_CAP_PROC_RAW8,
                                      VORN_CAP_PROC_RAW10, VORN_CAP_FORMAT_64};

/// Tools number some sensors differently from the platform.
constexpr struct {
    uint32_t fromTool;
    uint32_t device;
} kDeviceTranslations[] = {{8, 4}, {16, 8}, {32, 16}, {64, 64}};

// The caller's buffers are bytes, and may lie at any address.
template <typename T>
T load(const uint8_t* buffer)
{
    T value;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

void store(uint8_t* buffer, uint32_t value)
{
    std::memcpy(buffer, &value, sizeof value);
}

int32_t translateDevice(uint8_t* input)
{
    const auto requested = load<uint32_t>(input);
    for (const auto& [fromTool, device] : kDeviceTranslations) {
        if (fromTool == requested)
            store(input, device);
    }
    return load<int32_t>(input);
}

eVORN_OPERA_MODE knownOperationMode(uint32_t value)
{
    return value <= VORN_OPERA_MODE_2 ? eVORN_OPERA_MODE{value} : VORN_OPERA_MODE_0;
}

uint32_t report(const vorn::Log& log, const char* command, uint32_t result)
{
    if (result != VORN_RET_OK)
        VORN_LOGE(log, "%s fail(0x%x)", command, result);
    return result;
}

uint32_t answer(const vorn::Log& log, const char* command, uint8_t* output, uint32_t value)
{
    store(output, value);
    VORN_LOGD(log, "%s(%u)", command, value);
    return VORN_RET_OK;
}

void logCaptureInput(const vorn::Log& log, const VORN_CAPTURE_PARAM& input)
{
    VORN_LOGD(log, "VORN_CMD_CAPTURE");
    VORN_LOGD(log, "Capture Mode:%d", input.mode);
    VORN_LOGD(log, "Operation Mode:%d", input.operationMode);
    VORN_LOGD(log, "Format:%d", input.format);
    VORN_LOGD(log, "Width:%d", input.width);
    VORN_LOGD(log, "Height:%d", input.height);
    VORN_LOGD(log, "CB:%p", reinterpret_cast<void*>(input.callback));
    VORN_LOGD(log, "cap cnt:%d", input.count);
    VORN_LOGD(log, "isSave:%d", input.isSave);
    VORN_LOGD(log, "MFLL_En:%d", input.mfllEnable);
    VORN_LOGD(log, "mHDR_En:%d", input.hdrEnable);
    VORN_LOGD(log, "eMultiNR:%d", input.multiNR);
}

} // namespace

uint32_t VornMain::sendcommand(uint32_t code, uint8_t* pInBuf, uint32_t inLen, uint8_t* pOutBuf,
                               uint32_t outLen, uint32_t*)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "cmd(0x%x)", code);
    if (auto result = vorn::checkCommandBuffers(log, code, {pInBuf, inLen}, {pOutBuf, outLen});
        result != VORN_RET_OK)
        return result;

    switch (code) {
    case VORN_CMD_PREVIEW_START:
        return report(log, "VORN_CMD_PREVIEW_START",
                      commandPreviewStart(log, load<VORN_PRV_START_PARAM>(pInBuf)));
    case VORN_CMD_PREVIEW_STOP:
        VORN_LOGD(log, "VORN_CMD_PREVIEW_STOP");
        return report(log, "VORN_CMD_PREVIEW_STOP", stopPreview());
    case VORN_CMD_CAPTURE:
        return report(log, "VORN_CMD_CAPTURE",
                      commandCapture(log, load<VORN_CAPTURE_PARAM>(pInBuf)));
    case VORN_CMD_QV:
        VORN_LOGD(log, "no need to call QV command right now");
        return VORN_RET_OK;
    case VORN_CMD_RESET_LAYER_BUFFER:
        VORN_LOGD(log, "VORN_CMD_RESET_LAYER_BUFFER");
        return m_pVornSurfaceViewObj ? m_pVornSurfaceViewObj->resetLayer(0) : VORN_RET_NULL;
    case VORN_CMD_SET_SRC_DEV:
        return report(log, "VORN_CMD_SET_SRC_DEV", setSrcDev(translateDevice(pInBuf)));
    case VORN_CMD_SET_OPERATION_MODE:
        return report(log, "VORN_CMD_SET_OPERATION_MODE",
                      setOperMode(knownOperationMode(load<uint32_t>(pInBuf))));
    case VORN_CMD_SET_SHUTTER_TIME:
        return report(log, "VORN_CMD_SET_SHUTTER_TIME", setShutterTime(load<uint32_t>(pInBuf)));
    case VORN_CMD_GET_SHUTTER_TIME:
        return answer(log, "VORN_CMD_GET_SHUTTER_TIME", pOutBuf, mShutterTime);
    case VORN_CMD_GET_CHECKSUM:
        return answer(log, "VORN_CMD_GET_CHECKSUM", pOutBuf, mChecksum);
    case VORN_CMD_GET_AF_INFO:
        mAFInfo = m_pVornPhalObj ? m_pVornPhalObj->vornPhalGetAFInfo() : 0;
        return answer(log, "VORN_CMD_GET_AF_INFO", pOutBuf, mAFInfo);
    case VORN_CMD_GET_SENSOR_MODE_NUM:
        return answer(log, "VORN_CMD_GET_SENSOR_MODE_NUM", pOutBuf, mSensorModeNum);
    default:
        return VORN_RET_OK;
    }
}

uint32_t VornMain::commandPreviewStart(const Log& log, const VORN_PRV_START_PARAM& input)
{
    VORN_LOGD(log, "VORN_CMD_PREVIEW_START");
    VORN_LOGD(log, "Preview Width:%d", input.width);
    VORN_LOGD(log, "Preview Height:%d", input.height);
    VORN_LOGD(log, "Preview HDREn:%d", input.hdrEnable);
    VORN_LOGD(log, "Preview OP Type:%d", input.opType);

    // Held from here on, so that the start runs with its own options and not another thread's.
    const std::lock_guard lock{mOperationMutex};
    mHDR_En = input.hdrEnable;
    mPrvSensorOpt = input.sensorOpt;
    mPrvOpType = input.opType != 0 ? 1 : 0;
    return startPreview(input.callback);
}

uint32_t VornMain::commandCapture(const Log& log, const VORN_CAPTURE_PARAM& input)
{
    logCaptureInput(log, input);
    mOperMode = eVORN_OPERA_MODE{input.operationMode};
    mCapCmdFlag = 1;
    MFLL_En = input.mfllEnable;
    eMultiNR = input.multiNR;
    mHDR_En = input.hdrEnable;

    if (std::count(std::begin(kCaptureTypes), std::end(kCaptureTypes), input.format) == 0) {
        VORN_LOGE(log, "No Support Format");
        return VORN_RET_FAIL;
    }

    // A redundant start overwrites mPrvOpType, so a running preview goes by its own mode.
    const PreviewMode mode = mPreviewMode;
    const bool dryRun = mode == PreviewMode::None ? mPrvOpType != 0 : mode == PreviewMode::DryRun;
    const auto capture = dryRun ? &VornBase::takePicture : &VornBase::GetPureRaw;
    return (this->*capture)(input.mode, input.format, input.callback, input.width, input.height,
                            input.count, input.isSave);
}

uint32_t VornMain::setOperMode(eVORN_OPERA_MODE mode)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "eOperMode(%d)", mode);
    mOperMode = mode;
    return VORN_RET_OK;
}

uint32_t VornMain::setShutterTime(uint32_t time)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "time(%u)", time);
    mShutterTime = time;
    return VORN_RET_OK;
}

uint32_t VornMain::getFrameCnt(uint32_t& count)
{
    count = mFrameCnt;
    return VORN_RET_OK;
}

} // namespace NSVORN
