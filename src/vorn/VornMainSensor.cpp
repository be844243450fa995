// Choosing and opening the sensor, and what follows from its static data.
#include "vorn/VornMain.h"

#include <vorn/VornImageFormat.h>

#include <iterator>

namespace NSVORN {

constinit std::atomic<uint32_t> VornMain::mSensorDev = 0;
static_assert(sizeof(VornMain::mSensorDev) == sizeof(uint32_t), "tools read it as a plain word");

namespace {

struct SensorDevice {
    uint32_t bit;
    uint32_t verticalFlip;
    uint32_t horizontalFlip;
    uint32_t pipeIndex;
    const char* label; ///< For the preview's debug lines; null leaves them out.
};

constexpr uint32_t kMainDevice = 1;
constexpr SensorDevice kDevices[] = {
    {1, 0, 0, 0, "main/atv"}, {2, 0, 1, 1, "main2/sub"},  {4, 0, 0, 2, "main2/sub"},
    {8, 0, 1, 0, nullptr},    {16, 0, 0, 0, "main2/sub"}, {64, 0, 0, 0, "main2/sub"},
};

const SensorDevice* findDevice(uint32_t bit)
{
    for (const SensorDevice& device : kDevices) {
        if (device.bit == bit)
            return &device;
    }
    return nullptr;
}

constexpr const char* kScenarioLabels[NSCam::kScenarioCount] = {
    "preview size ", "full size    ", "video size   ", "video1 size  ", "video2 size  ",
    "video3 size  ", "video4 size  ", "video5 size  ", "video6 size  ", "video7 size  ",
};

constexpr uint32_t kBitDepthCount = 4;

constexpr uint32_t kFirstYuvOrder = 4;
constexpr uint32_t kYuvFormats[] = {IMG_FMT_YUV422I_2001, IMG_FMT_YUV422I_2002, IMG_FMT_YUY2,
                                    IMG_FMT_YUV422I_2000};

} // namespace

uint32_t VornMain::sensorInit()
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    NSCam::IHalSensorList& list = *NSCam::IHalSensorList::get();
    list.scanSensors();
    const uint32_t count = list.getSensorCount();
    listSensors(log, list, count);

    if (mSensorDev == 0)
        mSensorDev = kMainDevice;
    if (count == 0 && (mSensorDev & mSupportedSensorDev) == 0) {
        VORN_LOGE(log, "sensor not found");
        return VORN_RET_NO_SENSOR;
    }
    setSrcDev(static_cast<int32_t>(mSensorDev));
    VORN_LOGD(log, "mSensorDev   = %d", mSensorDev.load());
    VORN_LOGD(log, "mSensorVFlip = %d", mSensorVFlip);
    VORN_LOGD(log, "mSensorHFlip = %d", mSensorHFlip.load());

    if (const uint32_t result = openSensor(log, list, count); result != VORN_RET_OK)
        return result;
    VORN_LOGD(log, "-");
    return VORN_RET_OK;
}

void VornMain::listSensors(const Log& log, NSCam::IHalSensorList& list, uint32_t count)
{
    VORN_LOGD(log, "sensorNum:%d", count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t device = list.getSensorDevIdx(i);
        VORN_LOGD(log, "name:%s type:%d", list.getSensorName(i), list.getSensorType(i));
        VORN_LOGD(log, "index:%d, SensorDevIdx:%d", i, device);
        mSupportedSensorDev |= device;
    }

    list.getSensorStaticData(kMainDevice, mSensorStaticData.data());
    const NSCam::SensorScenario& preview = mSensorStaticData[0].scenario(NSCam::kScenarioPreview);
    VORN_LOGD(log, "Main preview width = %d, height = %d\n", preview.width, preview.height);
    VORN_LOGD(log, "mSupportedSensorDev:0x%x", mSupportedSensorDev);
}

uint32_t VornMain::openSensor(const Log& log, NSCam::IHalSensorList& list, uint32_t count)
{
    mSensorIndex = kNoSensorIndex;
    for (uint32_t i = 0; i < count && mSensorIndex == kNoSensorIndex; ++i) {
        if (list.getSensorDevIdx(i) == mSensorDev)
            mSensorIndex = mSensorListIndex = i;
    }
    VORN_LOGD(log, "mSensorIndex = %d", mSensorListIndex);
    if (mSensorIndex == kNoSensorIndex) {
        VORN_LOGE(log, "Sensor Not found");
        return VORN_RET_NO_SENSOR;
    }

    m_pSensorHalObj = list.createSensor(mSensorUser, 1, &mSensorIndex);
    if (!m_pSensorHalObj) {
        VORN_LOGE(log, "m_pSensorHalObj is NULL");
        return VORN_RET_NULL;
    }
    mSensorCreated = 1;
    list.getSensorStaticData(mSensorDev, mSensorStaticData.data());
    mSensorModeNum = mSensorStaticData[0].modeCount;
    return VORN_RET_OK;
}

uint32_t VornMain::getSensorInfo()
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    if (!m_pSensorHalObj) {
        VORN_LOGE(log, "m_pSensorHalObj is NULL");
        return VORN_RET_NULL;
    }

    NSCam::SensorStaticData& data = mSensorStaticData[0];
    for (uint32_t k = 0; k < NSCam::kScenarioCount; ++k) {
        mScenarioWidth[k] = data.scenario(k).width;
        mScenarioHeight[k] = data.scenario(k).height;
    }
    mSensorType = data.sensorType;
    mSensorOrientation = data.orientation;
    mRawBitDepth = data.rawBitDepth;
    mColorOrder = data.colorOrder;
    mDelayFrame = 0;

    logSensorInfo(log);
    VORN_LOGD(log, "-");
    return VORN_RET_OK;
}

void VornMain::logSensorInfo(const Log& log) const
{
    VORN_LOGD(log, "mSensorDev(%d)", mSensorDev.load());
    VORN_LOGD(log, "1-RAW,2-YUV(%d)", mSensorType);
    for (uint32_t k = 0; k < NSCam::kScenarioCount; ++k)
        VORN_LOGD(log, "%s: w(%u),h(%u)", kScenarioLabels[k], mScenarioWidth[k],
                  mScenarioHeight[k]);
    VORN_LOGD(log, "bit depth(%u)", mRawBitDepth);
    VORN_LOGD(log, "isPacked(%u)", 0u);
    VORN_LOGD(log, "color order(%u)", mColorOrder);
    VORN_LOGD(log, "Delay frame(0x%x)", mDelayFrame);
}

uint32_t VornMain::setSrcDev(int32_t device)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "srcDev(%d)", device);
    const std::lock_guard lock{mOperationMutex};

    uint32_t result = VORN_RET_OK;
    if (const SensorDevice* known = findDevice(device)) {
        mSensorDev = known->bit;
        mSensorVFlip = known->verticalFlip;
        mSensorHFlip = known->horizontalFlip;
    } else {
        VORN_LOGE(log, "wrong mSensorDev = %d", device);
        result = VORN_RET_NO_SENSOR;
    }

    if (const uint32_t error = mSensorCreated == 1 ? getSensorInfo() : VORN_RET_OK) {
        VORN_LOGE(log, "getSensorInfo error(0x%x)", error);
        result = VORN_RET_FAIL;
    }
    VORN_LOGD(log, "-");
    return result;
}

void VornMain::powerSensorOff()
{
    m_pSensorHalObj->sensorPowerOff(mSensorUser, 1, &mSensorIndex);
    mSensorPowered = false;
}

uint32_t VornMain::pipeSensorIndex()
{
    const SensorDevice* device = findDevice(mSensorDev);
    return device ? device->pipeIndex : 0;
}

const char* VornMain::sensorDeviceLabel()
{
    const SensorDevice* device = findDevice(mSensorDev);
    return device ? device->label : nullptr;
}

uint32_t VornMain::knownScenario(uint32_t scenario)
{
    return scenario < NSCam::kScenarioCount ? scenario : NSCam::kScenarioFullSize;
}

void VornMain::setDimension(uint32_t scenario, uint32_t& width, uint32_t& height)
{
    width = mScenarioWidth[knownScenario(scenario)];
    height = mScenarioHeight[knownScenario(scenario)];
}

uint32_t VornMain::sensorFormatSetting(uint32_t scenario, uint32_t& fullG, uint32_t& format,
                                       uint32_t& size, uint32_t* strides)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    if (mSensorType == NSCam::SENSOR_TYPE_RAW)
        return rawOutputFormat(log, scenario, fullG != 0, format, size, strides);
    if (mSensorType == NSCam::SENSOR_TYPE_YUV)
        return yuvOutputFormat(log, scenario, format, size, strides);
    VORN_LOGD(log, "sensor type not yet");
    return VORN_RET_OK;
}

uint32_t VornMain::rawFormat(const Log& log, uint32_t eightBitFormat) const
{
    if (mRawBitDepth < kBitDepthCount)
        return eightBitFormat + mRawBitDepth;
    VORN_LOGE(log, "unknown raw image bit depth(%u)", mRawBitDepth);
    return 0;
}

uint32_t VornMain::rawStride(const Log& log, uint32_t format, uint32_t width, uint32_t& stride)
{
    if (m_pVornUtilityObj->queryImageStride(format, width, 0, &stride) == VORN_RET_OK)
        return VORN_RET_OK;
    VORN_LOGE(log, "RAW - queryImageStride fail(0) : %d", stride);
    return VORN_RET_FAIL;
}

uint32_t VornMain::rawOutputFormat(const Log& log, uint32_t scenario, bool fullG, uint32_t& format,
                                   uint32_t& size, uint32_t* strides)
{
    uint32_t width = 0;
    uint32_t height = 0;
    setDimension(scenario, width, height);
    const uint32_t code = rawFormat(log, fullG ? IMG_FMT_FULLG_RAW8 : IMG_FMT_RAW8);

    uint32_t stride = width;
    if (fullG) {
        if (code == 0)
            return VORN_RET_INVALID;
        uint32_t pixelByte = 0;
        if (m_pVornUtilityObj->queryRAWImgFullGInfo(code, width, stride, pixelByte) !=
            VORN_RET_OK) {
            VORN_LOGE(log, "queryRAWImgFullGInfo fail");
            return VORN_RET_FAIL;
        }
        constexpr uint32_t kFullGBitsPerPixel = 15;
        size = height * stride * kFullGBitsPerPixel / 8;
        VORN_LOGD(log, "RAW : imgSize(%u),imgFormat(0x%x)", size, code);
    } else {
        if (const uint32_t result = rawStride(log, code, width, stride); result != VORN_RET_OK)
            return result;
        size = stride * height;
        VORN_LOGD(log, "RAW : imgSize(%d) imgFormat(0x%x) stride_byte(%d)", size, code, stride);
    }

    format = code;
    if (strides) {
        strides[0] = stride;
        strides[1] = strides[2] = 0;
        VORN_LOGD(log, "RAW : imgStride[0](%u)", stride);
    }
    return VORN_RET_OK;
}

uint32_t VornMain::yuvOutputFormat(const Log& log, uint32_t scenario, uint32_t& format,
                                   uint32_t& size, uint32_t* strides)
{
    if (mColorOrder - kFirstYuvOrder >= std::size(kYuvFormats)) {
        VORN_LOGE(log, "unknown YUV type(0x%x)", mColorOrder);
        return VORN_RET_INVALID;
    }
    const uint32_t code = kYuvFormats[mColorOrder - kFirstYuvOrder];

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytes = 0;
    setDimension(scenario, width, height);
    if (m_pVornUtilityObj->queryImageSize(code, width, height, bytes) != VORN_RET_OK) {
        VORN_LOGE(log, "YUV - queryImageSize fail");
        return VORN_RET_FAIL;
    }

    if (strides) {
        for (uint32_t plane = 0; plane < NSVornPhal::kPlaneCount; ++plane) {
            if (m_pVornUtilityObj->queryImageStride(code, width, plane, &strides[plane])) {
                VORN_LOGE(log, "YUV - queryImageStride fail(%u) : %d", plane, strides[plane]);
                return VORN_RET_FAIL;
            }
        }
        VORN_LOGD(log, "YUV - imgStride[0](%u),imgStride[1](%u),imgStride[2](%u)", strides[0],
                  strides[1], strides[2]);
    }
    size = bytes;
    format = code;
    VORN_LOGD(log, "YUV - imgSize(%u),imgFormat(0x%x)", size, format);
    return VORN_RET_OK;
}

} // namespace NSVORN
