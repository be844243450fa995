#include "Machine.h"
#include "TestPattern.h"

#include <platform/PipeManager.h>

#include <thread>

using namespace NSCam::camsys::pipemgr;

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kInstance = 1;
constexpr uint32_t kExpectedOption = 2;
constexpr std::chrono::milliseconds kSilenceTimeout{50};

class License final : public RequestLicense {
public:
    License()
    {
        ++Machine { } -> held.licenses; }
    ~License() override
    {
        --Machine { } -> held.licenses; }
};

/// Makes an object unless the call is to fail.
template <typename T>
std::shared_ptr<T> deliver(Call call)
{
    return Machine{}.fails(call) ? nullptr : std::make_shared<T>();
}

struct Pipeline final : IPipelineDeployment {
    const std::vector<StreamInfo>& getStreams() const override { return streams; }
    void setSensorConfig(const PipeSensorInfo* value) override { sensor = *value; }
    void setStreams(const std::vector<StreamInfo>* value) override { streams = *value; }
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
class SensorPipe final : public ISensorPipe {
public:
    SensorPipe(const Sensor& sensor, const StreamInfo& stream)
        : mPattern{sensor}, mLines{sensor.height}, mBufferBytes{stream.sizeImage},
          mPeriod{Clock::duration{std::chrono::seconds{1}} / sensor.framesPerSecond}
    {
        ++Machine { } -> held.pipes; }

    ~SensorPipe() override
    {
        const Machine machine;
        halt();
        --machine->held.pipes;
    }

    int start() override
    {
        const Machine machine;
        mRunning = true;
        mStartTime = Clock::now();
        return machine.fails(Call::PipeStart) ? -1 : 0;
    }

    int stop(int) override
    {
        const Machine machine;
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
        if (machine.fails(Call::Enque) || !license || !mRunning)
            return -1;
        const std::shared_ptr<IonBuffer> buffer = bufferOf(machine, request);
        if (!buffer || buffer->inPipe || buffer->info.size < mBufferBytes) {
            machine.reportMisuse("enque of a request without a usable buffer");
            return -1;
        }
        buffer->inPipe = true;
        mQueue.push_back({buffer, ++machine->framesStarted});
        mPattern.draw(frameIn(*buffer), machine->framesStarted, 0, mLines / 2);
        return 0;
    }

    int deque(FrameRequest& request) override
    {
        Machine machine;
        if (machine.fails(Call::Deque) || mQueue.empty() || !sensorSpeaks(machine))
            return -1;
        const std::shared_ptr<IonBuffer> buffer = bufferOf(machine, request);
        if (!buffer || buffer != mQueue.front().buffer.lock())
            return -1;
        machine->lastFrameNumber = mQueue.front().number;
        mPattern.draw(frameIn(*buffer), machine->lastFrameNumber, mLines / 2, mLines);
        buffer->inPipe = false;
        mQueue.erase(mQueue.begin());
        return 0;
    }

    uint32_t waitSof(uint64_t&, SofEvent& event) override
    {
        Clock::time_point nextFrame;
        {
            Machine machine;
            if (machine.fails(Call::WaitSof) || !mRunning || !sensorSpeaks(machine))
                return 0;
            if (machine->phone.paced)
                nextFrame = mStartTime + ((Clock::now() - mStartTime) / mPeriod + 1) * mPeriod;
        }
        std::this_thread::sleep_until(nextFrame);
        event.license = std::make_unique<License>();
        return kSofReceived;
    }

private:
    struct QueuedFrame {
        std::weak_ptr<IonBuffer> buffer;
        uint32_t number;
    };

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
    bool mRunning = false;
    std::vector<QueuedFrame> mQueue;
};

struct SensorPipeMgr final : ISensorPipeMgr {
    std::shared_ptr<ISensorPipe> createSensorPipe(const PipeSensorInfo& sensor) override
    {
        const Machine machine;
        if (machine.fails(Call::CreatePipe) || !machine->poweredSensor ||
            !machine->configuredStream)
            return nullptr;
        machine->lastPipeSensor = sensor;
        ++machine->held.pipeClaims;
        return std::make_shared<SensorPipe>(*machine->poweredSensor, *machine->configuredStream);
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
        return Machine{}.fails(Call::AcquireLicense) ? nullptr : std::make_unique<License>();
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
