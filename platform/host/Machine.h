// The state of the simulated phone, shared by the host platform's devices.
#pragma once

#include <host/Control.h>

#include <array>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace host {

/// Memory that can be mapped through a descriptor, with the view of it that the "hardware" has.
/// It starts out as junk, so that code which counts on zeros shows up.
class SharedMemory {
public:
    explicit SharedMemory(size_t size);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    int newDescriptor() const;
    size_t size() const { return mSize; }
    /// Mapped on first use, since the hardware never looks at most buffers.
    std::span<uint8_t> bytes();

private:
    int mFd;
    size_t mSize;
    void* mAddress = nullptr;
};

/// Lives for as long as a handle, a descriptor or a mapping refers to it.
struct IonBuffer {
    IonBuffer(size_t size, unsigned flags);
    ~IonBuffer();

    SharedMemory memory;
    IonBufferInfo info{};
    bool inPipe = false;
};

struct Descriptor {
    enum class Kind { IonDevice, IonClient, IonShare, CameraMemory, Display };

    Kind kind;
    std::shared_ptr<IonBuffer> buffer; ///< Of an IonShare.
};

struct Mapping {
    size_t length;
    std::shared_ptr<IonBuffer> buffer; ///< Null for the display's memory.
};

struct IonHandle {
    int client;
    int references;
    std::shared_ptr<IonBuffer> buffer;
};

/// A layer sent to the display takes effect at the next trigger, and the display reads from the
/// buffer of the layer in effect until another takes its place.
struct OverlayLayer {
    vornOvlLayer_s sent;
    bool pending;
    vornOvlLayer_s shown; ///< All zeros, and so not enabled, until a trigger.
};

struct Fault {
    std::optional<Call> call;
    std::optional<Thread> thread;
    unsigned callsToSkip;
    unsigned times;
};

struct State {
    Phone phone;
    bool observed = false; ///< Set by reset(): somebody will want to look at what happened.

    std::vector<Fault> faults;
    std::vector<Call> failedCalls;
    std::array<unsigned, static_cast<size_t>(Call::Count)> callCounts{};
    std::vector<std::string> misuse;
    Held held; ///< Descriptors and mappings are counted from their tables instead.

    std::deque<LogLine> log;
    std::shared_ptr<std::function<void(const LogLine&)>> logHook;
    std::vector<std::string> propertyVariables;
    std::optional<unsigned int> refusedMetadataTag;

    std::map<int, Descriptor> descriptors;
    std::map<void*, Mapping> mappings;
    std::map<int, IonHandle> handles;
    int lastHandle = 0;
    uint64_t nextDeviceAddress = 0x1'0000'0000;

    std::unique_ptr<SharedMemory> displayMemory;
    std::vector<DisplayRequest> displayRequests;
    std::map<uint32_t, OverlayLayer> layers; ///< By layer number.

    bool sensorsScanned = false;
    std::optional<Sensor> poweredSensor;
    bool stalled = false;
    std::optional<NSCam::camsys::pipemgr::StreamInfo> configuredStream;
    NSCam::camsys::pipemgr::PipeSensorInfo lastPipeSensor;
    uint64_t licensesIssued = 0;
    /// The latest from acquireRequestLicense(), which serves a new pipe's first request.
    uint64_t acquiredLicense = 0;
    uint32_t framesStarted = 0;
    uint32_t lastFrameNumber = 0;
    unsigned framesHandedOver = 0;
    unsigned framesDealtWith = 0; ///< Handed over, and the caller has come back to the pipe since.
};

/// Exclusive access to the phone for as long as the object lives. May be nested, except around
/// waitFor().
class Machine {
public:
    Machine();

    State* operator->() const;

    /// Counts a call and says whether it is to fail, in which case errno is set.
    bool fails(Call call) const;
    void reportMisuse(const std::string& what) const;

    /// Gives up the phone until the condition holds (true) or the time is over (false). The
    /// condition is tested after every counted call and every notify().
    bool waitFor(std::chrono::milliseconds limit, const std::function<bool()>& condition);
    void notify() const;

    int addDescriptor(Descriptor descriptor) const;
    /// Null, with errno set, unless `fd` is open and of that kind. A stale or foreign number is
    /// misuse; 0 and below, which stand for "none", are not.
    const Descriptor* findDescriptor(int fd, Descriptor::Kind kind, const char* operation) const;
    int closeDescriptor(Call call, int fd) const;

    /// MAP_FAILED on failure.
    void* map(Call call, size_t length, int protection, int flags, int fd, off_t offset) const;
    int unmap(Call call, void* address, size_t length) const;

    SharedMemory& displayMemory() const;

private:
    std::unique_lock<std::recursive_mutex> mLock;
};

/// Marks the calling thread as Thread::Spawned.
void markThreadSpawned();

/// Sets errno and returns -1.
int failWith(int error);

/// Serves an ioctl on the frame-buffer device.
int controlDisplay(const Machine& machine, unsigned long request, void* argument);
/// Notes that the frame-buffer device refused a request.
void refuseDisplayRequest(const Machine& machine);
/// Whether an enabled overlay layer that has taken effect reads from the buffer.
bool overlayShows(const Machine& machine, const IonBufferInfo& buffer);

/// Gives the logger's mode and detail words their start-up values.
void resetLoggerWords();

} // namespace host
