// The pipeline driver, as the controller sees it.
#pragma once

#include <platform/PipeManager.h>
#include <platform/SensorHal.h>
#include <vorn/VornBase.h>
#include <vorn/VornMemory.h>

#include <array>
#include <cstdint>
#include <vector>

namespace NSVornPhal {

/// Frame requests in the ring, and buffers in each of a preview's sets.
inline constexpr uint32_t kFrameBufferCount = 3;

enum vornPhalState_enum : uint32_t {
    VORN_PHAL_NONE = 0x0000,
    VORN_PHAL_INIT = 0x0001,
    VORN_PHAL_IDLE = 0x0002,
    VORN_PHAL_PREVIEW = 0x0100,
    VORN_PHAL_PRE_CAPTURE = 0x0200, ///< The preview runs, and a capture waits for a frame.
    VORN_PHAL_CAPTURE = 0x0201,     ///< Set by the controller while it hands the image over.
    VORN_PHAL_PREVIEW_STOP = 0x0400,
    VORN_PHAL_UNINIT = 0x0800,
    VORN_PHAL_ERROR = 0x8000, ///< The kit never enters it.
};

/// What the frame callback receives; valid only during the call.
struct vornPhalCBInfo_s {
    void* cookie;
    uint32_t type;
    uint8_t* addr1; ///< For a preview frame, the display buffer.
    uint8_t* addr2; ///< For a preview frame, the raw frame.
    uint32_t imgsize;
    uint32_t thumbsize;
};

inline constexpr uint32_t kPlaneCount = 3;
using PlaneStrides = std::array<uint32_t, kPlaneCount>;

/// Everything about one preview. The buffers stay the controller's, and must outlive the preview.
struct vornPhalPrvParam_s {
    struct SensorConfig {
        uint32_t width, height, sce, bypass, con, hdr, fps;
    };
    struct FrameParam {
        uint32_t w, h;
        int32_t orientation; ///< A transform code of the graphics HAL.
        int32_t flip;
        PlaneStrides stride;
        uint32_t frmFormat;
    };

    int32_t scenarioHW = 0;
    uint32_t sensorID = 0;    ///< The device bit.
    uint32_t sensorIndex = 0; ///< The place in the sensor list.
    uint32_t sensorIndex2 = 0;
    SensorConfig sensorCfg{};
    NSCam::IHalSensor* pSensorHal = nullptr;
    uint32_t sensorWidth = 0;
    uint32_t sensorHeight = 0;
    uint32_t sensorFullWidth = 0;
    uint32_t sensorFullHeight = 0;
    uint32_t rrzoWidth = 0;
    PlaneStrides sensorStride{};
    PlaneStrides rrzoStride{};
    uint32_t sensorType = 0;
    uint32_t sensorFormat = 0;
    uint32_t colorOrder = 0;
    uint32_t delayFrame = 0; ///< Leading frames that get no callback.
    XMEM_BUF_INFO* imgImemBuf = nullptr;
    XMEM_BUF_INFO* rrzoImemBuf = nullptr;
    XMEM_BUF_INFO* dispImemBuf = nullptr;
    FrameParam frmParam{};
    VornCallback prvCB = nullptr; ///< Gets a vornPhalCBInfo_s*, on the driver's thread.
    void* prvCBCookie = nullptr;
    uint32_t sensorOpt = 0;
    uint32_t stride = 0; ///< Of the raw frames, as the pipe resolved it.
    NSCam::camsys::pipemgr::PipeSensorInfo sensorInfo{};
    NSCam::camsys::pipemgr::StreamInfo streamInfo{};
    std::vector<NSCam::camsys::pipemgr::StreamInfo> streams{};
};

/// Init, uninit, preview start and preview stop must come from one thread at a time, and never from
/// the frame callback. The state and the two flags may be used from any thread. The order of the
/// operations is part of the binary interface.
class VornPhalBase {
public:
    /// Null for any type but 0.
    static VornPhalBase* createInstance(unsigned int type);

    virtual ~VornPhalBase() = default;
    /// Deletes the driver, shutting it down first if necessary.
    virtual void destroyInstance() = 0;

    /// Stores the state even when the transition is unexpected, which is logged.
    virtual void vornPhalSetState(vornPhalState_enum next) = 0;
    virtual vornPhalState_enum vornPhalGetState() = 0;
    /// Nonzero once a frame has gone through the callback after vornPhalPreCapture().
    virtual uint32_t vornPhalReadyForCap() = 0;

    /// Starts the thread. Fails, changing nothing, while any driver of the process has one.
    virtual uint32_t vornPhalInit() = 0;
    /// Completes from every state. The thread has ended when it returns.
    virtual uint32_t vornPhalUninit() = 0;

    /// Calls the frame callback. Called on the driver's thread.
    virtual void vornPhalCBHandle(uint32_t type, uint8_t* addr1, uint8_t* addr2,
                                  uint32_t imgsize) = 0;

    /// `param` points to a vornPhalPrvParam_s. A failed start leaves the driver idle, unless it was
    /// the sensor that refused its option: then the preview runs.
    virtual uint32_t vornPhalPreviewStart(void* param) = 0;
    /// Whatever the result, neither the thread nor the pipe touches a buffer afterwards.
    virtual uint32_t vornPhalPreviewStop() = 0;

    virtual uint32_t vornPhalCaptureStart(void*) = 0;
    virtual uint32_t vornPhalCaptureStop() = 0;
    /// The frame loop. Called on the driver's thread.
    virtual uint32_t vornPhalPreviewProc() = 0;
    virtual uint32_t vornPhalPreCapture() = 0;
    virtual uint32_t vornPhalCaptureProc() = 0;
    virtual uint32_t vornPhalGetShutTime() = 0;
    virtual void vornPhalSetShutTime(uint32_t time) = 0;
    /// 0 until the first capture start, 1 from then on.
    virtual uint32_t vornPhalGetAFInfo() = 0;
    virtual uint32_t vornPhalGetCaptureRaw(XMEM_BUF_INFO*, XMEM_BUF_INFO*, uint32_t) = 0;
    virtual uint32_t vornPhal3ASetParam(int32_t devID, uint8_t) = 0;
    virtual void doNotifyCb(int32_t msgType, int32_t ext1, int32_t, int32_t) = 0;
    virtual void doDataCb(int32_t, void*, uint32_t) = 0;
};

} // namespace NSVornPhal
