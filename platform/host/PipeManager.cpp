#include "Machine.h"
#include "TestPattern.h"

#include <platform/PipeManager.h>
#include <platform/SensorHal.h>

#include <string>
#include <thread>
#include <utility>

using namespace NSCam::camsys::pipemgr;

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kInstance = 1;
constexpr uint32_t kExpectedOption = 2;
constexpr std::chrono::milliseconds kSilenceTimeout{50};
constexpr uint32_t kFullSizeMode = 1;
constexpr uint32_t kFixedWord = 1;
constexpr uint32_t kTenths = 10;
constexpr uint8_t kPoolSize = 3;

constexpr uint32_t kRaw8 = 0x2200, kRaw10 = 0x2201, kRaw12 = 0x2202, kRaw14 = 0x2203;
constexpr uint32_t kRawFormats[] = {kRaw8, kRaw10, kRaw12, kRaw14}; ///< Bit-depth indexes 0 to 3.

// One-plane 4:2:2: YUY2, and three other byte orders that go by their codes alone.
constexpr uint32_t kYuy2 = 0x14;
constexpr uint32_t kYuv422i2000 = 0x2000, kYuv422i2001 = 0x2001, kYuv422i2002 = 0x2002;
constexpr uint32_t kFirstYuvOrder = 4;
/// Colour orders 4 to 7.
constexpr uint32_t kYuvFormats[] = {kYuv422i2001, kYuv422i2002, kYuy2, kYuv422i2000};

/// Numbered, so that the pipe can tell which one it is handed.
class License final : public RequestLicense {
public:
    explicit License(uint64_t serial) : number{serial}
    {
        const Machine machine;
        ++machine->held.licenses;
    }
    ~License() override
    {
        const Machine machine;
        --machine->held.licenses;
    }

    const uint64_t number;
};

std::unique_ptr<License> issueLicense(const Machine& machine)
{
    return std::make_unique<License>(++machine->licensesIssued);
}

uint64_t numberOf(const LicenseHolder& license)
{
    return license ? static_cast<const License&>(*license).number : 0;
}

/// The format that the sensor's output has, and that its stream must ask for.
uint32_t formatOf(const Sensor& sensor)
{
    if (sensor.type == NSCam::SENSOR_TYPE_RAW && sensor.bitDepthIndex < std::size(kRawFormats))
        return kRawFormats[sensor.bitDepthIndex];
    if (sensor.type == NSCam::SENSOR_TYPE_YUV &&
        sensor.colorOrder - kFirstYuvOrder < std::size(kYuvFormats))
        return kYuvFormats[sensor.colorOrder - kFirstYuvOrder];
    return 0;
}

/// In whole frames per second, as the sensor list gives it to a caller for the full-size scenario.
uint32_t fullSizeFrameRate(const Sensor& sensor)
{
    NSCam::SensorStaticData data{};
    NSCam::IHalSensorList::get()->getSensorStaticData(sensor.device, &data);
    return data.scenario(NSCam::kScenarioFullSize).frameRate / kTenths;
}

// The pipe programs the sensor from the record: the full-size mode, its fixed values, and the
// full-size scenario's frame rate in whole frames per second, where the sensor's own data gives
// tenths. Each fault has its own report, so that a test can tell which one the host found.
void checkSensorRecord(const Machine& machine, const PipeSensorInfo& info)
{
    const auto check = [&](bool holds, const char* fault) {
        if (!holds)
            machine.reportMisuse(std::string{"a pipe sensor record whose "} + fault);
    };
    const auto& sensor = machine->poweredSensor;
    check(info.sensorMode == kFullSizeMode, "sensor mode is not the full-size one");
    check(info.word16 == kFixedWord, "word at 16 is not 1");
    check(info.values.empty(), "list at 24 is not empty");
    check(!sensor || info.fps == fullSizeFrameRate(*sensor),
          "frame rate is not the full-size scenario's");
    check(info.word52 == kFixedWord, "word at 52 is not 1");
    check(info.byte56 == 0, "byte at 56 is not 0");
}

void checkStreams(const Machine& machine, const std::vector<StreamInfo>& streams)
{
    const auto& sensor = machine->poweredSensor;
    for (const StreamInfo& stream : streams) {
        if (stream.pool.count != kPoolSize)
            machine.reportMisuse("a stream whose pool is not the ring of three");
        if (sensor && stream.imageFormat != formatOf(*sensor))
            machine.reportMisuse("a stream whose format is not the sensor's output");
    }
}

/// Makes an object unless the call is to fail.
template <typename T>
std::shared_ptr<T> deliver(Call call)
{
    return Machine{}.fails(call) ? nullptr : std::make_shared<T>();
}

struct Pipeline final : IPipelineDeployment {
    const std::vector<StreamInfo>& getStreams() const override { return streams; }
    void setSensorConfig(const PipeSensorInfo* value) override
    {
        checkSensorRecord(Machine{}, *value);
        sensor = *value;
    }
    void setStreams(const std::vector<StreamInfo>* value) override
    {
        checkStreams(Machine{}, *value);
        streams = *value;
    }
    void setOption(const uint32_t* value) override { option = *value; }

    /// Whether this asks for the one thing that the pipe can do: the sensor's full-size frames.
    bool suits(const Sensor& actual) const
    {
        const auto isFullSize = [&](ImageSize size) {
            return size.w == actual.width && size.h == actual.height;
        };
        return option == kExpectedOption && isFullSize(sensor.size) && streams.size() == 1 &&
               streams[0].portId == kPortImgo && isFullSize(streams[0].size);
    }

    PipeSensorInfo sensor;
    std::vector<StreamInfo> streams;
    uint32_t option = 0;
};

struct Deployment final : ICamsysDeployment {
    std::shared_ptr<IPipelineDeployment> getPipelineDeployment(uint32_t sensorId) override
    {
        return Machine{}.fails(Call::GetPipeline) ? nullptr : pipelineFor(sensorId);
    }

    std::shared_ptr<Pipeline> pipelineFor(uint32_t sensorId)
    {
        return pipelines.try_emplace(sensorId, std::make_shared<Pipeline>()).first->second;
    }

    /// The deployment's one pipeline, if it suits the sensor that has power.
    const Pipeline* usablePipeline(const Machine& machine) const
    {
        if (pipelines.size() != 1 || !machine->poweredSensor)
            return nullptr;
        const auto& [sensorId, pipeline] = *pipelines.begin();
        const bool usable =
            pipeline->sensor.id == sensorId && pipeline->suits(*machine->poweredSensor);
        return usable ? pipeline.get() : nullptr;
    }

    std::map<uint32_t, std::shared_ptr<Pipeline>> pipelines;
};

struct Factory final : IDeploymentFactory {
    std::shared_ptr<ICamsysDeployment> createCamsysDeployment() override
    {
        return deliver<Deployment>(Call::CreateDeployment);
    }
};

// Half of a frame is written when its request is queued and the rest when it is dequeued, so a
// buffer that is read while the pipe holds it is always torn.
//
// Each start of frame brings the licence for one request, which that frame fills; the first
// request goes with the licence acquired for the pipe. On a paced phone the request is handed back
// only once that frame is over.
class SensorPipe final : public ISensorPipe {
public:
    SensorPipe(const Sensor& sensor, const StreamInfo& stream, uint64_t firstLicense)
        : mPattern{sensor}, mLines{sensor.height}, mBufferBytes{stream.sizeImage},
          mPeriod{Clock::duration{std::chrono::seconds{1}} / sensor.framesPerSecond},
          mDueLicense{firstLicense}
    {
        const Machine machine;
        ++machine->held.pipes;
    }

    ~SensorPipe() override
    {
        const Machine machine;
        noteCallerBack(machine);
        halt();
        --machine->held.pipes;
    }

    int start() override
    {
        const Machine machine;
        mRunning = true;
        mStartTime = Clock::now();
        mLastSof = 0;
        return machine.fails(Call::PipeStart) ? -1 : 0;
    }

    int stop(int) override
    {
        const Machine machine;
        noteCallerBack(machine);
        if (machine.fails(Call::PipeStop))
            return -1;
        if (!mRunning)
            machine.reportMisuse("stop of a pipe that does not run");
        halt();
        return 0;
    }

    int enque(FrameRequest& request, const LicenseHolder& license) override
    {
        const Machine machine;
        noteCallerBack(machine);
        if (machine.fails(Call::Enque) || !mRunning)
            return -1;
        // Without a licence due, as after a start of frame that never came, the pipe just refuses.
        if (!license && mDueLicense == 0)
            return -1;
        if (numberOf(license) != mDueLicense) {
            machine.reportMisuse("enque with a licence that is not the one of its frame");
            return -1;
        }
        const std::shared_ptr<IonBuffer> buffer = bufferOf(machine, request);
        if (!buffer || buffer->inPipe || buffer->info.size < mBufferBytes) {
            machine.reportMisuse("enque of a request without a usable buffer");
            return -1;
        }
        mDueLicense = 0;
        buffer->inPipe = true;
        const Clock::time_point ready =
            machine->phone.paced ? mStartTime + (mLastSof + 1) * mPeriod : Clock::time_point{};
        mQueue.push_back({buffer, ++machine->framesStarted, ready});
        mPattern.draw(frameIn(*buffer), machine->framesStarted, 0, mLines / 2);
        return 0;
    }

    int deque(FrameRequest& request) override
    {
        std::shared_ptr<IonBuffer> buffer;
        Clock::time_point ready;
        {
            Machine machine;
            noteCallerBack(machine);
            if (machine.fails(Call::Deque) || mQueue.empty() || !sensorSpeaks(machine))
                return -1;
            buffer = bufferOf(machine, request);
            if (!buffer || buffer != mQueue.front().buffer.lock())
                return -1;
            ready = mQueue.front().ready;
        }
        std::this_thread::sleep_until(ready);

        const Machine machine;
        if (mQueue.empty() || buffer != mQueue.front().buffer.lock())
            return -1; // The pipe stopped meanwhile.
        machine->lastFrameNumber = mQueue.front().number;
        mPattern.draw(frameIn(*buffer), machine->lastFrameNumber, mLines / 2, mLines);
        buffer->inPipe = false;
        mQueue.erase(mQueue.begin());
        ++machine->framesHandedOver;
        mFrameWithCaller = true;
        return 0;
    }

    // A start of frame that has passed unseen is reported at once, but only the latest of them.
    uint32_t waitSof(uint64_t&, SofEvent& event) override
    {
        Clock::time_point frameStart;
        {
            Machine machine;
            noteCallerBack(machine);
            mDueLicense = 0;
            if (machine.fails(Call::WaitSof) || !mRunning || !sensorSpeaks(machine))
                return 0;
            if (machine->phone.paced) {
                const Clock::rep passed = (Clock::now() - mStartTime) / mPeriod;
                mLastSof = std::max(passed, mLastSof + 1);
                frameStart = mStartTime + mLastSof * mPeriod;
            }
            auto license = issueLicense(machine);
            mDueLicense = license->number;
            event.license = std::move(license);
        }
        std::this_thread::sleep_until(frameStart);
        return kSofReceived;
    }

private:
    struct QueuedFrame {
        std::weak_ptr<IonBuffer> buffer;
        uint32_t number;
        Clock::time_point ready; ///< When the frame that fills it is over.
    };

    // A caller that comes back to the pipe after a frame has done with that frame.
    void noteCallerBack(const Machine& machine)
    {
        if (!std::exchange(mFrameWithCaller, false))
            return;
        ++machine->framesDealtWith;
        machine.notify();
    }

    static bool sensorSpeaks(Machine& machine)
    {
        return machine.waitFor(kSilenceTimeout, [&] { return !machine->stalled; });
    }

    static std::shared_ptr<IonBuffer> bufferOf(const Machine& machine, const FrameRequest& request)
    {
        if (request.data.size() != 1 || request.data[0].portId != kPortImgo)
            return nullptr;
        const Descriptor* share = machine.findDescriptor(
            request.data[0].memID, Descriptor::Kind::IonShare, "a frame request");
        return share ? share->buffer : nullptr;
    }

    static uint8_t* frameIn(IonBuffer& buffer)
    {
        return buffer.memory.bytes().data() + kFrameOffset;
    }

    void halt()
    {
        for (const QueuedFrame& frame : mQueue) {
            if (const auto buffer = frame.buffer.lock())
                buffer->inPipe = false;
        }
        mQueue.clear();
        mRunning = false;
    }

    const TestPattern mPattern;
    const uint32_t mLines;
    const uint32_t mBufferBytes;
    const Clock::duration mPeriod;
    Clock::time_point mStartTime;
    Clock::rep mLastSof = 0; ///< The latest start of frame reported; the pipe's start is frame 0.
    uint64_t mDueLicense;    ///< 0 when no request may be queued.
    bool mRunning = false;
    bool mFrameWithCaller = false; ///< Since the last frame was handed over.
    std::vector<QueuedFrame> mQueue;
};

struct SensorPipeMgr final : ISensorPipeMgr {
    std::shared_ptr<ISensorPipe> createSensorPipe(const PipeSensorInfo& sensor) override
    {
        const Machine machine;
        if (machine.fails(Call::CreatePipe) || !machine->poweredSensor ||
            !machine->configuredStream)
            return nullptr;
        checkSensorRecord(machine, sensor);
        machine->lastPipeSensor = sensor;
        ++machine->held.pipeClaims;
        return std::make_shared<SensorPipe>(*machine->poweredSensor, *machine->configuredStream,
                                            machine->acquiredLicense);
    }

    void releaseSensorPipe(const uint32_t*) override
    {
        const Machine machine;
        if (machine->held.pipeClaims == 0)
            machine.reportMisuse("release of a pipe that is not held");
        else
            --machine->held.pipeClaims;
    }
};

struct PipeMgr final : IPipeMgr {
    LicenseHolder acquireRequestLicense() override
    {
        const Machine machine;
        if (machine.fails(Call::AcquireLicense))
            return nullptr;
        auto license = issueLicense(machine);
        machine->acquiredLicense = license->number;
        return license;
    }

    int afterEnque(const LicenseHolder&, const bool*) override
    {
        return Machine{}.fails(Call::AfterEnque) ? -1 : 0;
    }

    int afterPreviewStop() override { return Machine{}.fails(Call::AfterPreviewStop) ? -1 : 0; }

    DeploymentStatus buildDeployment(const std::shared_ptr<ICamsysDeployment>& requested,
                                     const std::shared_ptr<ICamsysDeployment>& resolved) override
    {
        const Machine machine;
        const Pipeline* wanted = static_cast<Deployment&>(*requested).usablePipeline(machine);
        if (machine.fails(Call::BuildDeployment) || !wanted)
            return {{0, -1}};

        StreamInfo stream = wanted->streams[0];
        stream.stride = strideOf(*machine->poweredSensor);
        stream.sizeImage = kFrameOffset + stream.stride * stream.size.h;
        static_cast<Deployment&>(*resolved).pipelineFor(wanted->sensor.id)->streams = {stream};
        return {{wanted->sensor.id, 0}};
    }

    DeploymentStatus configure(const std::shared_ptr<ICamsysDeployment>& deployment,
                               const LicenseHolder& license) override
    {
        const Machine machine;
        machine->configuredStream.reset();
        const Pipeline* wanted = static_cast<Deployment&>(*deployment).usablePipeline(machine);
        if (machine.fails(Call::Configure) || !license || !wanted ||
            wanted->streams[0].stride != strideOf(*machine->poweredSensor))
            return {{0, -1}};
        machine->configuredStream = wanted->streams[0];
        return {{wanted->sensor.id, 0}};
    }

    std::shared_ptr<IDeploymentFactory> getDeploymentFactory() override
    {
        return deliver<Factory>(Call::GetFactory);
    }

    std::shared_ptr<ISensorPipeMgr> getSensorPipeMgr() override
    {
        return deliver<SensorPipeMgr>(Call::GetSensorPipeMgr);
    }
};

} // namespace
} // namespace host

std::shared_ptr<IPipeMgr> IPipeMgr::getInstance(uint32_t instance)
{
    if (instance != host::kInstance)
        return nullptr;
    return host::deliver<host::PipeMgr>(host::Call::GetPipeMgr);
}
