// The controller. Its jobs each have a source file:
//   VornMainLifecycle.cpp  construction, init and shut-down
//   VornMainState.cpp      the state machine and admission
//   VornMainSensor.cpp     choosing the sensor, its sizes and its output format
//   VornMainCommands.cpp   the command decoder
//   VornMainBuffers.cpp    giving buffer records memory and taking it back
//   VornMainPreview.cpp    preview start and stop
//   VornMainCapture.cpp    the capture
//   VornMainCallbacks.cpp  the frame handlers
//   VornMainSaving.cpp     the quick view and the save operations
#pragma once

#include "base/Log.h"
#include "surfaceview/VornSurfaceView.h"
#include "vorn/VornPhalBase.h"

#include <platform/SensorHal.h>
#include <vorn/VornBase.h>
#include <vorn/VornCapture.h>
#include <vorn/VornUtility.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

namespace NSVORN {

/// The controller's debug switch, read from its property by init().
extern std::atomic<uint32_t> g_vornMainDebug;

class VornMain : public VornBase {
public:
    /// The selected device bit, 0 before the first choice. It outlasts every controller.
    static std::atomic<uint32_t> mSensorDev;

    explicit VornMain(_VORN_BYPASS_FLAG flag);
    ~VornMain() override;

    void destroyInstance() override {}
    uint32_t init() override;
    uint32_t uninit() override;
    uint32_t startPreview(VornCallback callback) override;
    uint32_t stopPreview() override;
    uint32_t takePicture(uint32_t mode, uint32_t type, VornCallback callback, uint32_t width,
                         uint32_t height, uint32_t count, int32_t isSave) override;
    uint32_t GetPureRaw(uint32_t mode, uint32_t type, VornCallback callback, uint32_t width,
                        uint32_t height, uint32_t count, int32_t isSave) override;
    uint32_t getFrameCnt(uint32_t& count) override;
    uint32_t setSrcDev(int32_t device) override;
    uint32_t quickViewImg(uint32_t fmt) override;
    uint32_t sendcommand(uint32_t code, uint8_t* pInBuf, uint32_t inLen, uint8_t* pOutBuf,
                         uint32_t outLen, uint32_t* pRealOutLen) override;
    uint32_t setOperMode(eVORN_OPERA_MODE mode) override;
    void vornMainSetState(vornMainState_e next) override;
    vornMainState_e vornMainGetState() override;
    uint32_t stateMgr(vornMainState_e next) override;
    uint32_t handlePreviewCB(void* param) override;
    uint32_t handleRAWCB(void* param) override;
    uint32_t handleJPEGCB(void* param) override;
    uint32_t handleQVCB(void* param) override;
    uint32_t handleCapCB(void* param) override;
    uint32_t saveJPEGImg(uint64_t address, uint32_t size) override;
    uint32_t saveRAWImg(int32_t scenario) override;
    uint32_t setShutterTime(uint32_t time) override;

    /// The driver's frame callback; `pCBInfo` points to a vornPhalCBInfo_s. Driver's thread.
    static void cameraCallback(void* pCBInfo);
    /// Routes a vornMainCBParam_s to the handler for its type.
    void dispatchCallback(void* param);

    // The steps below take no lock of their own, and are not for use after uninit().

    uint32_t sensorInit();
    uint32_t getSensorInfo();
    /// Centres the preview window on a panel of the given size.
    uint32_t calcPreviewWin(uint32_t panelWidth, uint32_t panelHeight, uint32_t& startX,
                            uint32_t& startY, uint32_t& width, uint32_t& height);
    /// Rounds `size` up and gives each record that much memory. A count of 0 means 1.
    uint32_t createMemBuf(uint32_t& size, uint32_t count, XMEM_BUF_INFO* buffers);
    /// Takes the memory back, but leaves the records as they are. A count of 0 means 1.
    uint32_t destroyMemBuf(uint32_t count, XMEM_BUF_INFO* buffers);
    /// The format, byte size and (unless null) three plane strides of a scenario's image.
    uint32_t sensorFormatSetting(uint32_t scenario, uint32_t& fullG, uint32_t& format,
                                 uint32_t& size, uint32_t* strides);
    void setDimension(uint32_t scenario, uint32_t& width, uint32_t& height);
    /// Builds no header and always returns 1.
    uint32_t makeExifHeader(uint32_t u4CamMode, uint8_t* puThumbBuf, uint32_t u4ThumbSize,
                            uint8_t* puExifBuf, uint32_t& headerSize, uint32_t, uint32_t);

private:
    using Log = vorn::Log;
    using FrameBuffers = std::array<XMEM_BUF_INFO, NSVornPhal::kFrameBufferCount>;
    using SurfaceBuffers = std::array<XMEM_BUF_INFO, 2>;
    struct PreviewPlan;
    enum class PreviewMode { None, Streaming, DryRun };

    struct DestroyDriver {
        void operator()(NSVornPhal::VornPhalBase* driver) const { driver->destroyInstance(); }
    };
    /// For the components whose destroyInstance() frees nothing.
    struct DestroyAndDelete {
        template <typename Component>
        void operator()(Component* component) const
        {
            component->destroyInstance();
            delete component;
        }
    };

    static constexpr const char* kTag = "VornMain";
    static constexpr uint32_t kNoSensorIndex = 255;

    // VornMainLifecycle.cpp
    bool isInitialised() const { return m_pSensorHalObj != nullptr; }
    uint32_t openDevices(const Log& log);
    uint32_t openSensorAndPlaceWindow(const Log& log);
    void closeDevices(const Log& log);
    bool isRotated() const { return mOrientation == 90 || mOrientation == 270; }

    // VornMainState.cpp
    void forceState(vornMainState_e state);
    /// Empty when the operation may go ahead, otherwise what it is to return.
    std::optional<uint32_t> refusalOf(const Log& log, vornMainState_e next);
    uint32_t admitDuringCapture(const Log& log, vornMainState_e next);
    /// True, with an error line, on the thread that is inside the capture callback.
    bool refuseInCallback(const Log& log) const;

    // VornMainSensor.cpp
    void listSensors(const Log& log, NSCam::IHalSensorList& list, uint32_t count);
    uint32_t openSensor(const Log& log, NSCam::IHalSensorList& list, uint32_t count);
    void logSensorInfo(const Log& log) const;
    void powerSensorOff();
    static uint32_t pipeSensorIndex();
    static const char* sensorDeviceLabel();
    static uint32_t knownScenario(uint32_t scenario);
    /// 0, with an error line, when the sensor's bit depth is not a known one.
    uint32_t rawFormat(const Log& log, uint32_t eightBitFormat) const;
    uint32_t rawStride(const Log& log, uint32_t format, uint32_t width, uint32_t& stride);
    uint32_t rawOutputFormat(const Log& log, uint32_t scenario, bool fullG, uint32_t& format,
                             uint32_t& size, uint32_t* strides);
    uint32_t yuvOutputFormat(const Log& log, uint32_t scenario, uint32_t& format, uint32_t& size,
                             uint32_t* strides);

    // VornMainCommands.cpp
    uint32_t commandPreviewStart(const Log& log, const VORN_PRV_START_PARAM& input);
    uint32_t commandCapture(const Log& log, const VORN_CAPTURE_PARAM& input);

    // VornMainBuffers.cpp; the caller holds mBufferMutex.
    /// Gives memory to the records, which have none. A size of 0 leaves them without.
    void allocateBuffers(std::span<XMEM_BUF_INFO> buffers, uint32_t size);
    /// Takes back what memory the records have, and makes them idle.
    void releaseBuffers(std::span<XMEM_BUF_INFO> buffers);
    void releaseBuffer(XMEM_BUF_INFO& buffer) { releaseBuffers({&buffer, 1}); }
    void releasePreviewBuffers();
    void releaseCaptureBuffers();
    static uint32_t requireMemory(const Log& log, const char* name, const XMEM_BUF_INFO& buffer);
    /// Copies as much as fits; VORN_RET_NO_MEMORY, with an error line, unless that is all of it.
    static uint32_t copyImage(const Log& log, const char* name, const XMEM_BUF_INFO& buffer,
                              uint64_t image, uint32_t size);

    // VornMainPreview.cpp
    uint32_t launchPreview(const Log& log, PreviewPlan& plan);
    void abandonPreview(bool sensorWasPowered, bool hadSurfaceBuffers);
    uint32_t wakeSensor(const Log& log);
    uint32_t planSizes(const Log& log, PreviewPlan& plan);
    uint32_t planStreams(const Log& log, PreviewPlan& plan);
    uint32_t allocatePreviewBuffers(const Log& log, const PreviewPlan& plan);
    uint32_t clearPreviewBuffers(const Log& log);
    void logPreviewBuffers(const Log& log) const;
    void logSensorTiming(const Log& log);
    void fillPreviewParameters(const PreviewPlan& plan);
    /// Asks the driver to stop this preview, or gives the answer that it gave when first asked.
    uint32_t stopDriver()
    {
        if (!mDriverStop)
            mDriverStop = m_pVornPhalObj->vornPhalPreviewStop();
        return *mDriverStop;
    }

    // VornMainCapture.cpp
    uint32_t takeLastFrame(const Log& log);
    uint32_t awaitCaptureFrame(const Log& log);
    uint32_t copyLastFrame(const Log& log);
    uint32_t handOverCapture(const Log& log, uint32_t mode, uint32_t type, VornCallback callback);
    uint32_t describeRawImage(const Log& log, uint32_t mode, RAWImg& image);
    YUVImg describeYuvImage(const Log& log, uint32_t mode);
    uint32_t dumpCapture(const Log& log, const VornCaptureRecord& record);
    uint32_t endCapture(const Log& log);
    void logCaptureRequest(const Log& log, uint32_t mode) const;

    // VornMainCallbacks.cpp; all but the first need mBufferMutex held.
    uint32_t handleKeptImage(const Log& log, const void* param, const char* label, const char* name,
                             XMEM_BUF_INFO& buffer);
    uint32_t describeToSurface(const Log& log, uint32_t width, uint32_t height);
    uint32_t refreshSurface(const Log& log);
    void logPreviewFrame(const Log& log, const vornMainCBParam_s& frame) const;
    void dumpPreviewFrame(const Log& log, const vornMainCBParam_s& frame) const;
    uint32_t stageDryRunFrame(const Log& log, const vornMainCBParam_s& frame);
    bool createKeptBuffer(const Log& log, const char* name, XMEM_BUF_INFO& buffer, uint32_t size);
    void prepareExifHeader(const Log& log);

    // VornMainSaving.cpp
    /// Where a quick-view dump's line goes: before its file's close for the raw image, after the
    /// close for the processed one.
    enum class SaveLine { BeforeClose, AfterClose };
    uint32_t showQuickView(const Log& log, const XMEM_BUF_INFO& processed);
    void dumpQuickView(const Log& log, const char* fileName, const XMEM_BUF_INFO& buffer,
                       SaveLine saveLine) const;

    // The locks, in the order in which they may be taken.
    //
    // mOperationMutex makes the caller's operations happen one at a time, and guards the plain
    // members. It is recursive because they call one another through the virtual interface. The
    // driver's thread never takes it, so a stop can wait for that thread while holding it.
    std::recursive_mutex mOperationMutex;
    // mBufferMutex guards what the frame handlers touch as well: the buffer records, mSurfaceIndex,
    // mJpgCapacity and the utility's life. It is never held while waiting for the driver, nor
    // during the caller's callback.
    std::mutex mBufferMutex;

    std::unique_ptr<NSVornPhal::VornPhalBase, DestroyDriver> m_pVornPhalObj;
    std::unique_ptr<VornUtility, DestroyAndDelete> m_pVornUtilityObj; ///< Dropped by uninit().
    std::mutex mStateMutex;                                           ///< Guards mState alone.
    vornMainState_e mState = VORN_MAIN_NONE;
    std::atomic<eVORN_OPERA_MODE> mOperMode = VORN_OPERA_MODE_0;

    NSVornPhal::vornPhalPrvParam_s mVornPhalPrvParam;
    std::atomic<uint32_t> mFrameCnt = 0;
    uint32_t mPrvWidth = 320; ///< The window, in panel coordinates.
    uint32_t mPrvHeight = 240;
    uint32_t mPrvStartX = 0;
    uint32_t mPrvStartY = 0;
    uint32_t mOrientation = 0;
    /// 1 when the last start command asked for a dry run, even if that start was redundant.
    std::atomic<uint32_t> mPrvOpType = 0;
    uint16_t mPrvSensorOpt = 0;

    uint32_t mCapWidth = 0; ///< Never set, like mCapHeight, mQvWidth and mQvHeight.
    uint32_t mCapHeight = 0;
    uint32_t mCapType = 0; ///< The last capture's type, by which saveRAWImg() names its file.
    uint32_t mQvWidth = 0;
    uint32_t mQvHeight = 0;
    std::atomic<uint32_t> mCapCmdFlag = 0; ///< 1 from the first capture command on.
    std::atomic<uint32_t> MFLL_En = 0;
    std::atomic<uint16_t> mHDR_En = 0;
    std::atomic<uint32_t> eMultiNR = 0;

    FrameBuffers mPrvIMemInfo; ///< The raw frames.
    FrameBuffers mDispIMemInfo;
    FrameBuffers mPrvIMemInfoRRZO;
    XMEM_BUF_INFO mCapIMemInfo;
    XMEM_BUF_INFO mRawIMemInfo;
    XMEM_BUF_INFO mJpgIMemInfo;
    XMEM_BUF_INFO mQvIMemInfo;

    std::unique_ptr<VornSurfaceView, DestroyAndDelete> m_pVornSurfaceViewObj;
    SurfaceBuffers mSurfaceIMemInfo;
    uint32_t mLCMOrientation = 0;
    uint32_t mSurfaceIndex = 0; ///< The surface buffer that the next frame fills.

    std::array<NSCam::SensorStaticData, 3> mSensorStaticData{}; ///< Only the first is read.
    uint32_t mSensorIndex = kNoSensorIndex;
    NSCam::IHalSensor* m_pSensorHalObj = nullptr;
    const char* mSensorUser = "VORN";
    uint32_t mSensorCreated = 0;
    uint32_t mDelayFrame = 0;
    uint32_t mSupportedSensorDev = 0;
    uint32_t mSensorType = 0;
    uint32_t mSensorOrientation = 0;
    uint32_t mSensorVFlip = 0;
    std::atomic<uint32_t> mSensorHFlip = 0;
    uint32_t mSensorListIndex = 0;
    std::array<uint16_t, NSCam::kScenarioCount> mScenarioWidth{};
    std::array<uint16_t, NSCam::kScenarioCount> mScenarioHeight{};
    uint32_t mRawBitDepth = 0; ///< 0 to 3 for 8, 10, 12 and 14 bits.
    uint32_t mColorOrder = 0;

    // The get-commands answer from these without waiting for an operation.
    std::atomic<uint32_t> mShutterTime = 0;
    std::atomic<uint32_t> mChecksum = 0;
    std::atomic<uint32_t> mAFInfo = 0;
    std::atomic<uint32_t> mSensorModeNum = 0;

    std::atomic<uint64_t> mLastRawAddr = 0; ///< The running preview's latest frame, or 0.
    uint32_t mImgoStride = 0;

    /// The mode in which the running preview was admitted.
    std::atomic<PreviewMode> mPreviewMode = PreviewMode::None;
    /// What the driver answered when this preview's driver was asked to stop: by the capture or
    /// by stopPreview(), whichever came first. Forgotten when a preview is admitted.
    std::optional<uint32_t> mDriverStop;
    std::atomic<std::thread::id> mCallbackThread{}; ///< Who is inside the capture callback.
    bool mSensorPowered = false;
    uint32_t mJpgCapacity = 0; ///< mJpgIMemInfo.size can shrink to the size of its image.
};

} // namespace NSVORN
