// The controller's construction, initialisation and shut-down.
#include "vorn/VornMain.h"

#include "base/Properties.h"
#include "vorn/FrontEnd.h"

#include <utility>

namespace NSVORN {

constinit std::atomic<uint32_t> g_vornMainDebug = 0;

namespace {

constexpr uint32_t kFrontDevice = 2;

uint32_t previewRotation(uint32_t panel, uint32_t sensor, uint32_t device)
{
    // The front sensor's picture is mirrored, which on a sideways panel also stands it on its head.
    const bool upsideDown = device == kFrontDevice && (panel == 90 || panel == 270);
    return (panel + sensor + (upsideDown ? 180 : 0)) % 360;
}

uint32_t centredStart(uint32_t room, uint32_t length)
{
    return room > length ? (room - length) / 2 : 0;
}

} // namespace

VornMain::VornMain(_VORN_BYPASS_FLAG flag)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");

    m_pVornSurfaceViewObj.reset(
        VornSurfaceView::createInstance(flag & VORN_BYPASS_DISPLAY ? 1 : 0));
    if (!m_pVornSurfaceViewObj)
        VORN_LOGE(log, "Can not create surface view obj");
    m_pVornPhalObj.reset(NSVornPhal::VornPhalBase::createInstance(0));
    if (!m_pVornPhalObj)
        VORN_LOGE(log, "Can not create VornPhal obj");
    m_pVornUtilityObj.reset(VornUtility::createInstance());
    if (!m_pVornUtilityObj)
        VORN_LOGE(log, "Can not create VornUtility obj");

    VORN_LOGD(log, "-");
}

VornMain::~VornMain()
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    if (isInitialised())
        VornMain::uninit();
    m_pVornSurfaceViewObj.reset();
    m_pVornPhalObj.reset();
    m_pVornUtilityObj.reset();
    vorn::leaveFrontEnd(this);
    VORN_LOGD(log, "-");
}

uint32_t VornMain::init()
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    const std::lock_guard lock{mOperationMutex};
    if (isInitialised()) {
        VORN_LOGE(log, "VORN device already initialized");
        return VORN_RET_INVALID;
    }

    forceState(VORN_MAIN_INIT);
    if (const uint32_t result = openDevices(log); result != VORN_RET_OK) {
        closeDevices(log);
        // Let the caller choose another sensor and try again, unless uninit() has ruled that out.
        if (m_pVornUtilityObj)
            mSensorCreated = 0;
        forceState(VORN_MAIN_NONE);
        VORN_LOGD(log, "Fail X");
        return result;
    }

    g_vornMainDebug = vorn::readProperty(vorn::kDebugProperty);
    VORN_LOGD(log, "g_vornMainDebug(%d)", g_vornMainDebug.load());
    vornMainSetState(VORN_MAIN_IDLE);
    VORN_LOGD(log, "-");
    return VORN_RET_OK;
}

uint32_t VornMain::openDevices(const Log& log)
{
    const char* missing = !m_pVornSurfaceViewObj ? "SurfaceView"
                          : !m_pVornPhalObj      ? "VornPhal"
                          : !m_pVornUtilityObj   ? "VornUtilityObj"
                                                 : nullptr;
    if (missing) {
        VORN_LOGE(log, "Null %s Obj", missing);
        return VORN_RET_NULL;
    }

    const std::lock_guard lock{mBufferMutex};
    if (m_pVornUtilityObj->init() == 0) {
        VORN_LOGE(log, "m_pVornUtilityObj->init() error");
        return VORN_RET_NULL;
    }
    if (const uint32_t result = m_pVornSurfaceViewObj->init(); result != VORN_RET_OK) {
        VORN_LOGE(log, "Faile to init surfaceview err(0x%x)", result);
        return result;
    }
    if (const uint32_t result = openSensorAndPlaceWindow(log); result != VORN_RET_OK)
        return result;
    if (const uint32_t result = m_pVornPhalObj->vornPhalInit(); result != VORN_RET_OK) {
        VORN_LOGE(log, "vornPhalInit Fail(0x%x)", result);
        return result;
    }
    return VORN_RET_OK;
}

uint32_t VornMain::openSensorAndPlaceWindow(const Log& log)
{
    uint32_t width = 0;
    uint32_t height = 0;
    m_pVornSurfaceViewObj->getSurfaceInfo(width, height, mLCMOrientation);
    VORN_LOGD(log, "width(%u),height(%u),mLCMOrientation(%u)", width, height, mLCMOrientation);

    if (const uint32_t error = sensorInit(); error != VORN_RET_OK) {
        VORN_LOGE(log, "Sensor setting Fail. err(0x%x)", error);
        return VORN_RET_FAIL;
    }
    if (const uint32_t error = getSensorInfo(); error != VORN_RET_OK) {
        VORN_LOGE(log, "getSensorInfo error(0x%x)", error);
        return VORN_RET_FAIL;
    }

    mOrientation = previewRotation(mLCMOrientation, mSensorOrientation, mSensorDev);
    calcPreviewWin(width, height, mPrvStartX, mPrvStartY, mPrvWidth, mPrvHeight);
    VORN_LOGD(log, "mOrientation(%u), mSensorOrientation(%u)", mOrientation, mSensorOrientation);
    VORN_LOGD(log, "prvStartX(%u), prvStartY(%u)", mPrvStartX, mPrvStartY);
    VORN_LOGD(log, "prvWidth(%u), prvHeight(%u)", mPrvWidth, mPrvHeight);
    return VORN_RET_OK;
}

uint32_t VornMain::calcPreviewWin(uint32_t panelWidth, uint32_t panelHeight, uint32_t& startX,
                                  uint32_t& startY, uint32_t& width, uint32_t& height)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");

    // Fit 4:3 as the sensor sees the panel, then turn the result back.
    if (isRotated())
        std::swap(panelWidth, panelHeight);
    const uint32_t unit = panelWidth > panelHeight ? panelHeight / 3 : panelWidth / 4;
    width = unit * 4;
    height = unit * 3;
    m_pVornUtilityObj->queryPrvSize(width, height);
    startX = centredStart(panelWidth, width);
    startY = centredStart(panelHeight, height);
    if (isRotated()) {
        std::swap(startX, startY);
        std::swap(width, height);
    }

    VORN_LOGD(log, "-");
    return VORN_RET_OK;
}

uint32_t VornMain::uninit()
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    if (refuseInCallback(log))
        return VORN_RET_INVALID;
    const std::lock_guard lock{mOperationMutex};

    // This class's own stop: uninit() also runs from the destructor, where no override can be
    // reached, and a shut-down should not depend on where it runs.
    if (mPreviewMode != PreviewMode::None)
        VornMain::stopPreview();
    // The switch is shared, and a controller that is not running may have a successor that is.
    if (isInitialised())
        g_vornMainDebug = 0;

    forceState(VORN_MAIN_UNINIT);
    closeDevices(log);
    {
        const std::lock_guard bufferLock{mBufferMutex};
        m_pVornUtilityObj.reset();
    }
    forceState(VORN_MAIN_NONE);
    VORN_LOGD(log, "-");
    return VORN_RET_OK;
}

// Undoes openDevices(), however far that got. No preview is running.
void VornMain::closeDevices(const Log& log)
{
    if (const uint32_t result = m_pVornPhalObj ? m_pVornPhalObj->vornPhalUninit() : VORN_RET_OK)
        VORN_LOGE(log, "Faile to uninit vornPhalUninit(0x%x)", result);
    // The display reads from the surface buffers, so it goes before them.
    if (const uint32_t result =
            m_pVornSurfaceViewObj ? m_pVornSurfaceViewObj->uninit() : VORN_RET_OK)
        VORN_LOGE(log, "Faile to uninit surfaceview(0x%x)", result);
    if (m_pSensorHalObj) {
        powerSensorOff();
        std::exchange(m_pSensorHalObj, nullptr)->releaseSensor(mSensorUser);
    }

    const std::lock_guard lock{mBufferMutex};
    releaseCaptureBuffers();
    releaseBuffers(mSurfaceIMemInfo);
    if (m_pVornUtilityObj && m_pVornUtilityObj->uninit() == 0)
        VORN_LOGE(log, "Faile to uninit");
}

} // namespace NSVORN
