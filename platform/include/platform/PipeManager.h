// The camera pipe manager. Slots that libvorn never calls are reserved, so that the others keep
// their place. Any operation that returns an object may return null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace NSCam::camsys::pipemgr {

/// The raw image output (IMGO) port.
inline constexpr uint32_t kPortImgo = 25;
/// The pipe puts a frame this many bytes into its buffer; a stream's sizeImage includes them.
inline constexpr uint32_t kFrameOffset = 24;

struct ImageSize {
    uint32_t w = 0;
    uint32_t h = 0;
};

struct BufferPool {
    uint8_t count = 0;
    std::vector<uint64_t> reservedList0;
    std::vector<uint64_t> reservedList1;
};

struct StreamInfo {
    uint32_t portId = 0;
    ImageSize size;
    uint32_t stride = 0;
    uint32_t sizeImage = 0;
    uint32_t reserved20 = 0;
    uint32_t imageFormat = 0;
    uint32_t rawFormat = 0;
    BufferPool pool;
    uint64_t reserved88 = 0;
};
static_assert(sizeof(StreamInfo) == 96);
static_assert(offsetof(StreamInfo, stride) == 12);
static_assert(offsetof(StreamInfo, imageFormat) == 24);
static_assert(offsetof(StreamInfo, pool) == 32);

struct DataInfo {
    uint32_t portId = 0;
    uint64_t reserved8 = 0;
    int32_t memID = 0; ///< ION share descriptor of the buffer to fill.
    uint8_t reserved20[44] = {};
};
static_assert(sizeof(DataInfo) == 64);
static_assert(offsetof(DataInfo, memID) == 16);

struct PipeSensorInfo {
    uint32_t id = 0; ///< Pipe sensor index.
    ImageSize size;
    uint32_t sensorMode = 0;
    uint32_t word16 = 0; ///< Meaning unknown; the pipe expects 1.
    std::vector<uint32_t> values;
    uint32_t fps = 0;
    uint32_t word52 = 0; ///< Meaning unknown; the pipe expects 1.
    uint8_t byte56 = 0;
};
static_assert(offsetof(PipeSensorInfo, sensorMode) == 12);
static_assert(offsetof(PipeSensorInfo, values) == 24);
static_assert(offsetof(PipeSensorInfo, fps) == 48);
static_assert(offsetof(PipeSensorInfo, byte56) == 56);

struct FrameRequest {
    std::vector<DataInfo> data;
};

/// The token without which the pipe accepts no frame request.
class RequestLicense {
public:
    virtual ~RequestLicense() = default;
};
using LicenseHolder = std::unique_ptr<RequestLicense>;

struct SofEvent {
    uint64_t reserved[2] = {};
    LicenseHolder license; ///< For the next request.
};
static_assert(sizeof(SofEvent) == 24);

/// Set in the result of waitSof() when a frame did start.
inline constexpr uint32_t kSofReceived = 0x1;

/// One status for each part of a deployment.
using DeploymentStatus = std::map<uint32_t, int>;

class IPipelineDeployment {
public:
    virtual ~IPipelineDeployment() = default;
    virtual void reservedSlot2() {}
    virtual void reservedSlot3() {}
    virtual const std::vector<StreamInfo>& getStreams() const = 0;
    virtual void reservedSlot5() {}
    virtual void reservedSlot6() {}
    virtual void reservedSlot7() {}
    virtual void reservedSlot8() {}
    virtual void setSensorConfig(const PipeSensorInfo* sensor) = 0;
    virtual void setStreams(const std::vector<StreamInfo>* streams) = 0;
    virtual void setOption(const uint32_t* option) = 0;
};

class ICamsysDeployment {
public:
    virtual ~ICamsysDeployment() = default;
    virtual std::shared_ptr<IPipelineDeployment> getPipelineDeployment(uint32_t sensorId) = 0;
};

class IDeploymentFactory {
public:
    virtual ~IDeploymentFactory() = default;
    virtual std::shared_ptr<ICamsysDeployment> createCamsysDeployment() = 0;
};

/// deque() and waitSof() block, but give up by themselves when the sensor falls silent. Destroying
/// a pipe ends its use of every queued buffer, stopped or not.
class ISensorPipe {
public:
    virtual ~ISensorPipe() = default;
    virtual void reservedSlot2() {}
    virtual void reservedSlot3() {}
    virtual void reservedSlot4() {}
    virtual void reservedSlot5() {}
    virtual void reservedSlot6() {}
    virtual void reservedSlot7() {}
    /// Negative on failure.
    virtual int start() = 0;
    /// Nonzero on failure.
    virtual int stop(int mode) = 0;
    virtual void reservedSlot10() {}
    /// Nonzero on failure.
    virtual int enque(FrameRequest& request, const LicenseHolder& license) = 0;
    /// Negative on failure; otherwise the request's buffer holds a frame.
    virtual int deque(FrameRequest& request) = 0;
    virtual uint32_t waitSof(uint64_t& word, SofEvent& event) = 0;
};

class ISensorPipeMgr {
public:
    virtual ~ISensorPipeMgr() = default;
    virtual std::shared_ptr<ISensorPipe> createSensorPipe(const PipeSensorInfo& sensor) = 0;
    virtual void releaseSensorPipe(const uint32_t* sensorIndex) = 0;
};

class ILicenseIssuer {
public:
    virtual ~ILicenseIssuer() = default;
    virtual LicenseHolder acquireRequestLicense() = 0;
    virtual void reservedLicenseSlot3() {}
    virtual int afterEnque(const LicenseHolder& license, const bool* flag) = 0;
};

class IPipeMgr : public virtual ILicenseIssuer {
public:
    static std::shared_ptr<IPipeMgr> getInstance(uint32_t instance);

    virtual int afterPreviewStop() = 0;
    virtual void reservedSlot6() {}
    virtual void reservedSlot7() {}
    virtual void reservedSlot8() {}
    /// Works out strides and sizes. A negative first status is an error.
    virtual DeploymentStatus
    buildDeployment(const std::shared_ptr<ICamsysDeployment>& requested,
                    const std::shared_ptr<ICamsysDeployment>& resolved) = 0;
    /// A nonzero first status is a failure.
    virtual DeploymentStatus configure(const std::shared_ptr<ICamsysDeployment>& deployment,
                                       const LicenseHolder& license) = 0;
    virtual std::shared_ptr<IDeploymentFactory> getDeploymentFactory() = 0;
    virtual std::shared_ptr<ISensorPipeMgr> getSensorPipeMgr() = 0;
};

} // namespace NSCam::camsys::pipemgr

#pragma GCC visibility pop
